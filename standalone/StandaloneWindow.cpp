/*
 * Replaces the saving and loading of state in the framework's Options menu and leaves its other
 * items to the framework. A click shows the menu, whose answer comes back later through a static
 * callback to the window. Saving and loading share one route through an asynchronous file chooser,
 * which hands over a file only if the window still exists.
 */
#include "standalone/StandaloneWindow.h"
#include "editor/PresetFiles.h"
#include "engine/VelmoraAudioProcessor.h"
#include "state/StateFile.h"
#include "state/StateFileLoading.h"

namespace
{
    // The numbers are shared with the framework's handleMenuResult, which gets 1 and 4 from here.
    // They start at 1 because 0 is the answer of a menu dismissed without a choice.
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };
}

void StandaloneWindow::buttonClicked (juce::Button*)
{
    // The framework's menu, item for item.
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    menu.showMenuAsync (juce::PopupMenu::Options(), juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

void StandaloneWindow::menuCallback (int choice, StandaloneWindow* window)
{
    // Null when the window was deleted while the menu was open.
    if (window != nullptr)
        window->handleChoice (choice);
}

void StandaloneWindow::handleChoice (int choice)
{
    if (choice == saveState)
        askUserToSaveState();
    else if (choice == loadState)
        askUserToLoadState();
    else if (choice != 0)
        handleMenuResult (choice);
}

// Returns at once; `onChosen` runs later on the message thread, and not at all when the user
// cancels or the window goes first.
void StandaloneWindow::chooseStateFile (const juce::String& title, int modeFlags, std::function<void (const juce::File&)> onChosen)
{
    auto& holder = *pluginHolder;
    // Kept in the holder because the chooser must outlive this call while its dialog is open.
    holder.stateFileChooser = std::make_unique<juce::FileChooser> (title, holder.getLastFile(), juce::String());

    holder.stateFileChooser->launchAsync (
        modeFlags | juce::FileBrowserComponent::canSelectFiles,
        [window = Component::SafePointer<StandaloneWindow> (this), onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
        {
            const auto file = chooser.getResult();

            if (file == juce::File() || window == nullptr)
                return;

            window->pluginHolder->setLastFile (chooser);

            // Once the chooser and its overwrite question are gone: an
            // alert shown from inside their callback kept them drawn.
            juce::MessageManager::callAsync (
                [window, file, onChosen]
                {
                    // Asked again, as the window may have gone between the two callbacks. The
                    // actions hold a reference to its plugin holder, so they must not run without
                    // it.
                    if (window == nullptr)
                        return;

                    // `file` is a copy, so it outlives the chooser deleted here.
                    window->pluginHolder->stateFileChooser.reset();
                    window->repaint();
                    onChosen (file);
                });
        });
}

void StandaloneWindow::askUserToSaveState()
{
    chooseStateFile (TRANS ("Save current state"), juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                     [&holder = *pluginHolder] (const juce::File& file)
                     {
                         juce::MemoryBlock blob;
                         // The state is taken once the file is chosen, so changes made while the
                         // dialog was open are included.
                         holder.processor->getStateInformation (blob);

                         if (juce::String whyNot; ! StateFile::write (file, blob, whyNot))
                             PresetFiles::showSaveFailure (file, juce::Result::fail (whyNot));
                     });
}

void StandaloneWindow::askUserToLoadState()
{
    chooseStateFile (TRANS ("Load a saved state"), juce::FileBrowserComponent::openMode,
                     [&holder = *pluginHolder] (const juce::File& file)
                     {
                         // As in the framework, a file that cannot be read is told; one that holds no state the
                         // processor takes changes nothing, as a preset file does.
                         auto* synth = dynamic_cast<VelmoraAudioProcessor*> (holder.processor.get());

                         // Also covers a holder without a processor: the cast of null gives null.
                         if (synth == nullptr)
                             return;

                         const auto outcome = StateFileLoading::load (*synth, file);

                         // Only an unreadable file raises an alert here; every other outcome ends
                         // without one.
                         if (outcome.kind == StateFileLoading::Outcome::Kind::unreadable)
                             juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                                                                     TRANS ("Couldn't read from the specified file!") + "\n" + PresetFiles::pathForAlert (file)
                                                                         + ":\n" + outcome.reason);
                     });
}
