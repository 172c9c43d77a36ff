#pragma once

#include "tests/e2e/SpawnedProcess.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/support/ScratchFolder.h"

#include <juce_core/juce_core.h>
#include <memory>

/**
    A fresh Wine prefix for one test run, made when first asked for and deleted at the end, with
    the private virtual X display that its programs show their windows on, and the way to run the
    Windows build's programs in it: the same environment for every program, paths in the form
    Windows programs take, and the prefix's user folders.

    Wine starts a session (its desktop process among others) with the first program and keeps it
    for the prefix's life; windows can only appear on the display that session started with, so
    the prefix and the display go together.
*/
class WinePrefix
{
public:
    /** The run's prefix; made on the first call (a failure there shows in isReady()) and deleted,
        with its Wine server stopped, when the test run ends. */
    static WinePrefix& get();

    bool isReady() const noexcept { return error.isEmpty(); }
    const juce::String& getError() const { return error; }
    const juce::File& getFolder() const { return folder; }
    VirtualDisplay& getDisplay() { return *display; }

    /** The variables that a program run in this prefix needs. */
    juce::StringPairArray environment() const;

    /** Runs a Windows program (a Linux path, or a Windows path inside the prefix) to its end. */
    ToolResult run (const juce::String& program, const juce::StringArray& arguments, int timeoutMs);

    /** Starts a Windows program and leaves it running. */
    std::unique_ptr<SpawnedProcess> start (const juce::String& program, const juce::StringArray& arguments, const juce::File& outputFile);

    /** A Linux path as the Windows programs see it (the prefix maps drive Z: to /). */
    static juce::String windowsPath (const juce::File& file);

    /** The current user's application-data folder (AppData\Roaming) and the all-users documents folder. */
    juce::File userApplicationData() const;
    juce::File publicDocuments() const;

    ~WinePrefix();

private:
    WinePrefix();

    const ScratchFolder scratch { "velmora-wine-" };
    const juce::File workFolder { scratch.getFolder() };
    juce::File folder;
    std::unique_ptr<VirtualDisplay> display;
    juce::String error;
};
