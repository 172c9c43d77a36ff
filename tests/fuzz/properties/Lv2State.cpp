// An LV2 host's saved state restored through the plug-in's own LV2 entry point, called in this
// process through its C interface as a host calls it (as tests/host/Lv2DirectHostTests.cpp does
// with the built bundle): plugin/Lv2EntryPoint.cpp around the framework's LV2 wrapper, both
// compiled into the harness.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "engine/Parameters.h"
#include "state/StateText.h"
#include "engine/VelmoraAudioProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <map>
#include <optional>
#include <string>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

namespace
{
    /** The host's side: a URID map, the features the plug-in needs, one instance for the run. */
    class Host
    {
    public:
        Host()
        {
            descriptor = lv2_descriptor (0);
            options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength };
            options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
            handle = descriptor->instantiate (descriptor, 48000.0, "/nonexistent/velmora.lv2/", features);
            state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        }

        ~Host() { descriptor->cleanup (handle); }

        LV2_URID map (const std::string& uri)
        {
            const auto found = urids.find (uri);

            if (found != urids.end())
                return found->second;

            return urids[uri] = (LV2_URID) urids.size() + 1;
        }

        struct Value
        {
            std::string bytes;
            LV2_URID type;
        };

        using Saved = std::map<LV2_URID, Value>;

        Saved save()
        {
            Saved saved;
            state->save (handle, &Host::store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
            return saved;
        }

        LV2_State_Status restore (const Saved& saved) { return state->restore (handle, &Host::retrieve, const_cast<Saved*> (&saved), 0, features); }

        bool isReady() const noexcept { return handle != nullptr && state != nullptr; }

    private:
        static LV2_URID mapFunction (LV2_URID_Map_Handle host, const char* uri) { return static_cast<Host*> (host)->map (uri); }

        static LV2_State_Status store (LV2_State_Handle saved, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
        {
            (*static_cast<Saved*> (saved))[key] = { std::string (static_cast<const char*> (value), size), type };
            return LV2_STATE_SUCCESS;
        }

        static const void* retrieve (LV2_State_Handle saved, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
        {
            const auto& values = *static_cast<const Saved*> (saved);
            const auto found = values.find (key);

            if (found == values.end())
                return nullptr;

            *size = found->second.bytes.size();
            *type = found->second.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return found->second.bytes.data();
        }

        std::map<std::string, LV2_URID> urids;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        const LV2_State_Interface* state = nullptr;

        LV2_URID_Map mapData { this, &Host::mapFunction };
        int32_t blockLength = 512;
        LV2_Options_Option options[2] {};
        const LV2_Feature mapFeature { LV2_URID__map, &mapData };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
    };

    const std::string pluginUri = JucePlugin_LV2URI;

    /** The values a state text gives the synth, or nothing when it is not accepted. */
    std::optional<std::array<float, parameterTable.size()>> valuesOf (const std::string& text)
    {
        static VelmoraAudioProcessor processor;
        const auto blob = StateText::decode (text.data(), text.size());

        if (! blob.has_value() || processor.restoreState (blob->getData(), blob->getSize()).failed())
            return std::nullopt;

        std::array<float, parameterTable.size()> values {};

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values[i] = processor.apvts.getRawParameterValue (parameterTable[i].id)->load();

        return values;
    }

    bool isAcceptedText (const std::string& text) { return valuesOf (text).has_value(); }
}

namespace FuzzProperties
{
    // The input: one byte of choices (whether there is a state text and of which type, the
    // program key's type and size), the program key's bytes, then the state text.
    std::string lv2State (const std::uint8_t* data, size_t size)
    {
        static Host host;

        if (! host.isReady())
            return "the plug-in cannot be instantiated through its LV2 interface";

        const auto stateKey = host.map (pluginUri + ":StateString");
        const auto programKey = host.map (pluginUri + ":Program");
        static const auto start = host.save();

        if (host.restore (start) != LV2_STATE_SUCCESS || host.save().at (stateKey).bytes != start.at (stateKey).bytes)
            return "the plug-in's own saved state does not restore to itself";

        PropertySupport::InputReader input (data, size);
        const auto choices = input.byte();
        const size_t programSizes[] = { 0, 2, 4, 8 };
        const LV2_URID types[] = { host.map (LV2_ATOM__String), host.map (LV2_ATOM__Int), host.map (LV2_ATOM__Chunk), host.map (LV2_ATOM__Long) };

        Host::Saved saved;

        if ((choices & 0x04) != 0)
            saved[programKey] = { input.take (programSizes[(choices >> 3) & 3]), (choices & 0x20) != 0 ? types[3] : types[1] };

        const auto text = input.rest();

        if ((choices & 0x01) == 0)
            saved[stateKey] = { text, types[(choices & 0x02) != 0 ? 2 : 0] };

        const auto status = host.restore (saved);
        const auto after = host.save();

        if (after.count (stateKey) == 0)
            return "the plug-in saves no state text";

        const auto& afterText = after.at (stateKey).bytes;

        if (status != LV2_STATE_SUCCESS)
        {
            if (afterText != start.at (stateKey).bytes)
                return "a refused restore changed the state";

            return {};
        }

        // Accepted: a state text given is exactly one the plug-in writes, the state saved now is
        // accepted and restores to itself.
        if (saved.count (stateKey) != 0 && ! isAcceptedText (text))
            return "a restore succeeded with a state text that is not one the plug-in writes: " + PropertySupport::printable (text.data(), text.size());

        if (! isAcceptedText (afterText))
            return "the state saved after a restore is not accepted";

        if (host.restore (after) != LV2_STATE_SUCCESS)
            return "the state saved after a restore is refused";

        // The same sound (the text of a value the restore did not move may stay as given).
        if (const auto again = host.save().at (stateKey).bytes; valuesOf (again) != valuesOf (afterText))
        {
            const auto a = StateText::decode (afterText.data(), afterText.size()), b = StateText::decode (again.data(), again.size());
            return "the state saved after a restore does not restore to the same values, "
                 + (a && b ? PropertySupport::difference (*a, *b) : std::string ("its text is not decoded"));
        }

        return {};
    }
}
