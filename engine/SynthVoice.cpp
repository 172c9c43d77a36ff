#include "engine/SynthVoice.h"

SynthVoice::SynthVoice()
{
    // A fresh envelope's rates are computed for 44100 Hz until the voice is first prepared.
    envelope.setParameters (envelopeParameters);
}

float SynthVoice::voiceGain() noexcept
{
    static const float gain = juce::Decibels::decibelsToGain (-12.0f);
    return gain;
}

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return sound != nullptr;
}

void SynthVoice::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    // Without the force flag the oscillator glides from its current frequency to the new one.
    oscillator.setFrequency ((float) juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber));
    envelope.noteOn();
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    envelope.noteOff();

    if (! allowTailOff || ! envelope.isActive())
        clearCurrentNote();
}

void SynthVoice::pitchWheelMoved (int) {}

void SynthVoice::controllerMoved (int, int) {}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    // Every output channel receives the same signal, so it is computed once, in channel 0 of the
    // work buffer. Requests longer than the prepared block are rendered in pieces; channels beyond
    // the work buffer's two are left alone.
    const auto numChannels = juce::jmin (outputBuffer.getNumChannels(), voiceBuffer.getNumChannels());
    const auto chunkSize = voiceBuffer.getNumSamples();

    if (chunkSize <= 0)
        return;

    for (int done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (chunkSize, numSamples - done);
        float* signal = voiceBuffer.getWritePointer (0);
        juce::FloatVectorOperations::clear (signal, length);

        juce::AudioBuffer<float> mono (&signal, 1, length);
        juce::dsp::AudioBlock<float> block (mono);
        oscillator.process (juce::dsp::ProcessContextReplacing<float> (block));
        envelope.applyEnvelopeToBuffer (mono, 0, length);
        mono.applyGain (voiceGain());

        for (int channel = 0; channel < numChannels; ++channel)
            outputBuffer.addFrom (channel, startSample + done, signal, length);

        done += length;
    }

    if (! envelope.isActive())
        clearCurrentNote();
}

void SynthVoice::prepare (double sampleRate, int samplesPerBlock)
{
    if (sampleRate <= 0.0 || samplesPerBlock <= 0)
        return;

    // The rates are recomputed for the new rate.
    envelope.setSampleRate (sampleRate);
    envelope.setParameters (envelopeParameters);

    oscillator.prepare ({ sampleRate, (juce::uint32) samplesPerBlock, 1 });
    voiceBuffer.setSize (2, samplesPerBlock);
}

void SynthVoice::reset() noexcept
{
    envelope.reset();
}

void SynthVoice::setEnvelopeParameters (float attack, float decay, float sustain, float release) noexcept
{
    envelopeParameters = { attack, decay, sustain, release };
    envelope.setParameters (envelopeParameters);
}
