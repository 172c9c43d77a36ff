/*
 * Puts a processor into its starting condition step by step and returns at the first failure.
 * Nothing is rolled back: a state or an override applied before the failing step stays on the
 * processor, so a caller that gets an error should not go on with it.
 */
#include "tools/render/ProcessorSetup.h"
#include "engine/VelmoraAudioProcessor.h"
#include "state/StateFileLoading.h"

namespace ProcessorSetup
{
    namespace
    {
        std::optional<RenderError> loadState (VelmoraAudioProcessor& processor, const juce::File& file)
        {
            using Kind = StateFileLoading::Outcome::Kind;
            const auto outcome = StateFileLoading::load (processor, file);
            const auto name = "'" + file.getFullPathName() + "'";

            switch (outcome.kind)
            {
                case Kind::loaded:
                    return {};
                case Kind::unreadable:
                    return RenderError { ExitCode::badState, "cannot read state file " + name + ": " + outcome.reason };
                case Kind::notAState:
                    return RenderError { ExitCode::badState, "state file " + name + " is not a state: " + outcome.reason };
                case Kind::refused:
                    break;
            }

            return RenderError { ExitCode::badState, "the synth does not accept the given state: " + outcome.reason };
        }
    }

    std::optional<RenderError> apply (VelmoraAudioProcessor& processor, const std::optional<juce::File>& stateFile,
                                      const std::vector<ParameterOverride>& overrides, std::optional<juce::int64> noiseSeed)
    {
        if (stateFile.has_value())
            if (auto error = loadState (processor, *stateFile))
                return error;

        for (const auto& change : overrides)
        {
            // The lookup gives null for an ID the processor does not have. RenderOptions::parse()
            // checks IDs against the parameter table, while this asks the processor itself.
            auto* parameter = processor.apvts.getParameter (change.parameterId);

            if (parameter == nullptr)
                return RenderError { ExitCode::unknownParameter, "unknown parameter '" + change.parameterId + "'" };

            // As a host moves it: the parameter clamps the value to its range and snaps it to its grid.
            // Huge values are first brought within float's range, where the conversion is defined.
            const auto value = static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, change.value));
            // setValueNotifyingHost() takes a position from 0 to 1, hence the conversion: on an
            // even range of 0 to 10, 5 becomes 0.5 and 25 ends up at 1.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Without a seed the processor's noise is left as it was.
        if (noiseSeed.has_value())
            processor.setNoiseSeed (*noiseSeed);

        return {};
    }
}
