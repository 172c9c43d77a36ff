#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/**
    A sine voice at -12 dB under a linear attack-decay-sustain-release envelope, gliding linearly
    in hertz over 50 ms from wherever its last note left the pitch.

    Velocity, pitch wheel and controllers do not change the sound. The processor hands the voice
    the envelope that the "time" control stands for on the audio thread, between renders.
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

    /** Not concurrently with rendering. Silences the voice for good: its envelope starts again
        from nothing at the next note (the synthesiser's own stop leaves a released envelope's
        level for the next note to start from). */
    void reset() noexcept;

    /** Not concurrently with rendering. Attack, decay and release in seconds, sustain 0 to 1;
        a sounding note takes the new rates at once. */
    void setEnvelopeParameters (float attack, float decay, float sustain, float release) noexcept;

    /** The level of the voice's sine before the envelope: -12 dB. */
    static float voiceGain() noexcept;

private:
    juce::dsp::Oscillator<float> oscillator { [] (float x) { return std::sin (x); } };
    juce::ADSR envelope;
    juce::ADSR::Parameters envelopeParameters;
    juce::AudioBuffer<float> voiceBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
