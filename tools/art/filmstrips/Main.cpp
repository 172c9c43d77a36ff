// Draws the knob filmstrips and writes them as PNG files.
// Usage: velmora_filmstrips <output-folder> [--preview <sheet.png>]

#include "tools/art/PngFile.h"
#include "tools/art/filmstrips/Filmstrip.h"

#include <juce_events/juce_events.h>

#include <iostream>

static int fail (const juce::String& message)
{
    std::cerr << "velmora_filmstrips: " << message << std::endl;
    return 1;
}

int main (int argc, char* argv[])
{
    // Declared first so that it is destroyed last: JUCE stays up until the skins and images below
    // are gone.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String previewPath;
    const auto previewIndex = args.indexOf ("--preview");

    if (previewIndex >= 0)
    {
        if (previewIndex + 1 >= args.size())
            return fail ("--preview needs a file name");

        previewPath = args[previewIndex + 1];
        // Option and value go out together, so "out --preview a.png" and "--preview a.png out"
        // both leave just "out".
        args.removeRange (previewIndex, 2);
    }

    // The dash test keeps a mistyped option from becoming a folder name; a second --preview leaves
    // too many arguments and ends here too.
    if (args.size() != 1 || args[0].startsWith ("-"))
        return fail ("usage: velmora_filmstrips <output-folder> [--preview <sheet.png>]");

    // A relative name is resolved against the working directory, while an absolute one replaces
    // it.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto created = folder.createDirectory();

    if (created.failed())
        return fail ("cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    const auto skins = filmstrips::makeAllSkins();
    // Filled in the order of skins, so strips[i] belongs to skins[i] when both go to the contact
    // sheet.
    std::vector<juce::Image> strips;

    for (auto& skin : skins)
    {
        strips.push_back (filmstrips::renderStrip (*skin));
        const auto file = folder.getChildFile (skin->fileName());
        const auto problem = art::writePng (strips.back(), file);

        // The first failure ends the run with exit code 1; strips written before it stay on disk.
        if (problem.isNotEmpty())
            return fail (problem);

        std::cout << file.getFullPathName() << " (" << file.getSize() << " bytes)" << std::endl;
    }

    if (previewPath.isNotEmpty())
    {
        const auto previewFile = juce::File::getCurrentWorkingDirectory().getChildFile (previewPath);
        const auto problem = art::writePng (filmstrips::makeContactSheet (skins, strips).convertedToFormat (juce::Image::ARGB), previewFile);

        if (problem.isNotEmpty())
            return fail (problem);
    }

    return 0;
}
