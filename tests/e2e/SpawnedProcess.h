#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <sys/types.h>

/** How a child process ended: by exit() with a code, or by a signal. */
struct ExitStatus
{
    bool exited = false;
    int code = -1;   // the exit code, or the signal number when the process did not exit

    bool isCleanExit() const noexcept { return exited && code == 0; }
    juce::String describe() const;
};

/**
    A child process started with fork and exec: the inherited environment with some variables
    replaced, standard output and error in a file, and optionally one extra descriptor handed
    over as descriptor 3. The child is killed if the test process dies (parent-death signal), and
    the destructor ends it if it is still running, so no run leaves processes behind.
*/
class SpawnedProcess
{
public:
    struct Options
    {
        juce::StringArray arguments;         // the program (searched on PATH) and its arguments
        juce::StringPairArray environment;   // variables to set or replace
        juce::File outputFile;               // receives standard output and standard error
        int descriptor3 = -1;                // passed to the child as descriptor 3 when not -1
        juce::int64 fileSizeLimit = -1;      // when not -1, no file the child writes grows past
                                             // this many bytes (the write fails, as on a full disk)
    };

    /** Starts the process; check isStarted() (a missing program fails here, not in the child). */
    explicit SpawnedProcess (const Options& options);

    /** Sends SIGTERM, then SIGKILL if the process has not ended within a few seconds. */
    ~SpawnedProcess();

    bool isStarted() const noexcept { return pid > 0; }
    const juce::String& getError() const { return error; }
    pid_t getPid() const noexcept { return pid; }

    bool isRunning();
    void sendSignal (int signalNumber);

    /** Polls until the process ends; nothing when it is still running after the timeout. */
    std::optional<ExitStatus> waitForExit (int timeoutMs);

    /** What the process has written so far. */
    juce::String readOutput() const { return outputFile.loadFileAsString(); }

private:
    bool poll();

    pid_t pid = -1;
    std::optional<ExitStatus> status;
    juce::File outputFile;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProcess)
};

/** The executable of that name on PATH, or a non-existent file. */
juce::File findProgram (const juce::String& name);

/** What a short-lived tool run produced. */
struct ToolResult
{
    bool finished = false;   // false: it could not start or did not end within the timeout
    ExitStatus status;
    juce::String output;

    bool succeeded() const noexcept { return finished && status.isCleanExit(); }
};

/** Runs a tool to its end (killing it after the timeout), its output going through `scratchFile`. */
ToolResult runTool (const juce::StringArray& arguments, const juce::StringPairArray& environment, const juce::File& scratchFile, int timeoutMs);
