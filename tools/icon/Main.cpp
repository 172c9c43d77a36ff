// Draws the application icon and writes it as PNG pictures and an SVG file.
// Usage: velmora_icon <output-folder>

#include "AppIcon.h"

#include <juce_events/juce_events.h>

#include <iostream>

static int fail (const juce::String& message)
{
    std::cerr << "velmora_icon: " << message << std::endl;
    return 1;
}

// Returns an empty string on success, otherwise the message that main prints before exiting with
// 1.
static juce::String writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file starts at its end, so old bytes would stay in front
    // of the new picture.
    file.deleteFile();

    {
        // The inner scope closes the stream, flushing its buffer before the file is read back.
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return "cannot write " + file.getFullPathName();
    }

    // Read back, so that a picture the framework cannot load is never committed.
    const auto loaded = juce::ImageFileFormat::loadFrom (file);

    // A picture that fails to load is a null image of width 0, so this check catches it too.
    if (loaded.getWidth() != image.getWidth() || loaded.getHeight() != image.getHeight())
        return file.getFullPathName() + " does not read back as a " + juce::String (image.getWidth()) + " pixel picture";

    return {};
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI framework;

    // A leading dash, as in --help, prints the usage instead of creating a folder of that name.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
        return fail ("usage: velmora_icon <output-folder>");

    // A relative path is resolved against the working directory; an absolute one is taken as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto created = folder.createDirectory();

    if (created.failed())
        return fail ("cannot create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    for (const auto size : appicon::pngSizes())
    {
        const auto file = folder.getChildFile (appicon::pngFileName (size));
        const auto problem = writePng (appicon::render (size), file);

        if (problem.isNotEmpty())
            return fail (problem);

        std::cout << file.getFullPathName() << " (" << file.getSize() << " bytes)" << std::endl;
    }

    const auto svg = folder.getChildFile (appicon::svgFileName());

    // Plain UTF-8 without a byte order mark, with the same line endings on every platform.
    if (! svg.replaceWithText (appicon::toSvg(), false, false, "\n"))
        return fail ("cannot write " + svg.getFullPathName());

    std::cout << svg.getFullPathName() << " (" << svg.getSize() << " bytes)" << std::endl;
    return 0;
}
