#include "tests/support/ProcessorAccess.h"
#include "tests/support/ScratchFolder.h"
#include "tools/sounds/FactorySoundWriter.h"
#include "state/StateFile.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

// The factory sounds as the build writes them (tools/sounds): each form holds exactly the state
// that the synth itself saves for the sound's values. The VST3 presets are loaded through the
// framework's VST3 hosting in the host tests, the LV2 presets through its LV2 hosting and lv2info
// in the installation checks, and every sound is rendered in tests/sounds.
namespace
{
    const juce::String pluginUri ("http://example.invalid/synth");

    struct WrittenSounds : public ::testing::Test
    {
        static juce::Result writeAll (const juce::File& destination)
        {
            return FactorySoundWriter (pluginUri, "ABCDEF019182FAEB566C6D72566C6D31").writeAll (destination);
        }

        juce::Result writeAll() const { return writeAll (folder); }

        juce::MemoryBlock read (const juce::String& path) const
        {
            StateFile::Refusal refusal;
            const auto content = StateFile::read (folder.getChildFile (path), refusal);
            EXPECT_TRUE (content.has_value()) << path << ": " << refusal.reason;
            return content.value_or (juce::MemoryBlock());
        }

        /** The quoted text after `key` in an LV2 preset, without its quotes. */
        static juce::String quotedAfter (const juce::String& turtle, const juce::String& key)
        {
            return turtle.fromFirstOccurrenceOf (key, false, false).fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        }

        const ScratchFolder scratch;
        const juce::File folder { scratch.getFolder() };
    };
}

TEST_F (WrittenSounds, EachPresetFileHoldsTheSoundsValuesAsTheSynthSavesThem)
{
    ASSERT_TRUE (writeAll().wasOk());

    for (const auto& sound : factorySounds)
    {
        SCOPED_TRACE (sound.name);
        const auto file = read (juce::String ("presets/") + sound.name + ".xml");

        VelmoraAudioProcessor processor;
        ASSERT_TRUE (processor.restoreState (file.getData(), file.getSize()).wasOk());

        for (size_t i = 0; i < parameterTable.size(); ++i)
            EXPECT_FLOAT_EQ (parameterValue (processor, parameterTable[i].id), sound.values[i]) << parameterTable[i].id;

        // Byte for byte what the synth saves once it holds the sound.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, file);
    }
}

TEST_F (WrittenSounds, TheLv2UnitListGivesEachLevelAndScaleFactorItsUnit)
{
    // What the LV2 description step declares: decibels for the gain, a coefficient for the Color
    // drive and the Space mix; Time and Age have no unit.
    ASSERT_TRUE (writeAll().wasOk());
    EXPECT_EQ (read ("lv2/units.txt").toString(), "gain units:db\ncolor units:coef\nspace units:coef\n");
}

TEST_F (WrittenSounds, EachLv2PresetIsListedAndHoldsThePresetFilesStateUnderItsName)
{
    ASSERT_TRUE (writeAll().wasOk());

    const auto list = juce::StringArray::fromLines (read ("lv2/presets.txt").toString().trimEnd());
    ASSERT_EQ ((size_t) list.size(), factorySounds.size());
    juce::StringArray uris;

    for (size_t i = 0; i < factorySounds.size(); ++i)
    {
        const auto& sound = factorySounds[i];
        SCOPED_TRACE (sound.name);

        // "<preset URI> <file name>", the URI under the plug-in's and, like the file name, the
        // sound's name in lower case with '-' for spaces.
        const auto fields = juce::StringArray::fromTokens (list[(int) i], " ", "");
        ASSERT_EQ (fields.size(), 2);
        const auto uriName = juce::String (sound.name).toLowerCase().replaceCharacter (' ', '-');
        EXPECT_EQ (fields[0], pluginUri + "/preset/" + uriName);
        EXPECT_EQ (fields[1], uriName + ".ttl");
        uris.addIfNotAlreadyThere (fields[0]);

        const auto turtle = read ("lv2/" + fields[1]).toString();
        EXPECT_TRUE (turtle.contains ("<" + fields[0] + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri + "> ;"));
        EXPECT_EQ (quotedAfter (turtle, "rdfs:label"), sound.name);
        EXPECT_EQ (quotedAfter (turtle, "rdfs:comment"), sound.description);

        // The framework's LV2 wrapper decodes this property's text into the blob it restores.
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (quotedAfter (turtle, "<" + pluginUri + ":StateString>")));
        EXPECT_EQ (state, read (juce::String ("presets/") + sound.name + ".xml"));
    }

    EXPECT_EQ ((size_t) uris.size(), factorySounds.size());
}

TEST_F (WrittenSounds, EachVst3PresetIsNamedForItsSoundAndHoldsThePresetFilesState)
{
    ASSERT_TRUE (writeAll().wasOk());

    for (const auto& sound : factorySounds)
    {
        SCOPED_TRACE (sound.name);
        juce::MemoryBlock preset;
        ASSERT_TRUE (folder.getChildFile ("vst3").getChildFile (juce::String (sound.name) + ".vstpreset").loadFileAsData (preset));
        ASSERT_GE (preset.getSize(), 48u);
        const auto* bytes = static_cast<const char*> (preset.getData());

        // The header: "VST3", version 1, the component's class ID, the chunk list's offset.
        EXPECT_EQ (juce::String::fromUTF8 (bytes, 4), "VST3");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 1u);
        EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, 32), "ABCDEF019182FAEB566C6D72566C6D31");
        const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
        ASSERT_LE (listOffset + 8 + 20, preset.getSize());
        ASSERT_EQ (juce::String::fromUTF8 (bytes + listOffset, 4), "List");
        ASSERT_EQ (juce::ByteOrder::littleEndianInt (bytes + listOffset + 4), 1u);

        // Its one chunk, the component state: the preset file's blob.
        const auto* entry = bytes + listOffset + 8;
        EXPECT_EQ (juce::String::fromUTF8 (entry, 4), "Comp");
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 12);
        ASSERT_LE (offset + size, listOffset);
        EXPECT_EQ (juce::MemoryBlock (bytes + offset, size), read (juce::String ("presets/") + sound.name + ".xml"));
    }
}

TEST_F (WrittenSounds, WritingAgainLeavesOnlyTheCurrentSoundsAndAFileInTheWayIsAFailure)
{
    // A sound renamed since the last build leaves no file behind in any form.
    for (const auto* stale : { "presets/Old Name.xml", "lv2/old-name.ttl", "vst3/Old Name.vstpreset" })
        ASSERT_TRUE (folder.getChildFile (stale).create().wasOk());

    ASSERT_TRUE (writeAll().wasOk());

    for (const auto* form : { "presets", "lv2", "vst3" })
    {
        SCOPED_TRACE (form);
        const auto files = folder.getChildFile (form).findChildFiles (juce::File::findFiles, false, "*");
        const auto listed = juce::String (form) == "lv2" ? 2u : 0u;   // presets.txt and units.txt
        EXPECT_EQ ((size_t) files.size(), factorySounds.size() + listed);
        EXPECT_FALSE (folder.getChildFile (form).getChildFile ("Old Name.xml").exists() || folder.getChildFile (form).getChildFile ("old-name.ttl").exists()
                      || folder.getChildFile (form).getChildFile ("Old Name.vstpreset").exists());
    }

    // Under a file instead of a folder nothing can be written: the failure names where.
    const auto notAFolder = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (notAFolder.create().wasOk());
    const auto result = writeAll (notAFolder.getChildFile ("sounds"));
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (notAFolder.getFullPathName())) << result.getErrorMessage();
}
