#include "StagedFile.h"
#include "FileKind.h"

/** The temporary file's stream, and how long the file must be for everything written to be in it. */
struct StagedFile::Sink
{
    explicit Sink (const juce::File& file)
        : stream (file)
    {
    }

    /** Writes through to the sink, so that a writer may own (and delete) it while the sink,
        which holds the file and its errors, stays with the StagedFile. */
    class Stream : public juce::OutputStream
    {
    public:
        explicit Stream (std::shared_ptr<Sink> s)
            : sink (std::move (s))
        {
        }

        void flush() override { sink->stream.flush(); }
        bool setPosition (juce::int64 position) override { return sink->stream.setPosition (position); }
        juce::int64 getPosition() override { return sink->stream.getPosition(); }

        bool write (const void* data, size_t numBytes) override
        {
            // Where the file should end: a short write does not move the stream as far.
            sink->extent = juce::jmax (sink->extent, sink->stream.getPosition() + (juce::int64) numBytes);
            return sink->stream.write (data, numBytes);
        }

    private:
        std::shared_ptr<Sink> sink;
    };

    juce::FileOutputStream stream;
    juce::int64 extent = 0;
};

StagedFile::StagedFile (const juce::File& targetFile, Options optionsToUse)
    : target (targetFile),
      options (std::move (optionsToUse))
{
}

StagedFile::~StagedFile()
{
    discard();
}

void StagedFile::discard()
{
    sink.reset();

    if (temporary != juce::File())
        temporary.deleteFile();

    temporary = juce::File();
}

std::unique_ptr<juce::OutputStream> StagedFile::open (juce::String& whyNot)
{
    discard();

    if (! followLinks (target, destination, whyNot))
        return {};

    if (const auto kind = FileKind::describeNonRegular (destination); kind.isNotEmpty())
    {
        whyNot = "it is " + kind + ", not a regular file, and only a regular file is written over";
        return {};
    }

    for (const auto& kept : options.filesToKeep)
    {
        if (destination.existsAsFile() && isSameFile (destination, kept))
        {
            whyNot = "it is the same file as '" + kept.getFullPathName() + "', which is being read";
            return {};
        }
    }

    if (! options.replaceWriteProtected && destination.existsAsFile() && isWriteProtected (destination))
    {
        whyNot = "it is write-protected";
        return {};
    }

    // A hidden name of ten bytes: every file system takes names of up to fourteen.
    auto& random = juce::Random::getSystemRandom();

    do
        temporary = destination.getSiblingFile (".~" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8));
    while (temporary.exists());

    sink = std::make_shared<Sink> (temporary);

    if (sink->stream.failedToOpen())
    {
        whyNot = "cannot create a file in its folder: " + sink->stream.getStatus().getErrorMessage();
        discard();
        return {};
    }

    return std::make_unique<Sink::Stream> (sink);
}

bool StagedFile::commit (juce::String& whyNot)
{
    const auto fail = [this, &whyNot] (const juce::String& why)
    {
        whyNot = why;
        discard();
        return false;
    };

    if (sink == nullptr)
        return fail ("the file was never opened");

    // A writer that still holds the stream would write after the file is in place. The file,
    // held open, is removed by the destructor.
    if (sink.use_count() > 1)
    {
        whyNot = "the file is still being written";
        return false;
    }

    sink->stream.flush();
    const auto status = sink->stream.getStatus();
    const auto extent = sink->extent;
    sink.reset();

    if (status.failed())
        return fail (status.getErrorMessage());

    // A short write (a full disk, a file size limit) is not always reported as an error.
    if (temporary.getSize() != extent)
        return fail ("the file could not be written completely (is the disk full?)");

    if (! replaceKeepingPermissions (destination, temporary))
        return fail ("cannot move the finished file into place");

    temporary = juce::File();
    return true;
}
