#include "state/PresetFolders.h"

namespace PresetFolders
{
    juce::File factorySounds()
    {
        // In a plug-in the framework names the plug-in's own binary here, not the host's.
        return factorySoundsFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    }

    juce::File factorySoundsFor (const juce::File& binary)
    {
        // The installed layouts put the binary at most five folders below the prefix
        // (lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so); a build tree keeps it deeper.
        constexpr int deepestBinary = 8;
        auto folder = binary.getParentDirectory();

        for (int depth = 0; depth < deepestBinary; ++depth)
        {
            for (const auto* place : { "share/velmora/presets", "factory-sounds/presets" })
                if (const auto candidate = folder.getChildFile (place); candidate.isDirectory())
                    return candidate;

            if (folder.isRoot())
                break;

            folder = folder.getParentDirectory();
        }

        return {};
    }
}
