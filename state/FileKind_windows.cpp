#include "state/FileKind.h"

juce::String FileKind::describeNonRegular (const juce::File& file)
{
    // Devices, pipes and sockets have no place among the files of a folder there.
    return file.isDirectory() ? "a folder" : juce::String();
}

juce::String FileKind::describeNonRegular (const std::string& path)
{
    return describeNonRegular (juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size())));
}
