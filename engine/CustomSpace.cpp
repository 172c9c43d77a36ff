/*
 * Runs a feedback delay and a reverb in place on the buffer and blends the result with the
 * untouched input. A stored value waits until takeNewSpace() turns it into mixer, delay and reverb
 * settings, at construction, in prepare() and at the start of process(). process() cuts the buffer
 * into pieces, and each passes the delay, the reverb if it is on, then the mix. The reverb itself
 * gets its settings only in prepare() or on request.
 */
#include "engine/CustomSpace.h"
#include "engine/Parameters.h"

CustomSpace::Settings CustomSpace::Settings::forSpace (float x) noexcept
{
    // At x = 0.5 the feedback is 0.25, the echo gain 0.55, the dry level 0.8 and the wet level
    // 0.75.
    Settings s;
    s.wetProportion = juce::jlimit (0.0f, 1.0f, x);
    s.feedback = x * 0.5f;
    s.delayGain = (float) ((double) (x * 0.5f) + 0.3);
    s.damping = 1.0f - x;
    // The dry level falls from 1.3 towards 0.3 as x grows, then jumps to 1.0 at x = 1.
    s.dryLevel = x >= 1.0f ? 1.0f : (float) ((double) (1.0f - x) + 0.3);
    s.wetLevel = (float) ((double) (x * 0.5f) + 0.5);
    s.freezeMode = x;
    return s;
}

CustomSpace::CustomSpace()
{
    mixer.setWetMixProportion (0.0f);
    parameterChanged (ParameterIds::space, defaultValueOf (ParameterIds::space));
    takeNewSpace();
}

void CustomSpace::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::space)
        space.store (newValue);

    spaceValue.store (newValue);
}

int CustomSpace::delayLengthFor (double sampleRate) noexcept
{
    // 44100 Hz gives 22050 samples; the minimum of 1 keeps the modulo in prepare() from dividing
    // by zero.
    return juce::jmax (1, ((int) sampleRate) / 2);
}

void CustomSpace::prepare (double sampleRate, int samplesPerBlock, int numChannels)
{
    // Must precede setParameters() below, or the reverb would be handed the previous levels.
    takeNewSpace();

    preparedChannels = juce::jmax (0, numChannels);
    preparedBlockSize = juce::jmax (0, samplesPerBlock);

    mixer.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) preparedChannels });
    mixer.setWetLatency (0.0f);

    reverbParams.roomSize = 0.1f;
    reverb.setParameters (reverbParams);
    reverb.setSampleRate (sampleRate);

    delayLength = delayLengthFor (sampleRate);
    delayBuffer.setSize (2, delayLength);
    delayBuffer.clear();

    // A lower rate shortens the line: an index of 23000 becomes 950 when the length drops to
    // 22050.
    writeIndex %= delayLength;
    // Both positions coincide, so each slot is read just before it is overwritten, one whole line
    // length after it was written.
    readIndex = (writeIndex + delayLength) % delayLength;
}

void CustomSpace::reset() noexcept
{
    delayBuffer.clear();
    reverb.reset();
    mixer.reset();
}

void CustomSpace::takeNewSpace() noexcept
{
    float x = 0.0f;

    if (! space.takeIfChanged (x))
        return;

    const auto s = Settings::forSpace (x);
    mixer.setWetMixProportion (s.wetProportion);
    feedback = s.feedback;
    delayGain = s.delayGain;
    reverbParams.damping = s.damping;
    reverbParams.dryLevel = s.dryLevel;
    reverbParams.wetLevel = s.wetLevel;
    reverbParams.freezeMode = s.freezeMode;
}

void CustomSpace::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Asked for before the value is taken, so that the value stored before the request is in.
    const auto reverbWanted = reverbSettingsWanted.exchange (false, std::memory_order_acquire);
    takeNewSpace();

    if (reverbWanted)
        reverb.setParameters (reverbParams);

    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();

    // A piece size of 0 would keep the loop below from ever advancing.
    if (numChannels <= 0 || preparedBlockSize <= 0)
        return;

    // The mixer's dry copy holds one prepared block, so longer blocks go through in pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // With 512 prepared, 1200 samples go through as 512, 512 and 176.
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start,
                                            (size_t) juce::jmin (preparedBlockSize, numSamples - start));
        processChunk (block);
    }
}

void CustomSpace::processChunk (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = (int) block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();

    // The dry copy is taken first because the delay overwrites the block in place.
    mixer.pushDrySamples (block);
    processDelay (block);

    if (spaceValue.load() != 0.0f)   // a NaN counts as "not 0"
    {
        if (numChannels >= 2)
            reverb.processStereo (block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
        else
            reverb.processMono (block.getChannelPointer (0), numSamples);
    }

    mixer.mixWetSamples (block);
}

void CustomSpace::processDelay (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    int r = readIndex;
    int w = writeIndex;

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        // Channel 0 has a line of its own; every channel from 1 up shares the second line.
        auto* line = delayBuffer.getWritePointer (juce::jmin ((int) channel, delayBuffer.getNumChannels() - 1));
        auto* samples = block.getChannelPointer (channel);
        // Each channel restarts from the saved positions, which move on once, after the last
        // channel.
        r = readIndex;
        w = writeIndex;

        for (int j = 0; j < numSamples; ++j)
        {
            const auto in = samples[j];
            const auto delayed = line[r];
            line[w] = delayed * feedback + in;
            samples[j] = delayed * delayGain + in * inputGain;

            if (++r == delayLength)
                r = 0;

            if (++w == delayLength)
                w = 0;
        }
    }

    readIndex = r;
    writeIndex = w;
}
