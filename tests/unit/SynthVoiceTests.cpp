/*
 * Plays notes through a juce::Synthesiser holding SynthVoice objects and compares the rendered
 * samples with what the pitch glide, envelope and level should give. VoiceRig sets up the
 * synthesiser and keeps it alive between render calls, so consecutive calls continue the same
 * sound and a test can strike a note in one block and study it in the next. Pitch is checked by
 * counting zero crossings or against expectedGlide, which computes the sine sample by sample. Many
 * tests first call flatEnvelope, so that the envelope does not colour the result.
 */
#include "tests/support/ProcessorAccess.h"
#include "tests/support/Rendering.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** A synthesiser with voices of our own, rendering at a fixed rate. */
    struct VoiceRig
    {
        explicit VoiceRig (int numVoices = 1, double rate = 48000.0, int blockSize = 512)
            : sampleRate (rate)
        {
            synth.addSound (new SynthSound());

            for (int i = 0; i < numVoices; ++i)
            {
                // The synthesiser owns the voice once it is added; the pointer kept in voices is
                // for access only and must not be deleted.
                auto* voice = new SynthVoice();
                voices.push_back (voice);
                synth.addVoice (voice);
            }

            synth.setCurrentPlaybackSampleRate (rate);

            // setCurrentPlaybackSampleRate does not pass on a block size, so each voice also gets
            // its rate and longest expected block here, before any note is struck.
            for (auto* voice : voices)
                voice->prepare (rate, blockSize);
        }

        /** Envelope held at 1 from the first sample: the output is the bare sine at -12 dB. */
        void flatEnvelope()
        {
            for (auto* voice : voices)
                voice->setEnvelopeParameters (0.0f, 0.0f, 1.0f, 0.0f);
        }

        // Event positions count from the start of this block, not from the start of the test. The
        // buffer is cleared first because voices add to what is already there.
        juce::AudioBuffer<float> render (int numSamples, const std::vector<TimedMidi>& events = {}, int channels = 2)
        {
            juce::AudioBuffer<float> out (channels, numSamples);
            out.clear();
            juce::MidiBuffer midi;

            for (const auto& e : events)
                midi.addEvent (e.message, e.sample);

            synth.renderNextBlock (out, midi, 0, numSamples);
            return out;
        }

        double sampleRate;
        juce::Synthesiser synth;
        std::vector<SynthVoice*> voices;
    };

    /** The voice's definition: sample n is gain * sin(phase_n - pi); the phase grows by
        2 pi f / rate per sample, f moving linearly from `from` to `to` over `rampLength` samples. */
    std::vector<double> expectedGlide (double from, double to, int rampLength, int numSamples, double rate, double startPhase = 0.0)
    {
        // The phase stays in double and is wrapped at 2 pi, so thousands of steps add little
        // rounding error to the reference.
        std::vector<double> out ((size_t) numSamples);
        double phase = startPhase;
        const double step = (to - from) / rampLength;

        for (int n = 0; n < numSamples; ++n)
        {
            out[(size_t) n] = SynthVoice::voiceGain() * std::sin (phase - juce::MathConstants<double>::pi);
            // Sample 0 plays the start phase itself; the step towards sample 1 already uses the
            // first ramp increment. At k = rampLength the frequency is exactly `to`, so a ramp of
            // length 1 gives a constant pitch.
            const auto k = n + 1;
            const auto f = k < rampLength ? from + k * step : to;
            phase = std::fmod (phase + twoPi * f / rate, twoPi);
        }

        return out;
    }

    // Largest error on channel 0. The length of `expected` decides how many samples are read, so
    // the buffer must reach start + expected.size().
    double maxDifference (const juce::AudioBuffer<float>& buffer, int start, const std::vector<double>& expected)
    {
        double worst = 0.0;

        for (size_t i = 0; i < expected.size(); ++i)
            worst = juce::jmax (worst, std::abs (buffer.getSample (0, start + (int) i) - expected[i]));

        return worst;
    }
}

TEST (SynthVoice, NoteFrequenciesFollowEqualTemperamentFromA440)
{
    struct Row
    {
        int note;
        double hertz;
    };
    const Row rows[] = { { 69, 440.0 }, { 60, 261.62558 }, { 81, 880.0 }, { 45, 110.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.note);
        VoiceRig rig;
        rig.flatEnvelope();
        const auto out = rig.render (48000, { noteOn (0, row.note) });
        // The first 4800 samples are skipped because the glide from 440 Hz takes 2400 of them at
        // 48 kHz; what is measured is the settled pitch.
        const auto measured = zeroCrossingFrequency (out.getReadPointer (0, 4800), 48000 - 4800, rig.sampleRate);
        EXPECT_NEAR (measured, row.hertz, 0.01);
    }
}

TEST (SynthVoice, FirstNoteGlidesLinearlyFrom440OverFiftyMilliseconds)
{
    struct Row
    {
        double rate;
        int note;
    };
    const Row rows[] = { { 44100.0, 60 }, { 48000.0, 60 }, { 48000.0, 81 }, { 96000.0, 50 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, note " + juce::String (row.note));
        VoiceRig rig (1, row.rate);
        rig.flatEnvelope();
        // 2205 samples at 44.1 kHz, 2400 at 48 kHz, 4800 at 96 kHz.
        const auto rampLength = (int) std::floor (0.05 * row.rate);
        const auto target = (double) (float) juce::MidiMessage::getMidiNoteInHertz (row.note);
        const auto out = rig.render (rampLength * 3, { noteOn (0, row.note) });

        // Two further ramp lengths follow the glide. An error in the glide stays behind as a phase
        // offset there, so it shows even after the pitch has settled.
        EXPECT_LT (maxDifference (out, 0, expectedGlide (440.0, target, rampLength, rampLength * 3, row.rate)), 2e-3);

        // A glide of another length or shape would drift away from the definition.
        EXPECT_GT (maxDifference (out, 0, expectedGlide (440.0, target, rampLength * 2, rampLength * 3, row.rate)), 0.05);
    }
}

TEST (SynthVoice, A4OnAFreshVoiceDoesNotGlide)
{
    VoiceRig rig;
    rig.flatEnvelope();
    const auto out = rig.render (4800, { noteOn (0, 69) });
    // Start and target are equal, so the ramp length passed here has no influence.
    EXPECT_LT (maxDifference (out, 0, expectedGlide (440.0, 440.0, 2400, 4800, 48000.0)), 1e-4);
}

TEST (SynthVoice, LaterNotesGlideFromWhereThePitchWas)
{
    VoiceRig rig;
    rig.flatEnvelope();
    const auto c4 = (double) (float) juce::MidiMessage::getMidiNoteInHertz (60);
    const auto c5 = (double) (float) juce::MidiMessage::getMidiNoteInHertz (72);

    // Settle on C4, then strike C5 on the same voice: the glide starts at C4, not at 440 Hz.
    rig.render (9600, { noteOn (0, 60) });
    auto out = rig.render (7200, { noteOn (0, 72) });
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0, 2400), 4800, 48000.0), c5, 0.05);
    // Over a linear glide the mean frequency is the one at the middle, here sample 300 of 600:
    // 261.6 + 261.6 / 8 = 294.3 Hz. A glide starting at 440 Hz would give about 450 Hz.
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 600, 48000.0), c4 + (c5 - c4) * 300 / 2400, 4.0);

    // Halfway through a glide back down, a new note starts from the pitch reached so far.
    rig.render (1200, { noteOn (0, 60) });
    const auto halfway = c5 + (c4 - c5) * 0.5;
    // 1200 of 2400 samples bring the pitch to about 392.4 Hz. The middle of the 400 measured
    // samples then lies near 396.4 Hz.
    out = rig.render (600, { noteOn (0, 69) });
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 400, 48000.0), halfway + (440.0 - halfway) * 200 / 2400, 4.0);
}

TEST (SynthVoice, LevelIsMinusTwelveDecibelsTimesTheEnvelope)
{
    VoiceRig rig;
    rig.flatEnvelope();
    const auto out = rig.render (48000, { noteOn (0, 69) });
    // 10^(-12/20) = 0.25118864. At 440 Hz and 48 kHz the phase moves 11/1200 of a cycle per
    // sample, so one second of samples lands on the crest and the peak is not underestimated.
    EXPECT_NEAR (out.getMagnitude (0, 0, 48000), 0.25118864f, 1e-5f);

    rig.voices[0]->setEnvelopeParameters (0.0f, 0.0f, 0.5f, 0.0f);
    const auto half = rig.render (48000, { noteOn (0, 69) });
    EXPECT_NEAR (half.getMagnitude (0, 0, 48000), 0.25118864f * 0.5f, 1e-5f);
}

// The first variant is the reference and the others must equal it exactly. The synthesiser splits
// its rendering at MIDI events, so the third variant also shows that those splits leave the
// samples unchanged.
TEST (SynthVoice, VelocityPitchWheelAndControllersChangeNothing)
{
    const std::vector<std::vector<TimedMidi>> variants = {
        { noteOn (0, 64, 1.0f / 127.0f) },
        { noteOn (0, 64, 1.0f) },
        { noteOn (0, 64),
          { 100, juce::MidiMessage::pitchWheel (1, 16000) },
          { 200, juce::MidiMessage::controllerEvent (1, 1, 127) },
          { 300, juce::MidiMessage::aftertouchChange (1, 64, 100) },
          { 400, juce::MidiMessage::channelPressureChange (1, 90) },
          { 500, juce::MidiMessage::controllerEvent (1, 7, 0) } },
    };

    juce::AudioBuffer<float> reference;

    for (size_t i = 0; i < variants.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        VoiceRig rig;
        rig.voices[0]->setEnvelopeParameters (0.01f, 0.1f, 0.5f, 0.1f);
        const auto out = rig.render (4800, variants[i]);

        if (i == 0)
            reference = out;
        else
            for (int n = 0; n < 4800; ++n)
                ASSERT_EQ (out.getSample (0, n), reference.getSample (0, n)) << n;
    }

    // Guards against a pass in which all variants were equally silent.
    EXPECT_GT (reference.getMagnitude (0, 4800), 0.1f);
}

TEST (SynthVoice, StolenVoiceRestartsItsAttackFromItsLevel)
{
    // One voice, a 0.15 s attack: after 0.05 s the level is a third, and a second note steals it.
    VoiceRig rig;
    rig.voices[0]->setEnvelopeParameters (0.15f, 0.1f, 0.5f, 0.1f);
    const auto before = rig.render (2400, { noteOn (0, 69) });
    const auto after = rig.render (480, { noteOn (0, 70) });

    // 240 samples hold more than two cycles, so the peak lies close to the envelope level once the
    // voice gain is divided out.
    const auto levelBefore = before.getMagnitude (0, 2400 - 240, 240) / SynthVoice::voiceGain();
    const auto levelAfter = after.getMagnitude (0, 0, 240) / SynthVoice::voiceGain();
    EXPECT_NEAR (levelBefore, 0.333f, 0.02f);
    EXPECT_GT (levelAfter, levelBefore);   // had the attack restarted at 0 it would be near 0.03
    // The attack still climbs 1/7200 per sample: a third plus 240 / 7200 is about 0.367.
    EXPECT_NEAR (levelAfter, 0.333f + 240.0f / 7200.0f, 0.02f);
    EXPECT_EQ (rig.voices[0]->getCurrentlyPlayingNote(), 70);
}

TEST (SynthVoice, NineHeldNotesStealOneOfEightVoices)
{
    VoiceRig rig (8);
    std::vector<TimedMidi> events;

    for (int i = 0; i < 9; ++i)
        events.push_back (noteOn (i * 10, 60 + i));

    rig.render (512, events);

    std::set<int> playing;

    for (auto* voice : rig.voices)
        if (voice->isVoiceActive())
            playing.insert (voice->getCurrentlyPlayingNote());

    // The set drops duplicates, so a size of 8 means that all voices sound and no two share a
    // note. The ninth note, 68, must be among them; which older note gave way is left open.
    EXPECT_EQ (playing.size(), 8u);
    EXPECT_EQ (playing.count (68), 1u);
}

TEST (SynthVoice, RendersOnlyFromStartSampleAndOnlyIntoItsChannels)
{
    VoiceRig rig;
    rig.flatEnvelope();
    // Struck directly, so the voice already sounds when the block begins and no MIDI event affects
    // where rendering starts.
    rig.synth.noteOn (1, 69, 1.0f);

    juce::AudioBuffer<float> out (2, 600);
    // A non-zero fill reveals both a write outside the range and a voice that overwrites instead
    // of adding.
    juce::FloatVectorOperations::fill (out.getWritePointer (0), 7.0f, 600);
    juce::FloatVectorOperations::fill (out.getWritePointer (1), 7.0f, 600);
    juce::MidiBuffer none;
    rig.synth.renderNextBlock (out, none, 100, 200);

    for (int n = 0; n < 600; ++n)
    {
        if (n < 100 || n >= 300)
        {
            ASSERT_EQ (out.getSample (0, n), 7.0f) << n;
        }

        ASSERT_EQ (out.getSample (0, n), out.getSample (1, n)) << n;   // both channels identical
    }

    // The voice added itself on top of what was there.
    EXPECT_NEAR (juce::FloatVectorOperations::findMaximum (out.getReadPointer (0, 100), 200), 7.0f + 0.2512f, 0.01f);

    // A mono output receives the voice in its one channel.
    const auto mono = rig.render (480, {}, 1);
    EXPECT_GT (mono.getMagnitude (0, 0, 480), 0.2f);
}

TEST (SynthVoice, RequestsLongerThanPreparedAndWiderThanStereoStayInsideTheBuffers)
{
    VoiceRig rig (1, 48000.0, 64);
    rig.flatEnvelope();
    const auto out = rig.render (1000, { noteOn (0, 69) }, 4);
    // 1000 samples are fifteen stretches of the prepared 64 and 40 more; a gap or phase jump
    // between stretches would exceed this tolerance.
    EXPECT_LT (maxDifference (out, 0, expectedGlide (440.0, 440.0, 2400, 1000, 48000.0)), 1e-4);
    // The voice fills the first two channels; the others keep the zeros that render wrote.
    EXPECT_EQ (out.getMagnitude (2, 0, 1000), 0.0f);
    EXPECT_EQ (out.getMagnitude (3, 0, 1000), 0.0f);
}

TEST (SynthVoice, ReleaseFreesTheVoiceAtItsEnd)
{
    VoiceRig rig;
    rig.voices[0]->setEnvelopeParameters (0.0f, 0.0f, 1.0f, 0.1f);   // release of 4800 samples from level 1
    rig.render (480, { noteOn (0, 69) });
    const auto tail = rig.render (4790, { noteOff (0, 69) });
    EXPECT_TRUE (rig.voices[0]->isVoiceActive());
    // 10 samples before the end the level is still about 10 / 4800, small but not zero.
    EXPECT_GT (tail.getMagnitude (0, 4700, 90), 0.0f);

    // Passes the end of the release: 4790 + 20 samples against 4800.
    rig.render (20);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());
    EXPECT_EQ (rig.render (480).getMagnitude (0, 480), 0.0f);
}

TEST (SynthVoice, StopWithoutTailFreesAtOnceAndStopOnAFreeVoiceIsHarmless)
{
    VoiceRig rig;
    rig.voices[0]->stopNote (0.0f, false);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());

    rig.flatEnvelope();
    rig.render (480, { noteOn (0, 69) });
    // Channel 0 addresses all channels in JUCE, and false asks for no tail.
    rig.synth.allNotesOff (0, false);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());
    EXPECT_EQ (rig.render (480).getMagnitude (0, 480), 0.0f);
}

TEST (SynthVoice, SustainOfZeroDuringAReleaseEndsItAtOnce)
{
    VoiceRig rig;
    rig.voices[0]->setEnvelopeParameters (0.0f, 0.0f, 0.6f, 0.5f);
    rig.render (480, { noteOn (0, 69) });
    rig.render (480, { noteOff (0, 69) });
    ASSERT_TRUE (rig.voices[0]->isVoiceActive());

    // The release of 0.5 s is 24000 samples, of which 480 have played. The change must silence the
    // very next block from its first sample and free the voice, not leave it sounding or stuck.
    rig.voices[0]->setEnvelopeParameters (0.0f, 0.0f, 0.0f, 0.5f);
    const auto out = rig.render (480);
    EXPECT_EQ (out.getMagnitude (0, 480), 0.0f);
    EXPECT_FALSE (rig.voices[0]->isVoiceActive());
}

TEST (SynthVoice, EnvelopeTimesFollowTheParametersAndTheSampleRate)
{
    // Attack, decay and release measured on the rendered level, at two rates.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        VoiceRig rig (1, rate, 256);
        rig.voices[0]->setEnvelopeParameters (0.01f, 0.02f, 0.5f, 0.04f);

        // A4 on a fresh voice: the sine is known, so the envelope is the output divided by it.
        const auto held = (int) (0.1 * rate);
        const auto out = rig.render (held + (int) (0.1 * rate), { noteOn (0, 69), noteOff (held, 69) });
        // Includes the voice gain, so dividing the output by it leaves the envelope alone.
        const auto sine = expectedGlide (440.0, 440.0, 1, out.getNumSamples(), rate);
        int peakAt = -1, sustainAt = -1, silentAt = -1;

        for (int n = 0; n < out.getNumSamples(); ++n)
        {
            // Near a zero crossing the division would magnify tiny errors. The skipped stretches
            // last about 0.3 ms each, well inside the 2 ms tolerance below.
            if (std::abs (sine[(size_t) n]) < 0.1)
                continue;

            const auto level = out.getSample (0, n) / sine[(size_t) n];

            if (peakAt < 0 && level > 0.995)
                peakAt = n;
            // Waits for the peak, since the attack passes through the same low levels on its way
            // up. A mark that is never found stays at -1 and fails its check below.
            if (peakAt >= 0 && sustainAt < 0 && level < 0.505)
                sustainAt = n;
            if (n > held && silentAt < 0 && level < 0.005)
                silentAt = n;
        }

        EXPECT_NEAR (peakAt, 0.01 * rate, 0.002 * rate);
        EXPECT_NEAR (sustainAt - peakAt, 0.02 * rate, 0.002 * rate);
        EXPECT_NEAR (silentAt - held, 0.04 * rate, 0.002 * rate);
    }
}
