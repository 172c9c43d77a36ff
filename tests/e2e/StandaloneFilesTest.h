#pragma once

// What the tests of the application's files share: settings and state files written and read
// byte by byte, a full disk, and the fixture that reads what the application stored.

#include "tests/e2e/StandaloneAppTest.h"
#include "tests/support/StateBlobs.h"

#include <fstream>
#include <sys/stat.h>

namespace StandaloneFilesTesting
{
    inline const juce::String xmlHeader ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    /** A settings file holding these values and nothing else. */
    inline bool writeSettingsValues (const juce::File& settingsFile, const std::vector<std::pair<juce::String, juce::String>>& values)
    {
        juce::XmlElement properties ("PROPERTIES");

        for (const auto& [name, text] : values)
        {
            auto* value = properties.createNewChildElement ("VALUE");
            value->setAttribute ("name", name);
            value->setAttribute ("val", text);
        }

        return settingsFile.getParentDirectory().createDirectory() && properties.writeTo (settingsFile);
    }

    /** The value that the state's last PARAM child with this ID holds (the one the synth takes). */
    inline std::optional<double> storedValue (const juce::MemoryBlock& blob, const juce::String& id)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        std::optional<double> value;

        if (xml != nullptr)
            for (auto* child : xml->getChildIterator())
                if (child->getStringAttribute ("id") == id && child->hasAttribute ("value"))
                    value = child->getDoubleAttribute ("value");

        return value;
    }

    /** The most memory the process has held at once, in bytes (Linux's /proc). */
    inline juce::int64 peakMemoryOf (pid_t pid)
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("VmHWM:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getLargeIntValue() * 1024;
    }

    /** A file of `size` bytes that begins with `blob`; beyond it a hole, which takes no room on disk. */
    inline bool writeStatePaddedTo (const juce::File& file, const juce::MemoryBlock& blob, juce::int64 size)
    {
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.write (blob.getData(), blob.getSize()) || ! out.setPosition (size - 1))
            return false;

        return out.writeByte (0);
    }

    /**
        A folder on a small file system of its own, filled to the last byte, as a full disk is.
        Mounting needs the right to (root, as in CI); where it is missing, the folder is an
        ordinary one and isFull() is false.
    */
    class FullFolder
    {
    public:
        explicit FullFolder (const juce::File& folderToUse, const juce::File& scratch)
            : folder (folderToUse)
        {
            folder.createDirectory();
            mounted = runTool ({ "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder.getFullPathName() }, {}, scratch, 10000).succeeded();
        }

        ~FullFolder()
        {
            if (mounted)
                runTool ({ "umount", "-l", folder.getFullPathName() }, {}, folder.getSiblingFile ("umount.log"), 10000);
        }

        /** Fills what room is left. */
        bool fill()
        {
            if (! mounted)
                return false;

            std::ofstream filler (folder.getChildFile ("filler").getFullPathName().toStdString(), std::ios::binary);
            const std::string kilobyte (1024, 'x');

            for (int i = 0; i < 1024 && filler.good(); ++i)
                filler.write (kilobyte.data(), (std::streamsize) kilobyte.size()).flush();

            return true;
        }

        bool isFull() const noexcept { return mounted; }

    private:
        juce::File folder;
        bool mounted = false;
    };
}

using namespace StandaloneFilesTesting;

/** The application with its files: the stored state, the settings and state files. */
class StandaloneFilesTest : public StandaloneAppTest
{
protected:
    juce::MemoryBlock storedBlob()
    {
        juce::String error;
        const auto blob = StoredState::readBlob (settingsFile(), error);
        EXPECT_TRUE (blob.has_value()) << error;
        return blob.value_or (juce::MemoryBlock());
    }

    void expectStoredValues (const std::vector<Parameter>& expected)
    {
        const auto blob = storedBlob();

        for (const auto& parameter : expected)
        {
            SCOPED_TRACE (parameter.id);
            const auto value = storedValue (blob, parameter.id);
            ASSERT_TRUE (value.has_value()) << blob.toString();
            EXPECT_NEAR (*value, parameter.value, valueTolerance);
        }
    }

    /** Polls the application's output until it holds `text`. */
    bool waitForOutput (SpawnedProcess& process, const juce::String& text)
    {
        for (int i = 0; i < 300 && ! process.readOutput().contains (text); ++i)
            juce::Thread::sleep (100);

        return process.readOutput().contains (text);
    }

    const std::vector<Parameter> played { { "age", 0.4 }, { "color", 5.5 }, { "gain", -6.0 }, { "space", 0.25 }, { "time", 0.3 } };
};
