// The framework's standalone application, with one addition: the processor's state is stored at
// every kind of quit. The framework stores it when the close button is pressed or the system asks
// the application to quit, but a Ctrl-C in a terminal (SIGINT) quits directly, and the changes of
// that run would be lost; and some of the system's requests to end would not reach the quit at all
// (see ShutdownRequests_*.cpp).

#include "ShutdownRequests.h"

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
        }

        void shutdown() override
        {
            if (mainWindow != nullptr)
                if (auto* holder = mainWindow->getPluginHolder())
                    holder->savePluginState();

            juce::StandaloneFilterApp::shutdown();
        }
    };
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelmoraStandaloneApp();
}
