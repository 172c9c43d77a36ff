#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/VelmoraAudioProcessor.h"

#include <gtest/gtest.h>

// While a host bypasses the synth its output is silence, and what happens to the notes meanwhile
// happens as if it were playing: a note that ends during the bypass must not sound once the
// bypass is over, and one that starts during it never sounds.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    const juce::Range<int> bypassed { 4800, 9600 };
    constexpr int during = 6000;        // an event inside the bypass
    constexpr int releasedBy = 14400;   // the default envelope's release (60 ms) is over
    constexpr int length = 24000;

    TimedMidi controller (int sample, int number, int value)
    {
        return { sample, juce::MidiMessage::controllerEvent (1, number, value) };
    }

    /** A held note, then in one bypassed block more note-offs (of another note) than the
        processor keeps room for: rather than allocate, it ends every note. */
    std::vector<TimedMidi> manyNoteOffsWhileHolding (int heldNote, int numNoteOffs)
    {
        std::vector<TimedMidi> events { noteOn (0, heldNote) };

        for (int i = 0; i < numNoteOffs; ++i)
            events.push_back (noteOff (during, 60));

        return events;
    }

    float peakOf (const juce::AudioBuffer<float>& buffer, juce::Range<int> range)
    {
        float peak = 0.0f;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax (peak, buffer.getMagnitude (channel, range.getStart(), range.getLength()));

        return peak;
    }
}

TEST (Bypass, NotesThatEndWhileBypassedDoNotSoundAfterwards)
{
    const struct
    {
        const char* name;
        std::vector<TimedMidi> events;
        bool soundsAfterwards;
    } rows[] = {
        { "note-off", { noteOn (0, 69), noteOff (during, 69) }, false },
        { "note-on at velocity 0", { noteOn (0, 69), { during, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 0) } }, false },
        { "sustain pedal released", { controller (0, 64, 127), noteOn (0, 69), noteOff (2400, 69), controller (during, 64, 0) }, false },
        { "sostenuto pedal released", { noteOn (0, 69), controller (10, 66, 127), noteOff (2400, 69), controller (during, 66, 0) }, false },
        { "sustain pedal released at 63", { controller (0, 64, 127), noteOn (0, 69), noteOff (2400, 69), controller (during, 64, 63) }, false },
        { "sostenuto pedal released at 1", { noteOn (0, 69), controller (10, 66, 127), noteOff (2400, 69), controller (during, 66, 1) }, false },
        { "all notes off", { noteOn (0, 69), controller (during, 123, 0) }, false },
        { "all sound off", { noteOn (0, 69), controller (during, 120, 0) }, false },
        { "more ending events than a block keeps", manyNoteOffsWhileHolding (69, 4000), false },
        { "note played while bypassed", { noteOn (0, 60), noteOff (2400, 60), noteOn (during, 69) }, false },
        { "note held through", { noteOn (0, 69) }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        const auto output = renderBypassing (processor, length, blockSize, row.events, bypassed);

        EXPECT_GT (peakOf (output, { 0, bypassed.getStart() }), 0.001f) << "the note did not sound before the bypass";
        EXPECT_EQ (peakOf (output, bypassed), 0.0f) << "the bypassed output is not silent";

        const auto afterwards = peakOf (output, { releasedBy, length });

        if (row.soundsAfterwards)
            EXPECT_GT (afterwards, 0.001f);
        else
            EXPECT_LT (afterwards, 1.0e-6f);
    }
}
