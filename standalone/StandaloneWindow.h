#pragma once

#include "standalone/StandaloneFramework.h"

/**
    The framework's main window, with the state files of its Options menu read and written the
    way preset files are: a bounded read whose content the processor judges (a refused state
    changes nothing), and a write through a temporary file that replaces the old file only once
    the new one is complete, with the framework's alert when it fails. The framework's own menu
    reads a file of any size whole and empties the old file when a save fails. The menu, its
    texts and its dialogs are the framework's.
*/
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

private:
    void buttonClicked (juce::Button*) override;
    static void menuCallback (int choice, StandaloneWindow* window);
    void handleChoice (int choice);
    void chooseStateFile (const juce::String& title, int modeFlags, std::function<void (const juce::File&)> onChosen);
    void askUserToSaveState();
    void askUserToLoadState();
};
