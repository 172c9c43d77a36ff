#include "TemporaryHome.h"
#include "XServerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test run gets a home folder with the LV2 bundle installed and an X server with the atoms of a
// window manager before the framework starts, and one framework initialiser (message manager,
// desktop) for all tests. Listing the tests needs none of them.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    TemporaryHome home;
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
