#include "standalone/StandaloneWindowSetup.h"
#include "standalone/KeyRepeat.h"
#include "standalone/ComputerKeyboard.h"
#include "engine/VelmoraAudioProcessor.h"

#include <VelmoraWindowIcon.h>

namespace
{
    // The icon theme's 256-pixel picture: window lists scale it down as they need.
    juce::Image windowIcon()
    {
        return juce::ImageCache::getFromMemory (VelmoraWindowIcon::velmora256_png, VelmoraWindowIcon::velmora256_pngSize);
    }
}

StandaloneWindowSetup::StandaloneWindowSetup (juce::Component& mainWindow, CurrentProcessor currentProcessor)
{
    if (auto* peer = mainWindow.getPeer())
        peer->setIcon (windowIcon());

    // The framework's window takes the keyboard focus itself, and Tab cannot leave a window that
    // holds it; without it the focus goes to its first control, from where Tab reaches the knobs.
    mainWindow.setWantsKeyboardFocus (false);

    makeKeyRepeatsDetectable();
    keyboard = std::make_unique<ComputerKeyboardInput> (mainWindow,
                                                        [currentProcessor]() -> QueuedNoteInput*
                                                        {
                                                            auto* processor = dynamic_cast<VelmoraAudioProcessor*> (currentProcessor());
                                                            return processor != nullptr ? &processor->getQueuedNotes() : nullptr;
                                                        });
}

StandaloneWindowSetup::~StandaloneWindowSetup() = default;
