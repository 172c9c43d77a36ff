// The framework's standalone application, with four additions:
// - the processor's state is stored at every kind of quit. The framework stores it when the close
//   button is pressed or the system asks the application to quit, but a Ctrl-C in a terminal
//   (SIGINT) quits directly, and the changes of that run would be lost;
// - the system's other requests to end a session reach that quit too (ShutdownRequests_*.cpp):
//   SIGTERM and SIGHUP on Linux (a logout, `kill`, a closed terminal), WM_CLOSE on Windows;
// - a stored state that cannot be decoded safely is dropped before the framework reads it, so
//   that any content of the settings file lets the application start (the framework's decoder
//   allocates whatever size the stored text names, and a negative one aborts the program);
// - the main window gets the application icon and plays notes from the computer keyboard
//   (StandaloneWindowSetup).

#include "ShutdownRequests.h"
#include "StandaloneWindowSetup.h"   // before the framework's files, which define "Component" as a macro

#include <juce_core/system/juce_TargetPlatform.h>

// Compile the framework's own application class here, where it can be extended.
#undef JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
#define JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP 0
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterApp.cpp>

#include "../engine/StateFile.h"

namespace
{
    class VelmoraStandaloneApp : public juce::StandaloneFilterApp
    {
    public:
        void initialise (const juce::String& commandLine) override
        {
            // On Linux the framework opens the same file a second time as the fallback for the
            // user's settings, so an unusable value is replaced by an empty one rather than
            // removed (which would let the fallback's copy of it through).
            if (auto* settings = appProperties.getUserSettings())
            {
                const auto stored = settings->getValue ("filterState");

                if (stored.isNotEmpty() && ! StateFile::fromSettingsText (stored))
                    settings->setValue ("filterState", juce::String());
            }

            juce::StandaloneFilterApp::initialise (commandLine);
            routeShutdownRequestsToQuit();

            windowSetup = std::make_unique<StandaloneWindowSetup> (*mainWindow, [this]() -> juce::AudioProcessor*
            {
                auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
                return holder != nullptr ? holder->processor.get() : nullptr;
            });
        }

        void shutdown() override
        {
            windowSetup.reset();

            if (mainWindow != nullptr)
                if (auto* holder = mainWindow->getPluginHolder())
                    holder->savePluginState();

            juce::StandaloneFilterApp::shutdown();
        }

    private:
        std::unique_ptr<StandaloneWindowSetup> windowSetup;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelmoraStandaloneApp();
}
