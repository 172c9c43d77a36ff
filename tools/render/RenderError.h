#pragma once

#include <juce_core/juce_core.h>

/** The exit codes of velmora-render: one for each kind of failure, so that scripts can tell them apart. */
enum class ExitCode
{
    success          = 0,
    internalError    = 1,
    usage            = 2,
    midiUnreadable   = 3,
    midiCorrupt      = 4,
    badState         = 5,
    unknownParameter = 6,
    badNumber        = 7,
    unwritableOutput = 8,
    interrupted      = 130   // the shell's code for a run stopped by Ctrl-C
};

/** A failure to report: its exit code and the one line that explains it. */
struct RenderError
{
    ExitCode code = ExitCode::internalError;
    juce::String message;
};
