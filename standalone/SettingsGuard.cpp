/*
 * Loads the settings once at construction, hands them out as values and writes them back in
 * storeAtQuit. The lock is taken first and decides what follows: without it, the settings are read
 * but nothing on disk is moved or written. load passes the file through problemWithFile and
 * SettingsDocument, then tries the stored state on a processor; what fails is moved or saved
 * beside the file, and the session goes on without it. textAsRead, the bytes as loaded, tells
 * storeAtQuit whether there is anything to write.
 */
#include "standalone/SettingsGuard.h"
#include "standalone/SettingsLeftovers.h"
#include "state/StateLimits.h"
#include "state/FileKind.h"
#include "state/SettingsDocument.h"
#include "state/StagedFile.h"
#include "state/StateFile.h"
#include "state/StateText.h"
#include "engine/VelmoraAudioProcessor.h"

#include <iostream>

namespace
{
    void tell (const juce::String& message)
    {
        std::cerr << "Velmora: " << message << std::endl;
    }

    /** Why the settings file cannot be read at all, or an empty string. */
    juce::String problemWithFile (const juce::File& file)
    {
        // Asked first, so that something like a pipe is turned down before load tries to read it.
        // The texts returned here complete a sentence after "because".
        if (const auto kind = FileKind::describeNonRegular (file); kind.isNotEmpty())
            return "it is " + kind;

        // A file of exactly the maximum size still passes.
        if (file.existsAsFile() && file.getSize() > StateLimits::maximumSettingsFileSize)
            return StateLimits::largerThan (StateLimits::maximumSettingsFileSize);

        return {};
    }

    bool write (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& whyNot)
    {
        StagedFile staged (target);

        if (auto out = staged.open (whyNot))
        {
            out->write (bytes.getData(), bytes.getSize());
            // Lets go of the stream before commit, so that nothing still has the staged file open
            // for writing by then.
            out.reset();
            return staged.commit (whyNot);
        }

        return false;
    }
}

SettingsGuard::SettingsGuard (const juce::File& settingsFile)
    : file (settingsFile),
      lock (settingsFile)
{
    // Leftovers are removed only under the lock, since a temporary file could otherwise belong to
    // a write that another instance is making.
    if (isReadOnly())
        tell (getNotice());
    else
        removeLeftovers();

    load();
}

juce::String SettingsGuard::getNotice() const
{
    if (! isReadOnly())
        return {};

    const auto why = lock.isHeldByAnother() ? "Another Velmora is running with the settings in " + file.getFullPathName() + "."
                                            : "The settings in " + file.getFullPathName() + " cannot be locked: " + lock.getProblem() + ".";
    return why + " This one starts from them and plays as usual, but does not store its state or settings when it quits.";
}

void SettingsGuard::removeLeftovers()
{
    // The framework wrote the settings through a temporary file beside them, named after them,
    // which a run killed while writing left behind.
    const auto prefix = (file.getFileNameWithoutExtension() + "_temp").toStdString();

    for (const auto& leftover : SettingsLeftovers::remove (file.getParentDirectory(), prefix, file.getFileExtension().toStdString()))
        tell ("Removed " + leftover + ", left behind by an interrupted write of the settings.");
}

void SettingsGuard::load()
{
    if (! file.exists())
        return;

    if (const auto problem = problemWithFile (file); problem.isNotEmpty())
    {
        setAside (problem);
        return;
    }

    juce::MemoryBlock text;

    // The read is capped as well, in case the file has grown since its size was checked.
    if (juce::FileInputStream stream (file); stream.openedOk())
        stream.readIntoMemoryBlock (text, (ssize_t) StateLimits::maximumSettingsFileSize);

    juce::String whyNot;
    const auto contents = SettingsDocument::read (text, whyNot);

    if (! contents)
    {
        setAside (whyNot);
        return;
    }

    textAsRead = text;
    values.getAllProperties().addArray (contents->values);

    if (! contents->dropped.isEmpty())
        tell ("Some values in the settings file " + file.getFullPathName() + " were dropped: " + contents->dropped.joinIntoString ("; ") + ".");

    // Needs the values filled in, as it looks the state up there.
    setAsideRefusedState();
}

bool SettingsGuard::setAside (const juce::String& problem)
{
    const auto what = "The settings file " + file.getFullPathName();

    // Without the lock the file stays where it is, as another instance may be using it.
    if (isReadOnly())
    {
        tell (what + " was not read because " + problem + "; Velmora starts at its defaults.");
        return false;
    }

    // Never over an earlier one: every bad file is kept.
    const auto setAsideFile = file.getSiblingFile (file.getFileName() + ".set-aside").getNonexistentSibling();

    if (file.moveFileTo (setAsideFile))
    {
        tell (what + " was not read because " + problem + "; it was moved to " + setAsideFile.getFullPathName() + ", and Velmora starts at its defaults.");
        return true;
    }

    tell (what + " cannot be read because " + problem + ", nor moved aside; Velmora starts at its defaults and cannot store its settings.");
    return false;
}

void SettingsGuard::setAsideRefusedState()
{
    const auto stored = values.getValue ("filterState");

    if (stored.isEmpty())
        return;

    juce::String problem;
    juce::MemoryBlock keep;

    if (const auto blob = StateText::decode (stored))
    {
        // A throwaway processor tries the state, so that a refusal shows here, before the values
        // are handed out.
        VelmoraAudioProcessor processor;

        if (const auto result = processor.restoreState (blob->getData(), blob->getSize()); result.wasOk())
            return;
        else
            problem = result.getErrorMessage();

        // The decoded bytes are kept, so the saved file holds the state itself; the other branch
        // has only the text to keep.
        keep = *blob;
    }
    else
    {
        problem = "its text is not a state's encoding";
        keep.append (stored.toRawUTF8(), stored.getNumBytesAsUTF8());
    }

    // Removed even when read-only, which touches memory only. With the lock, the text at quit then
    // differs from textAsRead, so the file is rewritten without the refused state.
    values.removeValue ("filterState");
    const auto what = "The stored state in " + file.getFullPathName() + " was refused because " + problem;

    if (isReadOnly())
    {
        tell (what + "; Velmora starts at its defaults.");
        return;
    }

    const auto setAsideFile = file.getSiblingFile (file.getFileName() + ".refused-state").getNonexistentSibling();

    if (juce::String whyNot; write (setAsideFile, keep, whyNot))
        tell (what + "; it was saved to " + setAsideFile.getFullPathName() + ", and Velmora starts at its defaults.");
    else
        tell (what + " and could not be saved aside (" + whyNot + "); Velmora starts at its defaults.");
}

void SettingsGuard::storeAtQuit()
{
    if (isReadOnly())
    {
        tell ("The state and settings of this session are not stored: " + lock.getProblem() + " (" + file.getFullPathName() + ").");
        return;
    }

    const auto text = SettingsDocument::write (values.getAllProperties());

    // Unchanged text is not written again, unless the file has gone missing meanwhile.
    if (text == textAsRead && file.existsAsFile())
        return;

    if (juce::String whyNot; ! write (file, text, whyNot))
        tell ("Could not write the settings file " + file.getFullPathName() + " (" + whyNot + "): the state and settings of this session are not stored.");
}
