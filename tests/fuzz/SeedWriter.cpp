// Writes the seed corpora of tests/fuzz/corpus/*/seeds from the tests' own fixtures and helpers:
// the state blobs of tests/support/StateBlobs and tests/fixtures, the MIDI fixtures of
// tests/render/MidiFixtures, settings files as the standalone and the framework write them, and
// argument vectors like those of the renderer's option tests. Built on request
// (velmora_fuzz_seeds), run as: velmora_fuzz_seeds tests/fuzz/corpus
// The seeds are valid inputs and the tests' fixtures, not the attacks the harnesses are shown to
// find (docs/fuzzing.md).

#include "state/SettingsDocument.h"
#include "engine/VelmoraAudioProcessor.h"
#include "tests/render/MidiFixtures.h"
#include "tests/support/StateBlobs.h"
#include "tests/fuzz/properties/PropertySupport.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // Set by main before the first seed is written, because each seed's path is resolved under it.
    juce::File corpus;
    // Raised only when a file was really written, so the total main prints leaves out failed
    // writes.
    int written = 0;

    // Writes one input to <corpus>/<door>/seeds/<name>, replacing a file of that name. Files from
    // earlier runs under other names stay where they are.
    void seed (const char* door, const juce::String& name, const void* data, size_t size)
    {
        const auto folder = corpus.getChildFile (door).getChildFile ("seeds");
        folder.createDirectory();
        // The two lists pair up character by character, so they must stay equally long: "a (b)"
        // becomes "a__b_". Names that agree after this and the cut to 60 characters share one
        // file, and the last one written wins.
        const auto safe = juce::File::createLegalFileName (name.replaceCharacters (" ()',", "_____")).substring (0, 60);

        if (folder.getChildFile (safe).replaceWithData (data, size))
            ++written;
    }

    void seed (const char* door, const juce::String& name, const juce::MemoryBlock& bytes) { seed (door, name, bytes.getData(), bytes.getSize()); }

    // Passes the string's own size, so zero bytes inside it reach the file; the LV2 and argument
    // seeds depend on that.
    void seed (const char* door, const juce::String& name, const std::string& bytes) { seed (door, name, bytes.data(), bytes.size()); }

    // Takes the blob from a newly built processor, so rerunning the tool after a change to the
    // saved format brings the seeds up to date.
    juce::MemoryBlock defaultState()
    {
        VelmoraAudioProcessor processor;
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    juce::MemoryBlock fixture (const char* name)
    {
        juce::MemoryBlock bytes;
        juce::File (VELMORA_FIXTURES_DIR).getChildFile (name).loadFileAsData (bytes);
        return bytes;
    }

    void stateSeeds()
    {
        seed ("state", "default", defaultState());
        seed ("state", "entity-expansion.state", fixture ("entity-expansion.state"));
        seed ("state", "not-a-number.state", fixture ("not-a-number.state"));

        auto parameters = StateBlobs::storedDefaults();
        seed ("state", "defaults-by-hand", StateBlobs::withParameters (parameters));

        // An id other than the four named here gets 0.3.
        for (auto& p : parameters)
            p.value = p.id == "gain" ? -6.0 : p.id == "color" ? 7.5 : p.id == "space" ? 0.4 : p.id == "age" ? 0.25 : 0.3;

        seed ("state", "sound", StateBlobs::withParameters (parameters));
        // Keeps only the first three entries, for a state that lacks parameters. storedDefaults
        // must return at least three, or the range would run past its end.
        seed ("state", "three-parameters", StateBlobs::withParameters ({ parameters.begin(), parameters.begin() + 3 }));
    }

    // One default blob goes in with the wrapper's data around it, under both values of the flag,
    // and once bare, so the corpus holds both shapes.
    void vst3Seeds()
    {
        const auto blob = defaultState();
        seed ("vst3", "as-the-wrapper-writes", PropertySupport::asTheVst3WrapperWrites (blob, false));
        seed ("vst3", "as-the-wrapper-writes-bypassed", PropertySupport::asTheVst3WrapperWrites (blob, true));
        seed ("vst3", "blob-alone", blob);
        seed ("vst3", "not-a-number-as-the-wrapper-writes", PropertySupport::asTheVst3WrapperWrites (fixture ("not-a-number.state"), false));
    }

    void lv2Seeds()
    {
        // The choice byte (Lv2State.cpp): bit 0 no state text, bit 1 a chunk instead of a string,
        // bit 2 a program key, bits 3-4 its size (0, 2, 4, 8 bytes), bit 5 typed atom:Long.
        const auto text = defaultState().toBase64Encoding().toStdString() + '\0';
        // Choice byte 0: a string state and no program key. The count-and-character constructor is
        // needed because a literal holding just a zero would convert to an empty string.
        seed ("lv2", "state-text", std::string (1, '\x00') + text);
        // 0x04 | (2 << 3) is 0x14: a program key with size code 2, which means 4 bytes. Those four
        // bytes come before the state text.
        seed ("lv2", "state-text-and-program-of-4", std::string (1, (char) (0x04 | (2 << 3))) + std::string (4, '\0') + text);
        // Bit 0 is added, making 0x15, so the input ends after the four program bytes.
        seed ("lv2", "program-of-4-alone", std::string (1, (char) (0x01 | 0x04 | (2 << 3))) + std::string (4, '\0'));
        // Drops the zero appended to `text` above, leaving a string that ends without its
        // terminator.
        seed ("lv2", "state-text-without-its-zero", std::string (1, '\x00') + text.substr (0, text.size() - 1));
    }

    void midiSeeds()
    {
        // Fixtures of up to 16384 bytes become seeds and larger ones are left out, which keeps the
        // corpus small. The demo phrase below is added without this check.
        for (const auto& f : midiFixtures())
            if (f.bytes.getSize() <= 16 * 1024)
                seed ("midi", f.name, f.bytes);

        juce::MemoryBlock demo;
        juce::File (VELMORA_RESOURCES_DIR).getChildFile ("demo_phrase.mid").loadFileAsData (demo);
        seed ("midi", "demo_phrase.mid", demo);
    }

    // Writes the same six values in two layouts, through SettingsDocument and as a hand-built
    // PROPERTIES tree, then two small documents.
    void settingsSeeds()
    {
        juce::StringPairArray values;
        values.set ("filterState", defaultState().toBase64Encoding());
        values.set ("audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"\"/>");
        values.set ("shouldMuteInput", "1");
        values.set ("windowX", "120");
        values.set ("windowY", "80");
        values.set ("lastStateFile", "/home/user/sounds/pad.state");
        seed ("settings", "as-velmora-writes", SettingsDocument::write (values));

        // As the framework's PropertiesFile wrote them before: a value that is XML as an element.
        juce::XmlElement root ("PROPERTIES");

        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = root.createNewChildElement ("VALUE");
            element->setAttribute ("name", values.getAllKeys()[i]);

            // parseXML gives null for text that is not XML, so "120" goes into the `val` attribute
            // while the audioSetup text becomes a child element. release() hands that element to
            // its new parent, which deletes it.
            if (auto xml = juce::parseXML (values.getAllValues()[i]))
                element->addChildElement (xml.release());
            else
                element->setAttribute ("val", values.getAllValues()[i]);
        }

        seed ("settings", "as-the-framework-wrote", root.toString().toStdString());

        juce::StringPairArray few;
        few.set ("windowX", "0");
        few.set ("unknownKey", "1");
        seed ("settings", "with-an-unknown-key", SettingsDocument::write (few));
        seed ("settings", "empty", SettingsDocument::write ({}));
    }

    void argumentSeeds()
    {
        // Joins the arguments with a zero after each one, the last included: { "-o", "a" } becomes
        // five bytes, '-', 'o', 0, 'a', 0. The zero is added as a character, since a string
        // literal would stop at it.
        const auto vector = [] (std::initializer_list<const char*> arguments)
        {
            std::string bytes;

            for (const auto* a : arguments)
                bytes += std::string (a) + '\0';

            return bytes;
        };

        // The file names are only text at this point; nothing opens them while the seeds are
        // written.
        seed ("render-args", "plain", vector ({ "--out", "out.wav", "song.mid" }));
        seed ("render-args", "short-tail", vector ({ "-o", "out.wav", "--tail", "0.05", "-q", "song.mid" }));
        seed ("render-args", "state-and-set", vector ({ "--state", "sound.state", "--set", "gain=-6", "--set", "color=4", "--tail", "0", "--out", "o.wav", "song.mid" }));
        seed ("render-args", "rate-block-mono", vector ({ "--rate", "44100", "--block", "64", "--mono", "--tail", "0.01", "--seed", "42", "--out", "m.wav", "song.mid" }));
        seed ("render-args", "max-length", vector ({ "--max-length", "0.5", "--out", "x.wav", "song.mid" }));
        // Here the long options carry their values after '=', where the other seeds pass them as
        // separate arguments.
        seed ("render-args", "force", vector ({ "-f", "--stereo", "--tail=0.1", "--out=f.wav", "song.mid" }));
        seed ("render-args", "signed-numbers", vector ({ "--set", "gain=+3", "--tail", "+0.01", "--rate", "+44100", "--out", "s.wav", "song.mid" }));
        seed ("render-args", "help", vector ({ "--help" }));
        seed ("render-args", "version", vector ({ "--version" }));
        seed ("render-args", "missing-input", vector ({ "--out", "out.wav", "missing.mid" }));
        seed ("render-args", "unknown-parameter", vector ({ "--set", "volume=1", "--out", "out.wav", "song.mid" }));
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_fuzz_seeds CORPUS_FOLDER" << std::endl;
        return 2;
    }

    // Must come before the seed functions, since defaultState builds a processor, and it lives
    // until main returns.
    juce::ScopedJuceInitialiser_GUI framework;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    stateSeeds();
    vst3Seeds();
    lv2Seeds();
    midiSeeds();
    settingsSeeds();
    argumentSeeds();

    std::cout << "wrote " << written << " seeds under " << corpus.getFullPathName() << std::endl;
    return 0;
}
