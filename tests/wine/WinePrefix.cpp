#include "tests/wine/WinePrefix.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int setupTimeoutMs = 180000;

    std::unique_ptr<WinePrefix>& instance()
    {
        static std::unique_ptr<WinePrefix> prefix;
        return prefix;
    }

    /** Deletes the prefix once every test has run. */
    struct PrefixCleanUp : public ::testing::Environment
    {
        void TearDown() override { instance().reset(); }
    };

    [[maybe_unused]] auto* const cleanUp = ::testing::AddGlobalTestEnvironment (new PrefixCleanUp());
}

WinePrefix& WinePrefix::get()
{
    if (instance() == nullptr)
        instance().reset (new WinePrefix());

    return *instance();
}

WinePrefix::WinePrefix()
{
    folder = workFolder.getChildFile ("prefix");
    const auto scratch = workFolder.getChildFile ("setup.log");

    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return;
    }

    display = std::make_unique<VirtualDisplay> (workFolder);

    if (! display->isReady())
    {
        error = display->getError();
        return;
    }

    // Wine makes the prefix on its first run; its server then stays up for the whole test run, so
    // that the programs started later neither wait for one nor leave one behind holding their output.
    const auto server = runTool ({ "wineserver", "-p" }, environment(), scratch, setupTimeoutMs);
    const auto session = runTool ({ "wine", "cmd", "/c", "exit" }, environment(), scratch, setupTimeoutMs);

    if (! server.succeeded() || ! session.finished || ! userApplicationData().isDirectory())
        error = "could not make a Wine prefix in " + folder.getFullPathName() + ": " + server.output + session.output;
}

WinePrefix::~WinePrefix()
{
    runTool ({ "wineserver", "-k" }, environment(), workFolder.getChildFile ("stop.log"), 30000);
    display.reset();
}

juce::StringPairArray WinePrefix::environment() const
{
    juce::StringPairArray variables;
    variables.set ("WINEPREFIX", folder.getFullPathName());
    variables.set ("WINEDEBUG", "-all");
    variables.set ("WINEDLLOVERRIDES", "mscoree,mshtml=");   // no .NET or Gecko installer prompts

    if (display != nullptr)
        variables.set ("DISPLAY", display->getName());

    return variables;
}

ToolResult WinePrefix::run (const juce::String& program, const juce::StringArray& arguments, int timeoutMs)
{
    juce::StringArray command { "wine", program };
    command.addArray (arguments);
    return runTool (command, environment(), workFolder.getChildFile ("tool.log"), timeoutMs);
}

std::unique_ptr<SpawnedProcess> WinePrefix::start (const juce::String& program, const juce::StringArray& arguments, const juce::File& outputFile)
{
    SpawnedProcess::Options options;
    options.arguments = { "wine", program };
    options.arguments.addArray (arguments);
    options.environment = environment();
    options.outputFile = outputFile;
    return std::make_unique<SpawnedProcess> (options);
}

juce::String WinePrefix::windowsPath (const juce::File& file)
{
    return "Z:" + file.getFullPathName().replaceCharacter ('/', '\\');
}

juce::File WinePrefix::userApplicationData() const
{
    // Wine names the prefix's one user after the Linux user that made it; "Public" is everyone's.
    for (const auto& user : folder.getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
        if (user.getFileName() != "Public")
            return user.getChildFile ("AppData/Roaming");

    return folder.getChildFile ("drive_c/users/unknown/AppData/Roaming");
}

juce::File WinePrefix::publicDocuments() const
{
    return folder.getChildFile ("drive_c/users/Public/Documents");
}
