/*
 * Loads and stores a state as one binary blob, and lets a blob through only if it parses and its
 * root tag matches the caller's state type. Reading runs from cheap tests on the path to a bounded
 * read into memory, and ends in the same check that callers can run on a blob they already hold.
 * Writing does not check the content; it only makes sure that all the bytes reached the disk
 * before the target is replaced. Text from the settings is only decoded here, so its blob still
 * needs the check.
 */
#include "StateFile.h"
#include "FileReplacement.h"
#include "StateBlob.h"

namespace StateFile
{
    std::optional<Refusal> check (const juce::MemoryBlock& blob, const juce::Identifier& stateType)
    {
        juce::String whyNot;
        // The size is capped before the cast, since a larger one could turn negative as an int.
        const auto xml = StateBlob::read (blob.getData(), (int) juce::jmin (blob.getSize(), (size_t) std::numeric_limits<int>::max()), &whyNot);

        if (xml == nullptr)
            return Refusal { false, whyNot };

        if (! xml->hasTagName (stateType.toString()))
            return Refusal { false, "its XML is not a " + stateType.toString() + " state" };

        return {};
    }

    std::optional<juce::MemoryBlock> read (const juce::File& file, const juce::Identifier& stateType, Refusal& refusal)
    {
        const auto refuse = [&refusal] (bool unreadable, const juce::String& reason) -> std::optional<juce::MemoryBlock>
        {
            refusal = { unreadable, reason };
            return {};
        };

        if (file.isDirectory())
            return refuse (true, "it is a folder");

        if (! file.existsAsFile())
            return refuse (true, "it does not exist");

        if (file.getSize() > maximumFileSize)
            return refuse (false, "it is far too large for one");

        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return refuse (true, stream.getStatus().getErrorMessage());

        // The bound holds even if the file grows while it is read.
        juce::MemoryBlock blob;
        // One byte beyond the limit is requested so that an oversized file shows: 16777216 bytes
        // pass, while 16777217 are refused below.
        stream.readIntoMemoryBlock (blob, maximumFileSize + 1);

        if (stream.getStatus().failed())
            return refuse (true, stream.getStatus().getErrorMessage());

        if ((juce::int64) blob.getSize() > maximumFileSize)
            return refuse (false, "it is far too large for one");

        if (const auto problem = check (blob, stateType))
        {
            refusal = *problem;
            return {};
        }

        return blob;
    }

    bool write (const juce::File& file, const juce::MemoryBlock& blob, juce::String& whyNot)
    {
        // Its destructor deletes the temporary file, which covers every early return below.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        {
            // The inner scope closes the stream before the file is measured and moved; an open
            // file cannot be moved on some platforms.
            juce::FileOutputStream stream (temporary.getFile());

            if (! stream.openedOk())
            {
                whyNot = stream.getStatus().getErrorMessage();
                return false;
            }

            stream.write (blob.getData(), blob.getSize());
            // The stream buffers its output, so a failed write may only show in the status after
            // this flush.
            stream.flush();

            if (stream.getStatus().failed())
            {
                whyNot = stream.getStatus().getErrorMessage();
                return false;
            }
        }

        // A short write (a full disk, a file size limit) is not always reported as an error.
        if (temporary.getFile().getSize() != (juce::int64) blob.getSize())
        {
            whyNot = "the file could not be written completely (is the disk full?)";
            return false;
        }

        if (! FileReplacement::replace (file, temporary.getFile()))
        {
            whyNot = "cannot move the finished file into place";
            return false;
        }

        return true;
    }

    std::optional<juce::MemoryBlock> fromSettingsText (const juce::String& text)
    {
        // The framework's decoder allocates whatever size the text names, negative ones included.
        const auto sizeText = text.upToFirstOccurrenceOf (".", false, false);

        // Without a dot, sizeText is the whole text, hence the separate test. Digits alone rule
        // out a sign, and nine of them (at most 999999999) still fit a 32-bit int.
        if (! text.containsChar ('.') || sizeText.isEmpty() || sizeText.length() > 9 || ! sizeText.containsOnly ("0123456789"))
            return {};

        const auto size = sizeText.getLargeIntValue();

        if (size <= 0 || size > maximumFileSize)
            return {};

        juce::MemoryBlock blob;

        if (! blob.fromBase64Encoding (text))
            return {};

        return blob;
    }
}
