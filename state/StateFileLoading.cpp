/*
 * Passes a file through StateFile::read and then the processor, and turns the first refusal into
 * an Outcome with its reason.
 */
#include "state/StateFileLoading.h"
#include "engine/VelmoraAudioProcessor.h"
#include "state/StateFile.h"

namespace StateFileLoading
{
    Outcome load (VelmoraAudioProcessor& processor, const juce::File& file)
    {
        using Kind = Outcome::Kind;
        StateFile::Refusal refusal;
        const auto blob = StateFile::read (file, refusal);

        if (! blob.has_value())
            return { refusal.unreadable ? Kind::unreadable : Kind::notAState, refusal.reason };

        // An empty blob would change nothing, which no one who picked the file asked for.
        if (blob->isEmpty())
            return { Kind::notAState, "it is empty" };

        // The processor is first touched here, so the returns above leave its state alone.
        if (const auto result = processor.restoreState (blob->getData(), blob->getSize()); result.failed())
            return { Kind::refused, result.getErrorMessage() };

        // A default Outcome means loaded, with no reason.
        return {};
    }
}
