// A settings file into the standalone's settings door (standalone/SettingsGuard): read at start as
// the application reads it, its values used as the framework's window uses them, stored at quit,
// and read again at the next start.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "state/MarkupScan.h"
#include "state/SettingsDocument.h"
#include "state/StateBlob.h"
#include "state/StateText.h"
#include "engine/VelmoraAudioProcessor.h"
#include "standalone/SettingsGuard.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace
{
    /** Standard error silenced while the guard tells what it does (a line for most inputs). */
    class QuietStandardError
    {
    public:
        QuietStandardError()
            : previous (std::cerr.rdbuf (nullptr))
        {
        }

        ~QuietStandardError()
        {
            std::cerr.clear();
            std::cerr.rdbuf (previous);
        }

    private:
        std::streambuf* previous;
    };

    std::filesystem::path pathOf (const juce::File& file)
    {
       #if JUCE_WINDOWS
        return std::filesystem::path (file.getFullPathName().toWideCharPointer());
       #else
        return std::filesystem::path (file.getFullPathName().toStdString());
       #endif
    }

    /** A folder of the run's own for the settings file, emptied before each input. */
    const juce::File& settingsFolder()
    {
        static const auto folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmora-fuzz-settings-", "", false);
            f.createDirectory();
            return f;
        }();

        static const struct Removal
        {
            ~Removal()
            {
                std::error_code error;
                std::filesystem::remove_all (pathOf (settingsFolder()), error);
            }
        } removal;

        return folder;
    }

    /** The names in the folder, by bytes (the framework's listing overflows the heap on a name
        that is not UTF-8, and one is put there on purpose). */
    std::vector<std::string> namesIn (const juce::File& folder)
    {
        std::vector<std::string> names;
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator (pathOf (folder), error))
            names.push_back (entry.path().filename().u8string());

        std::sort (names.begin(), names.end());
        return names;
    }

    /** What the framework's standalone window does with the values at start. */
    std::string useAsTheWindowDoes (juce::PropertySet& values)
    {
        // The audio setup is parsed as XML (AudioDeviceManager's saved state).
        if (const auto setup = values.getXmlValue ("audioSetup"))
            if (setup->getNumChildElements() > 1 << 20)
                return "the audio setup has an impossible number of elements";

        // The window's place, the input's mute, the last state file: plain values.
        values.getIntValue ("windowX");
        values.getIntValue ("windowY");
        values.getBoolValue ("shouldMuteInput");
        juce::File::createFileWithoutCheckingPath (values.getValue ("lastStateFile"));
        return {};
    }
}

namespace FuzzProperties
{
    std::string settingsDoor (const std::uint8_t* data, size_t size)
    {
        const auto& folder = settingsFolder();
        const auto file = folder.getChildFile ("Velmora.settings");

        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator (pathOf (folder), error))
            std::filesystem::remove_all (entry.path(), error);

       #if ! JUCE_WINDOWS
        // Other programs' files share the settings' folder (~/.config), whatever their names.
        std::ofstream (pathOf (folder) / std::string ("other-program-\xe9\xff"));
       #endif

        if (! file.replaceWithData (data, size))
            return "the settings file cannot be written for the test";

        const QuietStandardError quiet;
        juce::StringPairArray kept;

        {
            SettingsGuard guard (file);

            if (guard.isReadOnly())
                return "the settings lock is not taken in a folder of the test's own";

            auto& values = guard.getValues();
            kept = values.getAllProperties();

            // Only the program's keys, each as the door allows it; a stored state the processor takes.
            for (int i = 0; i < kept.size(); ++i)
                if (const auto problem = SettingsDocument::problemWithValue (kept.getAllKeys()[i], kept.getAllValues()[i]); problem.isNotEmpty())
                    return "the value \"" + kept.getAllKeys()[i].substring (0, 40).toStdString() + "\" is kept though " + problem.toStdString();

            if (const auto stored = kept["filterState"]; stored.isNotEmpty())
            {
                const auto blob = StateText::decode (stored);
                VelmoraAudioProcessor processor;

                if (! blob.has_value() || processor.checkState (blob->getData(), blob->getSize()).failed())
                    return "a stored state the processor refuses is kept";
            }

            if (const auto problem = useAsTheWindowDoes (values); ! problem.empty())
                return problem;

            guard.storeAtQuit();
        }

        // The file as written at quit is read within the bounds of a state.
        const auto written = PropertySupport::contentsOf (file);

        if (kept.size() > 0 && written.isEmpty())
            return "the settings kept were not stored";

        const auto markup = MarkupScan::of (static_cast<const char*> (written.getData()), written.getSize());

        if (markup.hasDeclaration || markup.deepestNesting > 2 || markup.referenceWork > StateLimits::maximumReferenceWork)
            return "the settings file written at quit is not plain: nesting " + std::to_string (markup.deepestNesting) + ", reference work "
                 + std::to_string (markup.referenceWork);

        // The next start reads back exactly the values kept, sets nothing aside and drops nothing.
        const auto besideBefore = namesIn (folder);
        juce::String whyNot;
        const auto reread = SettingsDocument::read (written, whyNot);

        if (! reread.has_value())
            return "the settings file written at quit cannot be read: " + whyNot.toStdString();

        if (! reread->dropped.isEmpty())
            return "reading the settings written at quit drops " + reread->dropped.joinIntoString ("; ").toStdString();

        SettingsGuard next (file);

        if (next.getValues().getAllProperties() != kept)
            return "the settings read at the next start differ from those kept";

        if (namesIn (folder) != besideBefore)
            return "the next start set something aside: " + PropertySupport::joinedNames (namesIn (folder));

        return {};
    }
}
