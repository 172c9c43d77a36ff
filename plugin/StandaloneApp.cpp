// The framework's standalone application, with two additions. The processor's state is stored at
// every kind of quit: the framework stores it when the close button is pressed or the system asks
// the application to quit, but a Ctrl-C in a terminal (SIGINT) quits directly, and the changes of
// that run would be lost; and some of the system's requests to end would not reach the quit at all
// (see ShutdownRequests_*.cpp). And the main window gets the application icon and plays notes from
// the computer keyboard (StandaloneWindowSetup).

#include "ShutdownRequests.h"
#include "StandaloneWindowSetup.h"   // before the framework's files, which define "Component" as a macro

#include <juce_core/system/juce_TargetPlatform.h>

// Compile the framework's own application class here, where it can be extended.
#undef JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
#define JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP 0
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterApp.cpp>

namespace
{
    class VelmoraStandaloneApp : public juce::StandaloneFilterApp
    {
    public:
        void initialise (const juce::String& commandLine) override
        {
            routeShutdownRequestsToQuit();
            juce::StandaloneFilterApp::initialise (commandLine);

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
