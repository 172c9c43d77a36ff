/*
 * Starts child processes with fork and exec, watches them by polling, and ends them when their
 * owner goes away. The constructor resolves the program and builds arguments and environment
 * before the fork, then the child rewires its descriptors and replaces itself. Everything
 * afterwards goes through poll(), which reaps the child once and stores its status for all later
 * calls. runTool wraps this for short commands whose output is wanted as text.
 */
#include "tests/e2e/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    constexpr int pollIntervalMs = 20;

    // A normal exit gives its exit code, a fatal signal gives the signal's number, and anything
    // else gives -1.
    ExitStatus statusFromWait (int waitStatus)
    {
        if (WIFEXITED (waitStatus))
            return { true, WEXITSTATUS (waitStatus) };

        return { false, WIFSIGNALED (waitStatus) ? WTERMSIG (waitStatus) : -1 };
    }

    /** NUL-terminated strings and the pointer array that exec wants, built before the fork so
        that the child only makes async-signal-safe calls. */
    struct StringVector
    {
        std::vector<std::string> strings;
        std::vector<char*> pointers;

        // The pointers refer into the strings, so they hold only while the strings are neither
        // changed nor moved. The closing null pointer is how execve finds the end of the list.
        char** get()
        {
            pointers.clear();

            for (auto& s : strings)
                pointers.push_back (s.data());

            pointers.push_back (nullptr);
            return pointers.data();
        }
    };
}

juce::String ExitStatus::describe() const
{
    if (exited)
        return "exit code " + juce::String (code);

    return "killed by signal " + juce::String (code) + " (" + juce::String (strsignal (code)) + ")";
}

// An absolute path is returned unchecked. A name not found in PATH yields a path meant not to
// exist, so callers test the result with existsAsFile().
juce::File findProgram (const juce::String& name)
{
    if (juce::File::isAbsolutePath (name))
        return juce::File (name);

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (folder.isEmpty())
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return juce::File ("/nonexistent/" + name);
}

SpawnedProcess::SpawnedProcess (const Options& options)
    : outputFile (options.outputFile)
{
    if (options.arguments.isEmpty())
    {
        error = "no program given";
        return;
    }

    const auto program = findProgram (options.arguments[0]);

    if (! program.existsAsFile())
    {
        error = "program not found: " + options.arguments[0];
        return;
    }

    StringVector argv;
    // The resolved path, because execve does not search PATH itself.
    argv.strings.push_back (program.getFullPathName().toStdString());

    for (int i = 1; i < options.arguments.size(); ++i)
        argv.strings.push_back (options.arguments[i].toStdString());

    StringVector envp;

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const juce::String entry (*variable);

        // Inherited variables that the options override are dropped here and appended below, so
        // the child does not receive two entries for one name.
        if (! options.environment.getAllKeys().contains (entry.upToFirstOccurrenceOf ("=", false, false)))
            envp.strings.push_back (*variable);
    }

    for (const auto& key : options.environment.getAllKeys())
        envp.strings.push_back ((key + "=" + options.environment[key]).toStdString());

    const auto outputPath = outputFile.getFullPathName().toStdString();
    const auto parent = getpid();
    auto** args = argv.get();
    auto** env = envp.get();

    pid = fork();

    if (pid == 0)
    {
        // Only async-signal-safe calls from here to exec.
        prctl (PR_SET_PDEATHSIG, SIGKILL);

        // If the parent died before prctl took effect, no death signal would ever arrive; the
        // changed parent id reveals that case.
        if (getppid() != parent)
            _exit (127);

        const auto devNull = open ("/dev/null", O_RDONLY);
        const auto output = open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // The fork has already succeeded, so the parent learns of a failure in the child as exit
        // code 127, not through the error text. _exit avoids running the test process's exit
        // handlers or flushing its copied buffers.
        if (devNull < 0 || output < 0)
            _exit (127);

        // This comes before the handling of descriptor 3, since one of the two files just opened
        // may itself have received number 3 and be replaced there. Standard output and error share
        // one file offset, so their text interleaves instead of overwriting.
        dup2 (devNull, 0);
        dup2 (output, 1);
        dup2 (output, 2);

        // dup2 onto itself would keep the close-on-exec flag, so that case clears it instead.
        if (options.descriptor3 == 3)
            fcntl (3, F_SETFD, 0);
        else if (options.descriptor3 >= 0)
            dup2 (options.descriptor3, 3);

        // Nothing else of the test process leaks into the child.
        close_range (4, ~0u, 0);

        // An inherited ignored SIGINT would survive exec; the application must see the default.
        signal (SIGINT, SIG_DFL);

        // Past the limit a write fails; the signal that would end the process instead is
        // ignored, and stays ignored across exec.
        if (options.fileSizeLimit >= 0)
        {
            // Setting the hard limit too keeps an unprivileged child from raising the soft one
            // again.
            const rlimit limit { (rlim_t) options.fileSizeLimit, (rlim_t) options.fileSizeLimit };
            setrlimit (RLIMIT_FSIZE, &limit);
            signal (SIGXFSZ, SIG_IGN);
        }

        execve (args[0], args, env);
        _exit (127);
    }

    if (pid < 0)
        error = "fork failed: " + juce::String (strerror (errno));
}

SpawnedProcess::~SpawnedProcess()
{
    if (! isStarted() || ! isRunning())
        return;

    // A polite request first, with up to five seconds to finish, then SIGKILL. The second wait
    // reaps the child so that no zombie remains.
    sendSignal (SIGTERM);

    if (! waitForExit (5000))
    {
        sendSignal (SIGKILL);
        waitForExit (5000);
    }
}

bool SpawnedProcess::poll()
{
    // After the child is reaped its pid may be given to another process, so a stored status ends
    // all further waiting on it.
    if (status || pid <= 0)
        return status.has_value();

    int waitStatus = 0;

    // While the child runs waitpid returns 0, and on an error -1; both leave the status empty.
    if (waitpid (pid, &waitStatus, WNOHANG) == pid)
        status = statusFromWait (waitStatus);

    return status.has_value();
}

bool SpawnedProcess::isRunning()
{
    return isStarted() && ! poll();
}

void SpawnedProcess::sendSignal (int signalNumber)
{
    // isRunning() polls first. A child that has exited but is not yet reaped still holds its pid,
    // so the signal cannot reach an unrelated process.
    if (isRunning())
        kill (pid, signalNumber);
}

std::optional<ExitStatus> SpawnedProcess::waitForExit (int timeoutMs)
{
    if (! isStarted())
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Polling comes before the deadline check, so even a timeout of 0 looks once, and an exit
    // during the last sleep is still noticed.
    while (! poll())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return {};

        juce::Thread::sleep (pollIntervalMs);
    }

    return status;
}

ToolResult runTool (const juce::StringArray& arguments, const juce::StringPairArray& environment, const juce::File& scratchFile, int timeoutMs)
{
    ToolResult result;

    {
        // The inner scope ends the process before its output is read: on a timeout the destructor
        // stops the tool, and what it wrote until then is still returned.
        SpawnedProcess process ({ arguments, environment, scratchFile });

        if (! process.isStarted())
        {
            result.output = process.getError();
            return result;
        }

        if (const auto status = process.waitForExit (timeoutMs))
        {
            // Finished means only that the tool ended in time; a failing exit code or a signal is
            // left in the status.
            result.finished = true;
            result.status = *status;
        }
    }

    result.output = scratchFile.loadFileAsString();

    if (! result.finished)
        result.output = "timed out after " + juce::String (timeoutMs) + " ms: " + arguments.joinIntoString (" ") + "\n" + result.output;

    scratchFile.deleteFile();
    return result;
}
