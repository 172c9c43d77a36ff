#include "ProcessorSetup.h"
#include "engine/StateFile.h"
#include "engine/VelmoraAudioProcessor.h"

namespace ProcessorSetup
{
    std::optional<RenderError> apply (VelmoraAudioProcessor& processor, const juce::MemoryBlock& state, const std::vector<ParameterOverride>& overrides,
                                      std::optional<juce::int64> noiseSeed)
    {
        if (! state.isEmpty())
        {
            if (const auto result = processor.restoreState (state.getData(), state.getSize()); result.failed())
                return RenderError { ExitCode::badState, "the synth does not accept the given state: " + result.getErrorMessage() };
        }

        for (const auto& change : overrides)
        {
            auto* parameter = processor.apvts.getParameter (change.parameterId);

            if (parameter == nullptr)
                return RenderError { ExitCode::unknownParameter, "unknown parameter '" + change.parameterId + "'" };

            // As a host moves it: the parameter clamps the value to its range and snaps it to its grid.
            // Huge values are first brought within float's range, where the conversion is defined.
            const auto value = static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, change.value));
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        if (noiseSeed.has_value())
            processor.setNoiseSeed (*noiseSeed);

        return {};
    }

    Expected<juce::MemoryBlock> loadState (const juce::File& file)
    {
        StateFile::Refusal refusal;

        const auto name = "'" + file.getFullPathName() + "'";

        if (auto blob = StateFile::read (file, refusal))
        {
            // An empty file holds no state, though an empty state would change nothing.
            if (blob->isEmpty())
                return RenderError { ExitCode::badState, "state file " + name + " is not a state: it is empty" };

            return std::move (*blob);
        }

        return RenderError { ExitCode::badState,
                             refusal.unreadable ? "cannot read state file " + name + ": " + refusal.reason
                                                : "state file " + name + " is not a state: " + refusal.reason };
    }
}
