// The VST3 plug-in's entry point: the framework's, with the restore of a saved state guarded.
//
// The framework's VST3 wrapper trusts the size of its own data at the end of a component state
// (see Vst3ComponentState.h): a damaged session or preset file made it read outside the state
// and crash the host. And it answers success for every state, even one the synth refused, so a
// host skips its own saved values and the instance silently comes up at its defaults.
//
// The framework's entry point is renamed when its file is compiled (see CMakeLists.txt). This
// one hands out the framework's factory wrapped: each audio component it makes is handed to the
// host behind a thin guard of the same interfaces, which passes every call through except a
// state restore. The guard reads the state whole (up to the largest state there can be), and
// passes it on only when its framing is what the wrapper writes and the processor's door accepts
// its blob; otherwise it answers kResultFalse and the synth keeps its state. The edit controller
// and everything else are the framework's own.

#include "plugin/PluginEntry.h"
#include "plugin/Vst3ComponentState.h"
#include "engine/VelmoraAudioProcessor.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API velmoraFrameworkGetPluginFactory();

namespace
{
    using namespace Steinberg;

    /** Takes a reference to an interface that it was handed with one already (queryInterface,
        createInstance) and gives it up when it goes. */
    template<typename Interface>
    struct Held
    {
        Held() = default;
        Held (const Held&) = delete;
        Held& operator= (const Held&) = delete;
        ~Held()
        {
            if (pointer != nullptr)
                pointer->release();
        }

        bool queryFrom (FUnknown& object)
        {
            void* found = nullptr;

            if (object.queryInterface (Interface::iid, &found) != kResultOk || found == nullptr)
                return false;

            pointer = static_cast<Interface*> (found);
            return true;
        }

        Interface* operator->() const noexcept { return pointer; }
        Interface* pointer = nullptr;
    };

    /** Reads a host's state stream whole, from its start; false when it cannot be read or holds
        more than any component state can. */
    bool readWhole (IBStream& stream, juce::MemoryBlock& bytes)
    {
        if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return false;

        constexpr int32 chunk = 1 << 16;
        juce::MemoryOutputStream out (bytes, false);
        juce::HeapBlock<char> buffer (chunk);

        for (;;)
        {
            int32 numRead = 0;

            if (stream.read (buffer.get(), chunk, &numRead) != kResultOk || numRead <= 0)
                break;

            if (out.getDataSize() + (size_t) numRead > Vst3ComponentState::maximumSize)
                return false;

            out.write (buffer.get(), (size_t) numRead);
        }

        out.flush();
        bytes.setSize (out.getDataSize());
        return true;
    }

    /** An audio component of the framework's behind a guard of its interfaces. */
    class GuardedComponent : public Vst::IComponent,
                             public Vst::IAudioProcessor,
                             public Vst::IUnitInfo,
                             public Vst::IConnectionPoint,
                             public Vst::IProcessContextRequirements
    {
    public:
        /** Takes over the reference to `component` that it is handed. */
        GuardedComponent (FUnknown* component, VelmoraAudioProcessor* processorOfComponent)
            : inner (component),
              synth (processorOfComponent)
        {
            FUNKNOWN_CTOR
            components.queryFrom (*inner);
            processors.queryFrom (*inner);
            units.queryFrom (*inner);
            connections.queryFrom (*inner);
            requirements.queryFrom (*inner);
        }

        ~GuardedComponent() { inner->release(); }

        DECLARE_FUNKNOWN_METHODS

        bool isComplete() const noexcept
        {
            return components.pointer != nullptr && processors.pointer != nullptr && units.pointer != nullptr && connections.pointer != nullptr
                && requirements.pointer != nullptr;
        }

        // The guarded restore.
        tresult PLUGIN_API setState (IBStream* state) override
        {
            if (state == nullptr)
                return kInvalidArgument;

            juce::MemoryBlock bytes;

            if (! readWhole (*state, bytes))
                return kResultFalse;

            const auto blobSize = Vst3ComponentState::processorBlobSize (bytes.getData(), bytes.getSize());

            if (! blobSize.has_value() || synth == nullptr || synth->checkState (bytes.getData(), *blobSize).failed())
                return kResultFalse;

            // The framework restores the same bytes from a stream of its SDK's, with its own
            // bookkeeping around the processor's restore.
            IPtr<MemoryStream> checked (new MemoryStream (bytes.getData(), (TSize) bytes.getSize()), false);
            return components->setState (checked);
        }

        // IPluginBase and IComponent: the framework's.
        tresult PLUGIN_API initialize (FUnknown* context) override { return components->initialize (context); }
        tresult PLUGIN_API terminate() override { return components->terminate(); }
        tresult PLUGIN_API getControllerClassId (TUID classId) override { return components->getControllerClassId (classId); }
        tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return components->setIoMode (mode); }
        int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return components->getBusCount (type, dir); }

        tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
        {
            return components->getBusInfo (type, dir, index, bus);
        }

        tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out) override { return components->getRoutingInfo (in, out); }

        tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
        {
            return components->activateBus (type, dir, index, state);
        }

        tresult PLUGIN_API setActive (TBool state) override { return components->setActive (state); }
        tresult PLUGIN_API getState (IBStream* state) override { return components->getState (state); }

        // IAudioProcessor: the framework's.
        tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns, Vst::SpeakerArrangement* outputs, int32 numOuts) override
        {
            return processors->setBusArrangements (inputs, numIns, outputs, numOuts);
        }

        tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override
        {
            return processors->getBusArrangement (dir, index, arrangement);
        }

        tresult PLUGIN_API canProcessSampleSize (int32 size) override { return processors->canProcessSampleSize (size); }
        uint32 PLUGIN_API getLatencySamples() override { return processors->getLatencySamples(); }
        tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override { return processors->setupProcessing (setup); }
        tresult PLUGIN_API setProcessing (TBool state) override { return processors->setProcessing (state); }
        tresult PLUGIN_API process (Vst::ProcessData& data) override { return processors->process (data); }
        uint32 PLUGIN_API getTailSamples() override { return processors->getTailSamples(); }

        // IUnitInfo: the framework's.
        int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
        tresult PLUGIN_API getUnitInfo (int32 index, Vst::UnitInfo& info) override { return units->getUnitInfo (index, info); }
        int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
        tresult PLUGIN_API getProgramListInfo (int32 index, Vst::ProgramListInfo& info) override { return units->getProgramListInfo (index, info); }

        tresult PLUGIN_API getProgramName (Vst::ProgramListID list, int32 program, Vst::String128 name) override
        {
            return units->getProgramName (list, program, name);
        }

        tresult PLUGIN_API getProgramInfo (Vst::ProgramListID list, int32 program, Vst::CString attribute, Vst::String128 value) override
        {
            return units->getProgramInfo (list, program, attribute, value);
        }

        tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID list, int32 program) override { return units->hasProgramPitchNames (list, program); }

        tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID list, int32 program, int16 pitch, Vst::String128 name) override
        {
            return units->getProgramPitchName (list, program, pitch, name);
        }

        Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
        tresult PLUGIN_API selectUnit (Vst::UnitID unit) override { return units->selectUnit (unit); }

        tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 bus, int32 channel, Vst::UnitID& unit) override
        {
            return units->getUnitByBus (type, dir, bus, channel, unit);
        }

        tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 program, IBStream* data) override
        {
            return units->setUnitProgramData (listOrUnit, program, data);
        }

        // IConnectionPoint and IProcessContextRequirements: the framework's.
        tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return connections->connect (other); }
        tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return connections->disconnect (other); }
        tresult PLUGIN_API notify (Vst::IMessage* message) override { return connections->notify (message); }
        uint32 PLUGIN_API getProcessContextRequirements() override { return requirements->getProcessContextRequirements(); }

    private:
        FUnknown* inner;
        VelmoraAudioProcessor* synth;
        Held<Vst::IComponent> components;
        Held<Vst::IAudioProcessor> processors;
        Held<Vst::IUnitInfo> units;
        Held<Vst::IConnectionPoint> connections;
        Held<Vst::IProcessContextRequirements> requirements;
    };

    /** The framework's factory, making each audio component behind a guard. */
    class GuardedFactory : public IPluginFactory3
    {
    public:
        /** Takes over the reference to `factory` that it is handed. */
        explicit GuardedFactory (IPluginFactory* factory)
            : inner (factory)
        {
            FUNKNOWN_CTOR
            factories.queryFrom (*inner);
        }

        ~GuardedFactory() { inner->release(); }

        DECLARE_FUNKNOWN_METHODS

        bool isComplete() const noexcept { return factories.pointer != nullptr; }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return factories->getFactoryInfo (info); }
        int32 PLUGIN_API countClasses() override { return factories->countClasses(); }
        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return factories->getClassInfo (index, info); }
        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override { return factories->getClassInfo2 (index, info); }
        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override { return factories->getClassInfoUnicode (index, info); }
        tresult PLUGIN_API setHostContext (FUnknown* context) override { return factories->setHostContext (context); }

        tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
        {
            if (obj == nullptr)
                return kInvalidArgument;

            if (! isAudioComponent (cid))
                return factories->createInstance (cid, iid, obj);

            *obj = nullptr;
            void* made = nullptr;
            const auto madeBefore = processorsMadeOnThisThread().count;

            if (const auto result = factories->createInstance (cid, FUnknown::iid, &made); result != kResultOk || made == nullptr)
                return result != kResultOk ? result : kNoInterface;

            // The framework makes the component's processor on this thread, in the call above.
            const auto processors = processorsMadeOnThisThread();
            auto* synth = processors.count == madeBefore + 1 ? dynamic_cast<VelmoraAudioProcessor*> (processors.last) : nullptr;

            auto* guarded = new GuardedComponent (static_cast<FUnknown*> (made), synth);

            if (! guarded->isComplete())
            {
                guarded->release();
                return kNoInterface;
            }

            TUID wanted;
            std::memcpy (wanted, iid, sizeof (TUID));
            const auto result = guarded->queryInterface (wanted, obj);
            guarded->release();
            return result;
        }

    private:
        bool isAudioComponent (FIDString cid)
        {
            for (int32 i = 0; i < factories->countClasses(); ++i)
            {
                PClassInfo info;

                if (factories->getClassInfo (i, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
                    return std::strcmp (info.category, kVstAudioEffectClass) == 0;
            }

            return false;
        }

        IPluginFactory* inner;
        Held<IPluginFactory3> factories;
    };

    // Reference counting as the SDK's own classes do it; each guard answers for the interfaces it
    // implements, a component's for the rest from the framework's object.
    IMPLEMENT_REFCOUNT (GuardedComponent)
    IMPLEMENT_REFCOUNT (GuardedFactory)

    /** Hands `self` out as `Interface` (with a reference) when `iid` is one of `ids`. */
    template<typename Interface, typename Self>
    bool handOut (Self* self, const TUID iid, std::initializer_list<const FUID*> ids, void** obj)
    {
        for (const auto* id : ids)
        {
            if (FUnknownPrivate::iidEqual (iid, id->toTUID()))
            {
                self->addRef();
                *obj = static_cast<Interface*> (self);
                return true;
            }
        }

        return false;
    }

    tresult PLUGIN_API GuardedComponent::queryInterface (const TUID iid, void** obj)
    {
        if (handOut<Vst::IComponent> (this, iid, { &FUnknown::iid, &IPluginBase::iid, &Vst::IComponent::iid }, obj)
            || handOut<Vst::IAudioProcessor> (this, iid, { &Vst::IAudioProcessor::iid }, obj)
            || handOut<Vst::IUnitInfo> (this, iid, { &Vst::IUnitInfo::iid }, obj)
            || handOut<Vst::IConnectionPoint> (this, iid, { &Vst::IConnectionPoint::iid }, obj)
            || handOut<Vst::IProcessContextRequirements> (this, iid, { &Vst::IProcessContextRequirements::iid }, obj))
            return kResultOk;

        return inner->queryInterface (iid, obj);
    }

    tresult PLUGIN_API GuardedFactory::queryInterface (const TUID iid, void** obj)
    {
        if (handOut<IPluginFactory3> (this, iid, { &FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid }, obj))
            return kResultOk;

        *obj = nullptr;
        return kNoInterface;
    }
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* framework = velmoraFrameworkGetPluginFactory();

    if (framework == nullptr)
        return nullptr;

    auto* guarded = new GuardedFactory (framework);

    if (! guarded->isComplete())
    {
        guarded->release();
        return nullptr;
    }

    return guarded;
}
