// The LV2 plug-in's entry point: the framework's, with the restore of a saved state guarded and
// an activation that prepares the processor.
//
// The framework's LV2 wrapper decodes the state text that a host hands back from a session
// without checks: its decoder allocates whatever size the text names, so a damaged session (a
// negative or huge size) aborts the whole host. It also answers success for every restore, even
// one the synth refused. And it prepares the processor only once, when it makes the instance,
// before any state is restored; its activation does nothing. LV2 hosts activate an instance
// before it runs and again after each deactivation (an audio restart); for the synth that is
// when the audio restarts: every voice ends, and the Space stage's reverb takes the settings
// that only a prepare takes.
//
// The framework's entry point is renamed when its file is compiled (see CMakeLists.txt), and
// this one hands out its descriptor with two changes. A restore is judged here, whatever else
// the saved state holds: a state text that is present must be exactly what the plug-in writes,
// and it is applied through the processor's own state door, so that a refusal reaches the host
// as an error and the synth keeps its state. And an activation prepares the processor again, at
// the rate and block size the framework prepared it for. After the framework makes and prepares an
// instance, after each activation and after each restored state, the host is told every value
// (Lv2ValueAnnouncer), which the framework's wrapper sends only on a change. Everything else, the instance handles
// included (the plug-in's window reaches the instance through its handle), is the framework's.

#include "plugin/Lv2ValueAnnouncer.h"
#include "plugin/PluginEntry.h"
#include "state/StateText.h"
#include "engine/VelmoraAudioProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <mutex>

extern "C" const LV2_Descriptor* velmoraFrameworkLv2Descriptor (uint32_t index);

namespace
{
    /** The keys under which the framework stores its state, as one host's map names them. */
    struct StateKeys
    {
        LV2_URID state = 0;
        LV2_URID atomString = 0;
    };

    const LV2_Descriptor& framework()
    {
        return *velmoraFrameworkLv2Descriptor (0);
    }

    const LV2_State_Interface& frameworkState()
    {
        return *static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
    }

    /** What this entry point keeps of an instance: the keys of its host, and the processor that
        the framework made for it. */
    struct Instance
    {
        StateKeys keys;
        juce::AudioProcessor* processor = nullptr;
    };

    // Instantiation, activation, restore and clean-up are never called on the audio thread; an
    // activation, by the LV2 rules, never while the instance runs, so it may prepare it.
    std::mutex instancesLock;
    std::map<LV2_Handle, Instance> instances;

    Instance find (LV2_Handle handle)
    {
        const std::lock_guard<std::mutex> lock (instancesLock);
        const auto found = instances.find (handle);
        return found != instances.end() ? found->second : Instance {};
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
    {
        const auto madeBefore = processorsMadeOnThisThread().count;
        const auto handle = framework().instantiate (&framework(), sampleRate, bundlePath, features);

        if (handle == nullptr)
            return handle;

        // The framework makes the instance's processor on this thread, in the call above.
        Instance instance;

        if (const auto made = processorsMadeOnThisThread(); made.count == madeBefore + 1)
            instance.processor = made.last;

        // The framework refuses to start without the map, so it is there.
        const LV2_URID_Map* map = nullptr;

        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*> ((*feature)->data);

        if (map != nullptr)
        {
            const auto urid = [map] (const char* uri) { return map->map (map->handle, uri); };
            instance.keys = { urid (JucePlugin_LV2URI ":StateString"), urid (LV2_ATOM__String) };
        }

        // The framework prepared the new instance; the host learns the values it starts with.
        if (instance.processor != nullptr)
            Lv2ValueAnnouncer (*instance.processor).announce();

        const std::lock_guard<std::mutex> lock (instancesLock);
        instances[handle] = instance;
        return handle;
    }

    void activate (LV2_Handle handle)
    {
        framework().activate (handle);

        if (auto* processor = find (handle).processor)
        {
            processor->prepareToPlay (processor->getSampleRate(), processor->getBlockSize());
            Lv2ValueAnnouncer (*processor).announce();
        }
    }

    void cleanup (LV2_Handle handle)
    {
        {
            const std::lock_guard<std::mutex> lock (instancesLock);
            instances.erase (handle);
        }

        framework().cleanup (handle);
    }

    LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t flags,
                              const LV2_Feature* const* features)
    {
        const auto instance = find (handle);
        const auto& keys = instance.keys;

        if (keys.state == 0)
            return LV2_STATE_ERR_UNKNOWN;

        size_t size = 0;
        uint32_t type = 0;
        uint32_t valueFlags = 0;
        const auto* text = retrieve (state, keys.state, &size, &type, &valueFlags);

        // Without a state text there is nothing the framework decodes: a program number (the
        // one program there is) or nothing at all, which it answers itself.
        if (text == nullptr)
            return frameworkState().restore (handle, retrieve, state, flags, features);

        if (type != keys.atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        const auto blob = StateText::decode (static_cast<const char*> (text), size);

        if (! blob.has_value())
            return LV2_STATE_ERR_UNKNOWN;

        // The state text holds the whole state; the processor's door applies it or refuses it.
        auto* synth = dynamic_cast<VelmoraAudioProcessor*> (instance.processor);

        if (synth == nullptr)
            return LV2_STATE_ERR_UNKNOWN;

        if (synth->restoreState (blob->getData(), blob->getSize()).failed())
            return LV2_STATE_ERR_UNKNOWN;

        // A restore that changes no value tells the listeners nothing; the host learns them here.
        Lv2ValueAnnouncer (*synth).announce();
        return LV2_STATE_SUCCESS;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2_State_Interface guardedState { frameworkState().save, restore };

        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &guardedState;

        return framework().extension_data (uri);
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (velmoraFrameworkLv2Descriptor (index) == nullptr)
        return nullptr;

    static const LV2_Descriptor guarded { framework().URI, instantiate,  framework().connect_port, activate, framework().run, framework().deactivate,
                                          cleanup,         extensionData };
    return &guarded;
}
