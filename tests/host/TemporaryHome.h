#pragma once

#include "tests/support/ScratchFolder.h"

#include <juce_core/juce_core.h>

/**
    A home folder for the test run with the built LV2 bundle installed in its ~/.lv2, the only
    user folder where the framework's LV2 hosting looks. HOME points there while it lives, so it
    must exist before the LV2 format is first created. Deleted with everything in it at the end.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    const ScratchFolder scratch { "velmora-host-home-" };
    const juce::File folder { scratch.getFolder() };
    juce::String previousHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
