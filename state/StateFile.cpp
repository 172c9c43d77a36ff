/*
 * Moves whole state blobs between disk and memory without judging their bytes. Reading goes from
 * checks on the path to a bounded read, and the first check that fails fills in the refusal;
 * writing passes the blob through a StagedFile.
 */
#include "state/StateFile.h"
#include "state/StateLimits.h"
#include "state/FileKind.h"
#include "state/StagedFile.h"
#include "state/StateBlob.h"

namespace StateFile
{
    std::optional<juce::MemoryBlock> read (const juce::File& file, Refusal& refusal)
    {
        const auto refuse = [&refusal] (bool unreadable, const juce::String& reason) -> std::optional<juce::MemoryBlock>
        {
            refusal = { unreadable, reason };
            return {};
        };

        // Asked before existsAsFile, which is false for a folder too and would have it reported as
        // missing.
        if (const auto kind = FileKind::describeNonRegular (file); kind.isNotEmpty())
            return refuse (true, "it is " + kind);

        if (! file.existsAsFile())
            return refuse (true, "it does not exist");

        const auto tooLarge = StateLimits::largerThan ((juce::int64) StateLimits::maximumSize);

        if (file.getSize() > (juce::int64) StateLimits::maximumSize)
            return refuse (false, tooLarge);

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return refuse (true, stream.getStatus().getErrorMessage());

        // The bound holds even if the file grows while it is read.
        juce::MemoryBlock blob;
        // One byte more than the limit is requested: 16777216 bytes are accepted, while 16777217
        // show that the file holds too much.
        stream.readIntoMemoryBlock (blob, (ssize_t) StateLimits::maximumSize + 1);

        if (stream.getStatus().failed())
            return refuse (true, stream.getStatus().getErrorMessage());

        if (blob.getSize() > StateLimits::maximumSize)
            return refuse (false, tooLarge);

        return blob;
    }

    bool write (const juce::File& file, const juce::MemoryBlock& blob, juce::String& whyNot)
    {
        StagedFile staged (file);
        auto stream = staged.open (whyNot);

        if (stream == nullptr)
            return false;

        stream->write (blob.getData(), blob.getSize());
        // Gives up the stream's share of the sink before the commit, since the staged file counts
        // as still being written while a stream holds it.
        stream.reset();
        return staged.commit (whyNot);
    }
}
