#pragma once

#include "tools/render/Expected.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <string>
#include <vector>

/** A parameter value asked for with --set, as typed: the processor clamps and snaps it. */
struct ParameterOverride
{
    juce::String parameterId;
    double value = 0.0;
};

/**
    What one run of velmora-render was asked to do, read from its command line.

    parse() checks everything that can be checked without opening a file: the options and their
    values, the ranges of the numbers and the parameter IDs, and that an input and --out are given.
*/
struct RenderOptions
{
    static constexpr int minimumRate = 8000, maximumRate = 384000;
    static constexpr int minimumBlock = 1, maximumBlock = 8192;
    static constexpr double maximumTailSeconds = 3600.0;
    static constexpr double defaultMaximumLengthSeconds = 86400.0;

    juce::File input;
    std::string output;   // the bytes of the path, as the system takes them
    std::optional<juce::File> stateFile;
    std::vector<ParameterOverride> overrides;   // in the order given; a later one wins
    int sampleRate = 48000;
    int blockSize = 512;
    int numChannels = 2;
    double tailSeconds = 2.0;
    double maximumLengthSeconds = defaultMaximumLengthSeconds;
    std::optional<juce::int64> seed;
    bool replaceWriteProtected = false;
    bool quiet = false;
    bool showHelp = false;      // set alone: nothing else is read once --help is seen
    bool showVersion = false;   // the same for --version

    /** Reads the arguments (without the program name), each as the bytes it was given.
        Relative paths are taken from `workingDirectory`; a path is never changed as text (".."
        and links are the system's to resolve, "~" is a plain character). An input whose name is
        not UTF-8 text is refused, as the framework's files cannot name it; the output may have
        any name. --set accepts the IDs of the parameter table. */
    static Expected<RenderOptions> parse (const std::vector<std::string>& arguments, const juce::File& workingDirectory);
    static Expected<RenderOptions> parse (const juce::StringArray& arguments, const juce::File& workingDirectory);

    /** "velmora-render" and its version, for --version. */
    static juce::String version();

    /** The text of --help: every option and every exit code. */
    static juce::String usage();
};
