#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

class ComputerKeyboardInput;

/**
    What the standalone application adds to the framework's main window: the application icon,
    for the window list and the task bar (not drawn in the title bar, which stays as it is), and
    playing notes from the computer keyboard into whichever processor the window holds at the
    time (the Options menu's reset replaces it). Made after the window, deleted before it.
*/
class StandaloneWindowSetup
{
public:
    using CurrentProcessor = std::function<juce::AudioProcessor*()>;

    StandaloneWindowSetup (juce::Component& mainWindow, CurrentProcessor currentProcessor);
    ~StandaloneWindowSetup();

private:
    std::unique_ptr<ComputerKeyboardInput> keyboard;

    JUCE_DECLARE_NON_COPYABLE (StandaloneWindowSetup)
};
