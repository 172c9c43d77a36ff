#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One framework initialiser (message manager, desktop) for the whole test run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
