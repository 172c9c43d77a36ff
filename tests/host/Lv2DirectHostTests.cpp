// The LV2 plug-in called through its own LV2 interface as a host calls it, for what the
// framework's LV2 hosting cannot show (it makes a new instance whenever it prepares one, and does
// not say what a restore answered):
// - the state door, with saved states that a damaged session or a hand-written preset holds:
//   whatever other keys a state holds, a state text that is not exactly what the plug-in writes
//   is refused with an error, the host keeps running and the synth keeps its state;
// - one instance deactivated while a note is held, and activated again: it is silent;
// - the atom output carries the plug-in's announcements only, never the MIDI that came in.

#ifdef VELMORA_LV2_BINARY_DIR

    #include "tests/host/PluginFormats.h"
    #include "tests/support/StateBlobs.h"

    #include <lv2/atom/atom.h>
    #include <lv2/atom/util.h>
    #include <lv2/buf-size/buf-size.h>
    #include <lv2/core/lv2.h>
    #include <lv2/midi/midi.h>
    #include <lv2/options/options.h>
    #include <lv2/state/state.h>
    #include <lv2/urid/urid.h>

    #include <gtest/gtest.h>
    #include <juce_core/juce_core.h>

    #include <map>
    #include <optional>
    #include <string>

namespace
{
    const std::string pluginUri = "http://velmora.invalid/synth";

    /** The host's side: a URID map, the features the plug-in asks for, and one instance. */
    class DirectLv2Host
    {
    public:
        DirectLv2Host()
        {
            library.open (builtLv2Bundle().getChildFile (VELMORA_LV2_BINARY_NAME).getFullPathName());
            auto* entry = reinterpret_cast<LV2_Descriptor_Function> (library.getFunction ("lv2_descriptor"));

            if (entry == nullptr || (descriptor = entry (0)) == nullptr)
                return;

            blockLength = 512;
            options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength };
            options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
            handle = descriptor->instantiate (descriptor, 48000.0, builtLv2Bundle().getFullPathName().toRawUTF8(), features);

            if (handle != nullptr)
                state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        }

        ~DirectLv2Host()
        {
            if (handle != nullptr)
                descriptor->cleanup (handle);
        }

        bool isReady() const noexcept { return state != nullptr; }

        /** Connects every port of the plug-in (two audio outputs, the atom input and output,
            latency, free-wheeling and enabled) and activates it. */
        void activate()
        {
            for (uint32_t channel = 0; channel < 2; ++channel)
                descriptor->connect_port (handle, channel, audio[channel].data());

            descriptor->connect_port (handle, 2, input.data());
            descriptor->connect_port (handle, 3, output.data());
            descriptor->connect_port (handle, 4, &latency);
            descriptor->connect_port (handle, 5, &freeWheeling);
            descriptor->connect_port (handle, 6, &enabled);
            descriptor->activate (handle);
        }

        void deactivate() { descriptor->deactivate (handle); }

        /** Runs one block of 512 frames with these MIDI messages at frame 0; returns its peak. */
        float run (const std::vector<juce::MidiMessage>& midi = {})
        {
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
            in->atom.type = map (LV2_ATOM__Sequence);
            lv2_atom_sequence_clear (in);

            for (const auto& message : midi)
            {
                struct
                {
                    LV2_Atom_Event header;
                    juce::uint8 bytes[8];
                } event {};

                event.header.body.size = (uint32_t) message.getRawDataSize();
                event.header.body.type = map (LV2_MIDI__MidiEvent);
                std::memcpy (event.bytes, message.getRawData(), (size_t) message.getRawDataSize());
                lv2_atom_sequence_append_event (in, (uint32_t) (input.size() * sizeof (input[0])) - sizeof (LV2_Atom), &event.header);
            }

            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
            out->atom.size = (uint32_t) (output.size() * sizeof (output[0])) - sizeof (LV2_Atom);
            out->atom.type = 0;

            descriptor->run (handle, 512);

            float peak = 0.0f;

            for (const auto& channel : audio)
                for (const auto sample : channel)
                    peak = juce::jmax (peak, std::abs (sample));

            return peak;
        }

        /** The types of the events that the last block wrote to the atom output. */
        std::vector<LV2_URID> outputEventTypes()
        {
            std::vector<LV2_URID> types;
            const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());

            if (out->atom.type != map (LV2_ATOM__Sequence))
                return types;

            LV2_ATOM_SEQUENCE_FOREACH (out, event)
            types.push_back (event->body.type);

            return types;
        }

        LV2_URID map (const std::string& uri)
        {
            const auto found = urids.find (uri);

            if (found != urids.end())
                return found->second;

            const auto urid = (LV2_URID) urids.size() + 1;
            urids[uri] = urid;
            return urid;
        }

        /** One value of a saved state: its bytes and its type. */
        struct Value
        {
            std::string bytes;
            LV2_URID type;
        };

        using SavedState = std::map<LV2_URID, Value>;

        SavedState save()
        {
            SavedState saved;
            state->save (handle, &DirectLv2Host::storeValue, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
            return saved;
        }

        LV2_State_Status restore (const SavedState& saved)
        {
            return state->restore (handle, &DirectLv2Host::retrieveValue, const_cast<SavedState*> (&saved), 0, features);
        }

    private:
        static LV2_URID mapFunction (LV2_URID_Map_Handle host, const char* uri) { return static_cast<DirectLv2Host*> (host)->map (uri); }

        static LV2_State_Status storeValue (LV2_State_Handle saved, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            (*static_cast<SavedState*> (saved))[key] = { std::string (static_cast<const char*> (value), size), type };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieveValue (LV2_State_Handle saved, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& values = *static_cast<const SavedState*> (saved);
            const auto found = values.find (key);

            if (found == values.end())
                return nullptr;

            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return found->second.bytes.data();
        }

        std::array<std::array<float, 512>, 2> audio {};
        std::vector<uint64_t> input = std::vector<uint64_t> (4096);   // 8-byte aligned, as atoms must be
        std::vector<uint64_t> output = std::vector<uint64_t> (4096);
        float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;

        juce::DynamicLibrary library;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        const LV2_State_Interface* state = nullptr;
        std::map<std::string, LV2_URID> urids;

        LV2_URID_Map mapData { this, &DirectLv2Host::mapFunction };
        int32_t blockLength = 0;
        LV2_Options_Option options[2] {};
        const LV2_Feature mapFeature { LV2_URID__map, &mapData };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
    };

    /** A state text as an LV2 host stores it: with its terminating zero byte. */
    std::string asStored (const juce::String& text)
    {
        return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
}

TEST (Lv2StateDoor, RefusesADamagedStateTextWhateverProgramTheStateHolds)
{
    DirectLv2Host host;
    ASSERT_TRUE (host.isReady()) << "the plug-in cannot be loaded through its LV2 interface";

    const auto stateKey = host.map (pluginUri + ":StateString");
    const auto programKey = host.map (pluginUri + ":Program");
    const auto atomString = host.map (LV2_ATOM__String);
    const auto atomInt = host.map (LV2_ATOM__Int);

    const auto original = host.save();
    ASSERT_EQ (original.count (stateKey), 1u);
    const auto& validText = original.at (stateKey).bytes;

    const struct
    {
        const char* name;
        std::string text;
    } texts[] = {
        { "negative size", asStored ("-1.AB") },
        { "size beyond 32 bits", asStored ("4294967295.AB") },
        { "truncated", validText.substr (0, validText.size() / 2) },
        { "well formed, not a state", asStored (juce::MemoryBlock ("not a state", 11).toBase64Encoding()) },
    };

    for (const size_t programSize : { (size_t) 0, (size_t) 2, (size_t) 4, (size_t) 8 })
    {
        for (const auto& text : texts)
        {
            SCOPED_TRACE (std::string (text.name) + ", program of " + std::to_string (programSize) + " bytes");
            DirectLv2Host::SavedState damaged;
            damaged[stateKey] = { text.text, atomString };
            damaged[programKey] = { std::string (programSize, '\0'), atomInt };

            EXPECT_NE (host.restore (damaged), LV2_STATE_SUCCESS);
            EXPECT_EQ (host.save().at (stateKey).bytes, validText) << "the synth did not keep its state";
        }
    }
}

TEST (Lv2StateDoor, RestoresAValidStateWhateverProgramTheStateHolds)
{
    DirectLv2Host host;
    ASSERT_TRUE (host.isReady());

    const auto stateKey = host.map (pluginUri + ":StateString");
    const auto programKey = host.map (pluginUri + ":Program");

    auto parameters = StateBlobs::storedDefaults();

    for (auto& parameter : parameters)
        if (parameter.id == "space")
            parameter.value = 0.5;

    DirectLv2Host::SavedState saved;
    saved[stateKey] = { asStored (StateBlobs::withParameters (parameters).toBase64Encoding()), host.map (LV2_ATOM__String) };
    saved[programKey] = { std::string (8, '\0'), host.map (LV2_ATOM__Int) };

    ASSERT_EQ (host.restore (saved), LV2_STATE_SUCCESS);

    juce::MemoryBlock stored;
    ASSERT_TRUE (stored.fromBase64Encoding (juce::String (host.save().at (stateKey).bytes.c_str())));
    juce::String error;
    const auto restored = StateBlobs::decode (stored, error);
    ASSERT_TRUE (restored.has_value()) << error;
    ASSERT_NE (StateBlobs::find (*restored, "space"), nullptr);
    EXPECT_DOUBLE_EQ (StateBlobs::find (*restored, "space")->value, 0.5);
}

TEST (Lv2Activation, ANoteHeldAcrossADeactivationDoesNotSoundAfterIt)
{
    DirectLv2Host host;
    ASSERT_TRUE (host.isReady());
    host.activate();

    float before = host.run ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) });

    for (int block = 0; block < 20; ++block)
        before = host.run();

    ASSERT_GT (before, 0.001f) << "the note is not sounding";

    // The note-off is lost while the instance is inactive.
    host.deactivate();
    host.activate();

    float after = 0.0f;

    for (int block = 0; block < 94; ++block)   // a second
        after = juce::jmax (after, host.run());

    EXPECT_LT (after, 1.0e-6f);
}

TEST (Lv2Activation, TheAtomOutputCarriesNoMidi)
{
    DirectLv2Host host;
    ASSERT_TRUE (host.isReady());
    host.activate();

    const auto midiEvent = host.map (LV2_MIDI__MidiEvent);
    const auto atomObject = host.map (LV2_ATOM__Object);

    for (int block = 0; block < 4; ++block)
    {
        host.run ({ juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 59 + block) });

        for (const auto type : host.outputEventTypes())
        {
            EXPECT_NE (type, midiEvent) << "block " << block;
            EXPECT_EQ (type, atomObject) << "block " << block << ": not an announcement";
        }
    }
}

#endif
