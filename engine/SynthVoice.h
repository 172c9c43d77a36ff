#pragma once

#include "RealtimeHandover.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/**
    A sine voice at -12 dB under a linear attack-decay-sustain-release envelope, gliding linearly
    in hertz over 50 ms from wherever its last note left the pitch.

    Velocity, pitch wheel and controllers do not change the sound. The envelope parameters arrive
    from the thread that moves the "time" control and are taken over by the audio thread at the
    voice's next note event or render.
*/
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice();

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Not concurrently with rendering. Envelope rates follow the new sample rate. */
    void prepare (double sampleRate, int samplesPerBlock);

    /** Any thread, never blocks. Attack, decay and release in seconds, sustain 0 to 1. */
    void setEnvelopeParameters (float attack, float decay, float sustain, float release) noexcept;

    /** The newest parameters handed to the voice (any thread). */
    juce::ADSR::Parameters getEnvelopeParameters() const noexcept  { return pendingEnvelope.peekLatest(); }

    /** The level of the voice's sine before the envelope: -12 dB. */
    static float voiceGain() noexcept;

private:
    void takeNewEnvelopeParameters() noexcept;

    juce::dsp::Oscillator<float> oscillator { [] (float x) { return std::sin (x); } };
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters;
    juce::AudioBuffer<float> voiceBuffer;
    RealtimeHandover<juce::ADSR::Parameters> pendingEnvelope { juce::ADSR::Parameters {} };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
