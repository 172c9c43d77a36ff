// The framework's standalone application, with these additions:
// - the processor's state is stored at every kind of quit. The framework stores it when the close
//   button is pressed or the system asks the application to quit, but a Ctrl-C in a terminal
//   (SIGINT) quits directly, and the changes of that run would be lost;
// - the system's other requests to end a session reach that quit too (ShutdownRequests_*.cpp):
//   SIGTERM and SIGHUP on Linux (a logout, `kill`, a closed terminal), WM_CLOSE on Windows;
// - the settings file is ours (SettingsGuard): the framework's window gets values that passed our
//   door and never opens the file; one that cannot be read safely is set aside, a stored state
//   the processor refuses is set aside, a second Velmora on the same settings does not overwrite
//   the first one's, and they are written like every other file, with a failure told (a write
//   past the file-size limit too, FileSizeLimit_*.cpp);
// - the Options menu reads and writes state files safely (StandaloneWindow);
// - the main window gets the application icon and plays notes from the computer keyboard
//   (StandaloneWindowSetup).

#include "standalone/FileSizeLimit.h"
#include "standalone/SettingsGuard.h"
#include "standalone/ShutdownRequests.h"
#include "standalone/StandaloneWindowSetup.h"
#include "standalone/StandaloneWindow.h"   // last: it brings in the framework's application and window

namespace
{
    class VelmoraStandaloneApp : public juce::StandaloneFilterApp
    {
    public:
        juce::StandaloneFilterWindow* createWindow() override
        {
            // The framework's window, as the framework's application makes it.
            return new StandaloneWindow (getApplicationName(),
                                         juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                         &settingsGuard->getValues(), false);
        }

        void initialise (const juce::String& commandLine) override
        {
            makeFileSizeLimitAWriteError();
            settingsGuard = std::make_unique<SettingsGuard> (appProperties.getStorageParameters().getDefaultFile());

            juce::StandaloneFilterApp::initialise (commandLine);
            routeShutdownRequestsToQuit();

            windowSetup = std::make_unique<StandaloneWindowSetup> (*mainWindow,
                                                                   [this]() -> juce::AudioProcessor*
                                                                   {
                                                                       auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
                                                                       return holder != nullptr ? holder->processor.get() : nullptr;
                                                                   });

            // Once the notice is gone the window is drawn again whole: without a compositor the area
            // it covered could otherwise keep its picture until something else moves there.
            if (const auto notice = settingsGuard->getNotice(); notice.isNotEmpty())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Settings in use", notice, {}, mainWindow.get(),
                                                        juce::ModalCallbackFunction::create (
                                                            [this] (int)
                                                            {
                                                                if (mainWindow != nullptr)
                                                                    mainWindow->repaint();
                                                            }));
        }

        void shutdown() override
        {
            windowSetup.reset();

            if (mainWindow != nullptr)
                if (auto* holder = mainWindow->getPluginHolder())
                    holder->savePluginState();

            // The holder stores the device setup as it goes; then the settings are complete. The
            // framework's own settings file was never opened, so its shutdown writes nothing.
            mainWindow = nullptr;
            settingsGuard->storeAtQuit();
            juce::StandaloneFilterApp::shutdown();
        }

    private:
        std::unique_ptr<SettingsGuard> settingsGuard;
        std::unique_ptr<StandaloneWindowSetup> windowSetup;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelmoraStandaloneApp();
}
