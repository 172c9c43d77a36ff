// Draws the application icon and writes it as PNG pictures and an SVG file.
// Usage: velmora_icon <output-folder>

#include "tools/art/PngFile.h"
#include "tools/art/icon/AppIcon.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Returns the exit code as well as printing, so that main can report and leave in one statement.
static int fail (const juce::String& message)
{
    std::cerr << "velmora_icon: " << message << std::endl;
    return 1;
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;

    // A leading dash is refused so that a mistyped option does not become a folder name.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
        return fail ("usage: velmora_icon <output-folder>");

    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto created = folder.createDirectory();

    if (created.failed())
        return fail ("cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    for (const auto size : appicon::pngSizes())
    {
        const auto file = folder.getChildFile (appicon::pngFileName (size));
        // An empty text means success. The first problem ends the run, and pictures written before
        // it stay in the folder.
        const auto problem = art::writePng (appicon::render (size), file);

        if (problem.isNotEmpty())
            return fail (problem);

        std::cout << file.getFullPathName() << " (" << file.getSize() << " bytes)" << std::endl;
    }

    const auto svg = folder.getChildFile (appicon::svgFileName());

    // The two false flags select UTF-8 without a byte order mark.
    if (! svg.replaceWithText (appicon::toSvg(), false, false, "\n"))
        return fail ("cannot write " + svg.getFullPathName());

    std::cout << svg.getFullPathName() << " (" << svg.getSize() << " bytes)" << std::endl;
    return 0;
}
