/*
 * Runs one render from arguments to finished WAV file and returns the process exit code. The
 * options are parsed first, then the MIDI file becomes a schedule whose length is checked, then
 * the processor is set up and prepared, and only then is the output opened. Blocks flow from
 * Renderer::run() through a callback that writes them and moves the progress bar. The output is
 * committed after the last block, and a failure on the way returns through report() without
 * reaching that commit.
 */
#include "tools/render/RenderTool.h"
#include "tools/render/MidiSchedule.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/Renderer.h"
#include "tools/render/WavFileOutput.h"
#include "engine/VelmoraAudioProcessor.h"

#include "state/FileKind.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    // Returns the exit code as well as printing the message, so that a failing step can end run()
    // in one statement.
    int report (std::ostream& err, const RenderError& error)
    {
        err << RenderTool::programName << ": " << error.message << std::endl;
        return static_cast<int> (error.code);
    }

    RenderError interrupted (const RenderOptions& options)
    {
        return { ExitCode::interrupted, "interrupted; '" + FileKind::printable (options.output) + "' was not written" };
    }

    /** The shortest text that reads back as exactly this number: two different lengths never
        print alike. */
    juce::String exactly (double number)
    {
        // The shortest form of a double takes at most 24 characters, so the conversion cannot run
        // out of room. It writes no terminating null, hence the explicit length below.
        char text[32];
        const auto end = std::to_chars (text, text + sizeof (text), number).ptr;
        return juce::String (text, (size_t) (end - text));
    }

    RenderError tooLong (double seconds, const juce::String& limit)
    {
        return { ExitCode::tooLong, "the render would last " + exactly (seconds) + " s, longer than " + limit };
    }

    juce::String describe (const RenderOptions& options, juce::int64 totalSamples)
    {
        return "wrote " + FileKind::printable (options.output) + ": " + juce::String (static_cast<double> (totalSamples) / options.sampleRate, 2) + " s, "
            + juce::String (options.sampleRate) + " Hz, " + (options.numChannels == 1 ? "mono" : "stereo") + ", " + juce::String (WavFileOutput::bitsPerSample)
            + "-bit float";
    }
}

int RenderTool::run (const juce::StringArray& arguments, Environment& environment)
{
    std::vector<std::string> bytes;

    for (const auto& argument : arguments)
        bytes.push_back (argument.toStdString());

    return run (bytes, environment);
}

int RenderTool::run (const std::vector<std::string>& arguments, Environment& environment)
{
    auto& err = environment.err;
    const auto parsed = RenderOptions::parse (arguments, environment.workingDirectory);

    if (! parsed)
        return report (err, parsed.error());

    const auto& options = parsed.value();

    if (options.showHelp)
    {
        environment.out << RenderOptions::usage() << std::flush;
        return static_cast<int> (ExitCode::success);
    }

    if (options.showVersion)
    {
        environment.out << RenderOptions::version() << std::endl;
        return static_cast<int> (ExitCode::success);
    }

    const auto schedule = MidiSchedule::load (options.input, options.sampleRate, environment.stopRequested);

    // An interruption during loading gets the same message as one during the render, which names
    // the output instead of the MIDI file.
    if (! schedule)
        return report (err, schedule.error().code == ExitCode::interrupted ? interrupted (options) : schedule.error());

    for (const auto& warning : schedule.value().getWarnings())
        err << programName << ": warning: MIDI file '" << options.input.getFullPathName() << "', " << warning << std::endl;

    // The length in seconds, before anything is counted in samples: a file's tempo and delta
    // times can put its last event billions of seconds out.
    const auto seconds = schedule.value().getLastEventSeconds() + options.tailSeconds;

    // Written as a negation so that a length that is not a number is refused too: a plain `seconds
    // > limit` would be false for it and let it through.
    if (! (seconds <= options.maximumLengthSeconds))
        return report (err, tooLong (seconds, "the limit of " + exactly (options.maximumLengthSeconds) + " s (see --max-length)"));

    // Past about 9e18 samples a length no longer fits the counter; no disk would hold it anyway.
    const auto tailSamples = static_cast<juce::int64> (std::llround (options.tailSeconds * options.sampleRate));
    const auto lastSample = schedule.value().getLastEventSample();

    // The tail is subtracted from the maximum because adding it to lastSample first could
    // overflow, which is undefined for signed integers. The tail itself is small: at most 3600 s *
    // 384000 Hz = 1382400000 samples.
    if (lastSample > std::numeric_limits<juce::int64>::max() - tailSamples)
        return report (err, tooLong (seconds, "any length that can be counted in samples at " + juce::String (options.sampleRate) + " Hz"));

    const auto totalSamples = lastSample + tailSamples;

    VelmoraAudioProcessor processor;

    // Must come before Renderer::prepare(), so that preparation already sees the requested
    // parameter values.
    if (const auto error = ProcessorSetup::apply (processor, options.stateFile, options.overrides, options.seed))
        return report (err, *error);

    const Renderer::Settings settings { static_cast<double> (options.sampleRate), options.blockSize, options.numChannels };

    if (! Renderer::prepare (processor, settings))
        return report (err, { ExitCode::internalError, "the synth refused " + juce::String (options.numChannels) + " output channels" });

    // The files being read are passed along as files to keep, so that --out cannot replace the
    // render's own MIDI or state file.
    StagedFile::Options outputOptions { options.replaceWriteProtected, { options.input } };

    if (options.stateFile.has_value())
        outputOptions.filesToKeep.add (*options.stateFile);

    WavFileOutput output (options.output, outputOptions);

    // Opened this late so that a bad state, an unknown parameter or too long a render is reported
    // before the output is touched.
    if (const auto error = output.open (settings.sampleRate, settings.numChannels))
        return report (err, *error);

    ProgressBar progress (err, environment.errIsTerminal && ! options.quiet);
    juce::int64 done = 0;
    bool stopped = false;
    bool writeFailed = false;

    Renderer::run (processor, settings, schedule.value(), totalSamples,
                   [&] (const juce::AudioBuffer<float>& block, int numSamples)
                   {
                       // Returning false ends the render. The stop request is looked at before
                       // each write, so a block that arrives after it is dropped, and the two
                       // flags are never both true. They tell the code below why the render ended.
                       stopped = environment.stopRequested();
                       writeFailed = ! stopped && numSamples > 0 && ! output.write (block, numSamples);

                       if (stopped || writeFailed)
                           return false;

                       done += numSamples;
                       progress.update (done, totalSamples);
                       return true;
                   });

    // Ends the bar's line before anything else is printed, as the bar and the error messages share
    // one stream.
    progress.finish();

    if (stopped)
        return report (err, interrupted (options));

    if (writeFailed)
        return report (err, output.writeFailure());

    // The render counts as successful only once this has worked, so the summary line has to wait
    // until after it.
    if (const auto error = output.commit())
        return report (err, *error);

    if (! options.quiet)
        environment.out << describe (options, totalSamples) << std::endl;

    return static_cast<int> (ExitCode::success);
}
