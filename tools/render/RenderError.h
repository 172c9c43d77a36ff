#pragma once

#include <juce_core/juce_core.h>
#include <array>

/** The exit codes of velmora-render: one for each kind of failure, so that scripts can tell them apart. */
enum class ExitCode
{
    success = 0,
    internalError = 1,
    usage = 2,
    midiUnreadable = 3,
    midiCorrupt = 4,
    badState = 5,
    unknownParameter = 6,
    badNumber = 7,
    unwritableOutput = 8,
    tooLong = 9,
    interrupted = 130   // the shell's code for a run stopped by Ctrl-C
};

/** What each exit code means, for --help. */
struct ExitCodeMeaning
{
    ExitCode code;
    const char* meaning;
};

inline constexpr std::array<ExitCodeMeaning, 11> exitCodeMeanings { {
    { ExitCode::success, "success" },
    { ExitCode::internalError, "internal error: a fault of the program itself, or too little memory" },
    { ExitCode::usage, "usage error: unknown or malformed option, missing --out or MIDI file" },
    { ExitCode::midiUnreadable, "the MIDI file is missing or cannot be read" },
    { ExitCode::midiCorrupt, "the MIDI file is corrupt, too large, or not a format 0 or 1 standard MIDI file" },
    { ExitCode::badState, "the state file cannot be read, or the synth does not accept it as a state" },
    { ExitCode::unknownParameter, "--set names an unknown parameter" },
    { ExitCode::badNumber, "a bad number: a --set value, --rate, --block, --tail, --max-length or --seed, or one out of range" },
    { ExitCode::unwritableOutput, "the output cannot be written, or --out is not a regular file, is an input, or is write-protected" },
    { ExitCode::tooLong, "the render would be longer than --max-length" },
    { ExitCode::interrupted, "interrupted by a signal (Ctrl-C, a closed terminal, kill...)" },
} };

/** A failure to report: its exit code and the one line that explains it. */
struct RenderError
{
    ExitCode code = ExitCode::internalError;
    juce::String message;
};
