#include "SettingsGuard.h"
#include "../engine/FileKind.h"
#include "../engine/MarkupScan.h"
#include "../engine/StateText.h"

#include <iostream>

namespace
{
    void tell (const juce::String& message)
    {
        std::cerr << "Velmora: " << message << std::endl;
    }

    /** Why the settings file cannot be read safely, or an empty string. */
    juce::String problemWith (const juce::File& file)
    {
        if (const auto kind = FileKind::describeNonRegular (file); kind.isNotEmpty())
            return "it is " + kind;

        if (! file.existsAsFile())
            return {};

        if (file.getSize() > SettingsGuard::maximumFileSize)
            return "it is larger than " + juce::String ((int) (SettingsGuard::maximumFileSize / (1024 * 1024))) + " MB";

        // The framework's parser expands entities and follows external declarations.
        juce::MemoryBlock text;

        if (juce::FileInputStream stream (file); stream.openedOk())
            stream.readIntoMemoryBlock (text, (ssize_t) SettingsGuard::maximumFileSize);

        const auto markup = MarkupScan::of (static_cast<const char*> (text.getData()), text.getSize());

        if (markup.hasDeclaration || markup.deepestNesting > 32)
            return "its XML has a document type declaration or nests too deeply for settings";

        return {};
    }

    juce::String whyNotWritable (const juce::File& file)
    {
        if (file.isDirectory())
            return "it is a folder";

        if (file.exists() && ! file.hasWriteAccess())
            return "it is read-only";

        if (! file.getParentDirectory().hasWriteAccess())
            return "its folder cannot be written";

        return "writing it failed (is the disk full?)";
    }
}

SettingsGuard::SettingsGuard (juce::ApplicationProperties& p)
    : properties (p),
      file (p.getStorageParameters().getDefaultFile())
{
    setAsideIfUnusable();

    // One lock per settings file, held while the process runs and released by the system when it ends.
    lock = std::make_unique<juce::InterProcessLock> ("Velmora-settings-" + juce::String::toHexString (file.getFullPathName().hashCode64()));

    if (! lock->enter (0))
    {
        readOnly = true;
        auto options = properties.getStorageParameters();
        options.doNotSave = true;
        properties.setStorageParameters (options);
        tell (sharedNotice());
    }
}

juce::String SettingsGuard::sharedNotice() const
{
    return "another Velmora is running with the settings in " + file.getFullPathName()
        + ". This one starts from them and plays as usual, but does not store its state or settings when it quits.";
}

void SettingsGuard::setAsideIfUnusable()
{
    const auto problem = problemWith (file);

    if (problem.isEmpty())
        return;

    const auto setAside = file.getSiblingFile (file.getFileName() + ".set-aside").getNonexistentSibling();

    if (file.moveFileTo (setAside))
        tell ("the settings file " + file.getFullPathName() + " was not read because " + problem + "; it was moved to " + setAside.getFullPathName()
              + ", and Velmora starts at its defaults.");
    else
        tell ("the settings file " + file.getFullPathName() + " cannot be read because " + problem
              + ", nor moved aside; Velmora starts at its defaults and cannot store its settings.");
}

void SettingsGuard::dropUndecodableState()
{
    // On Linux the framework opens the same file a second time as the fallback for the user's
    // settings, so an unusable value is replaced by an empty one rather than removed (which
    // would let the fallback's copy of it through).
    if (auto* settings = properties.getUserSettings())
    {
        const auto stored = settings->getValue ("filterState");

        if (stored.isNotEmpty() && ! StateText::decode (stored))
            settings->setValue ("filterState", juce::String());
    }
}

void SettingsGuard::storeAtQuit()
{
    auto* settings = properties.getUserSettings();

    if (settings == nullptr)
        return;

    if (readOnly)
    {
        tell ("the state and settings of this session are not stored: another Velmora holds " + file.getFullPathName() + ".");
        return;
    }

    if (settings->needsToBeSaved() && ! settings->save())
        tell ("could not write the settings file " + file.getFullPathName() + " (" + whyNotWritable (file)
              + "): the state and settings of this session are not stored.");
}
