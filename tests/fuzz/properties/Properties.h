#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
    The properties that the fuzzing harnesses check at each of the program's doors, one function
    per door. Each takes the bytes of one input as the door's real user hands them over (a state
    blob, a component state, an LV2 saved state, a MIDI file, a settings file, an argument vector),
    passes them through the same code a real input goes through, and answers what it broke: an
    empty string when every property held, otherwise one line naming the broken property.

    A crash, a sanitizer report, a hang or memory growth is not a property: the harness's run
    (libFuzzer's -timeout and -rss_limit_mb, the sanitizers) catches those. The same functions
    serve the libFuzzer harnesses (tests/fuzz/harness) and the unit tests' replay of the corpora
    (tests/fuzz/ReplayTests.cpp). The framework must be initialised (a message manager exists).
*/
namespace FuzzProperties
{
    /** A state blob into the processor's one state door (VelmoraAudioProcessor::restoreState):
        read, apply, write back, read again. */
    std::string stateDoor (const std::uint8_t* data, size_t size);

    /** A VST3 component state as a host hands it to the plug-in's setState: the guard's framing
        check, the processor's door, and what the framework's wrapper then does with the bytes. */
    std::string vst3ComponentState (const std::uint8_t* data, size_t size);

    /** An LV2 host's saved state (a state text, a program key, their types) restored through the
        plug-in's own LV2 entry point (plugin/Lv2EntryPoint.cpp) in this process, then saved and
        restored again. Only where the LV2 plug-in is built (Linux), in its harness. */
    std::string lv2State (const std::uint8_t* data, size_t size);

    /** A standard MIDI file into the renderer's reader and schedule. */
    std::string midiSchedule (const std::uint8_t* data, size_t size);

    /** A settings file into the standalone's settings door (SettingsGuard), then stored at quit
        and read again. */
    std::string settingsDoor (const std::uint8_t* data, size_t size);

    /** An argument vector (the arguments separated by zero bytes) into velmora-render, in-process
        (RenderOptions::parse, then RenderTool::run when every path stays in a scratch folder). */
    std::string renderArguments (const std::uint8_t* data, size_t size);
}
