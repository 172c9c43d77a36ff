#include "tests/host/HostEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test run gets what the hosts need from the machine (see HostEnvironment) before the framework
// starts, and one framework initialiser (message manager, desktop) for all tests. Listing the
// tests needs neither.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    HostEnvironment environment;
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
