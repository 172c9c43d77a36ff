#include "state/PresetFolders.h"

juce::File PresetFolders::firstFolder()
{
    // The public documents folder, which every user can write to.
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
}
