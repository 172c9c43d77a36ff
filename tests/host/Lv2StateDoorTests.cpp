// The LV2 plug-in's state door, called through the plug-in's own LV2 interface as a host calls
// it, with saved states that a damaged session or a hand-written preset holds: whatever other
// keys a state holds, a state text that is not exactly what the plug-in writes is refused with
// an error, the host keeps running and the synth keeps its state.

#ifdef VELMORA_LV2_BINARY_DIR

    #include "PluginFormats.h"
    #include "support/StateBlobs.h"

    #include <lv2/atom/atom.h>
    #include <lv2/buf-size/buf-size.h>
    #include <lv2/core/lv2.h>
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
    // Prefix of the property keys ":StateString" and ":Program" that both tests map to numbers.
    const std::string pluginUri = "http://velmora.invalid/synth";

    /** The host's side: a URID map, the features the plug-in asks for, and one instance. */
    class DirectLv2Host
    {
    public:
        // Each step needs the one before it, and a failure leaves the later pointers null. That is
        // why isReady() can look at the state interface alone: it is set last, after the library,
        // the descriptor and the instance.
        DirectLv2Host()
        {
            library.open (builtLv2Bundle().getChildFile (VELMORA_LV2_BINARY_NAME).getFullPathName());
            auto* entry = reinterpret_cast<LV2_Descriptor_Function> (library.getFunction ("lv2_descriptor"));

            if (entry == nullptr || (descriptor = entry (0)) == nullptr)
                return;

            // The option below carries the address of this member, not its value, so the length
            // has to be set before instantiate() runs, and the member lives as long as the
            // instance.
            blockLength = 512;
            options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength };
            // An entry with key 0 and a null value ends the list, which is passed without a count.
            options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
            handle = descriptor->instantiate (descriptor, 48000.0, builtLv2Bundle().getFullPathName().toRawUTF8(), features);

            if (handle != nullptr)
                state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        }

        ~DirectLv2Host()
        {
            // Runs before the members are destroyed, so the library is still loaded while the
            // plug-in's own cleanup code executes. A null handle means that nothing was
            // instantiated.
            if (handle != nullptr)
                descriptor->cleanup (handle);
        }

        bool isReady() const noexcept { return state != nullptr; }

        // Gives the same number for the same URI throughout this host's life. The numbers depend
        // on the order of the requests, so keys mapped by one host must not be used with another.
        LV2_URID map (const std::string& uri)
        {
            const auto found = urids.find (uri);

            if (found != urids.end())
                return found->second;

            // Counted from 1 because LV2 reserves 0 for "no URID": the first URI gets 0 + 1 = 1,
            // the next 2. The size is read before the insertion below changes it, and entries are
            // never removed, so no number is given twice.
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

        // The plug-in calls storeValue() once for each property while save() runs, and the map
        // fills up through the handle. Needs isReady(), as restore() does.
        SavedState save()
        {
            SavedState saved;
            state->save (handle, &DirectLv2Host::storeValue, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
            return saved;
        }

        // The const_cast is there only because the LV2 handle is a plain void pointer;
        // retrieveValue() turns it back into a const map and changes nothing.
        LV2_State_Status restore (const SavedState& saved)
        {
            return state->restore (handle, &DirectLv2Host::retrieveValue, const_cast<SavedState*> (&saved), 0, features);
        }

    private:
        // The LV2 C interface takes plain function pointers, so the callbacks are static and find
        // their object through the handle.
        static LV2_URID mapFunction (LV2_URID_Map_Handle host, const char* uri) { return static_cast<DirectLv2Host*> (host)->map (uri); }

        // Copies the bytes, so the saved state does not depend on the plug-in's memory after the
        // call. A key stored twice keeps its last value.
        static LV2_State_Status storeValue (LV2_State_Handle saved, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            (*static_cast<SavedState*> (saved))[key] = { std::string (static_cast<const char*> (value), size), type };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieveValue (LV2_State_Handle saved, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& values = *static_cast<const SavedState*> (saved);
            const auto found = values.find (key);

            // Null tells the plug-in that the state has no such key; size, type and flags are then
            // left unset.
            if (found == values.end())
                return nullptr;

            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // Points into the caller's map, which stays unchanged until restore() returns.
            return found->second.bytes.data();
        }

        juce::DynamicLibrary library;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        const LV2_State_Interface* state = nullptr;
        std::map<std::string, LV2_URID> urids;

        // The structures below point at each other and at this object, so an instance has to stay
        // at one address. The feature list ends with a null pointer, as LV2 requires.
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
        // The byte count leaves out the terminator, hence the + 1: "-1.AB" is stored as 6 bytes.
        return std::string (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
}

TEST (Lv2StateDoor, RefusesADamagedStateTextWhateverProgramTheStateHolds)
{
    DirectLv2Host host;
    // Stops the test here, as save() and restore() would go through a null pointer.
    ASSERT_TRUE (host.isReady()) << "the plug-in cannot be loaded through its LV2 interface";

    const auto stateKey = host.map (pluginUri + ":StateString");
    const auto programKey = host.map (pluginUri + ":Program");
    const auto atomString = host.map (LV2_ATOM__String);
    const auto atomInt = host.map (LV2_ATOM__Int);

    const auto original = host.save();
    ASSERT_EQ (original.count (stateKey), 1u);
    // A reference into `original`, which therefore has to outlive the loops below; every later
    // save() returns a map of its own.
    const auto& validText = original.at (stateKey).bytes;

    // JUCE's base64 text is a byte count, a dot and the data. The first two rows break the count:
    // 4294967295 is 2^32 - 1, which becomes -1 in a signed 32-bit integer. The third keeps a count
    // that its data no longer fills, and the last decodes properly to 11 bytes that are no state.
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

    // An atom Int has 4 bytes, so the sizes cover a missing, a short, an exact and an overlong
    // value, each combined with every text: 16 restores on one instance.
    for (const size_t programSize : { (size_t) 0, (size_t) 2, (size_t) 4, (size_t) 8 })
    {
        for (const auto& text : texts)
        {
            SCOPED_TRACE (std::string (text.name) + ", program of " + std::to_string (programSize) + " bytes");
            DirectLv2Host::SavedState damaged;
            damaged[stateKey] = { text.text, atomString };
            damaged[programKey] = { std::string (programSize, '\0'), atomInt };

            // The error alone would not show that the state was left untouched, so the text is
            // saved again and compared byte for byte.
            EXPECT_NE (host.restore (damaged), LV2_STATE_SUCCESS);
            EXPECT_EQ (host.save().at (stateKey).bytes, validText) << "the synth did not keep its state";
        }
    }
}

// The counterpart of the refusals above: a plug-in that refused every state would pass that test
// but fail this one.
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
    // Typed as an Int but 8 bytes long, one of the sizes used with the damaged texts, so a refusal
    // there cannot be put down to this value.
    saved[programKey] = { std::string (8, '\0'), host.map (LV2_ATOM__Int) };

    ASSERT_EQ (host.restore (saved), LV2_STATE_SUCCESS);

    juce::MemoryBlock stored;
    // c_str() ends the text at its first zero byte, so a stored terminator does not reach the
    // decoder.
    ASSERT_TRUE (stored.fromBase64Encoding (juce::String (host.save().at (stateKey).bytes.c_str())));
    juce::String error;
    const auto restored = StateBlobs::decode (stored, error);
    ASSERT_TRUE (restored.has_value()) << error;
    // Has to be an ASSERT, since the next line dereferences the result.
    ASSERT_NE (StateBlobs::find (*restored, "space"), nullptr);
    EXPECT_DOUBLE_EQ (StateBlobs::find (*restored, "space")->value, 0.5);
}

#endif
