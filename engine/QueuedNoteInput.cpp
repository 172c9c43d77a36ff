#include "engine/QueuedNoteInput.h"

namespace
{
    // The framework keeps each event as its sample position and byte count ahead of the bytes.
    constexpr int storedBytes (int numBytes) noexcept
    {
        return (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + numBytes;
    }

    constexpr int noteMessageBytes = 3;
}

QueuedNoteInput::QueuedNoteInput()
{
    merged.ensureSize ((size_t) mergeBufferBytes);
}

bool QueuedNoteInput::pushNoteOn (int noteNumber, double timeMs) noexcept
{
    return push (noteNumber, true, timeMs, noteOffReserve);
}

bool QueuedNoteInput::pushNoteOff (int noteNumber, double timeMs) noexcept
{
    return push (noteNumber, false, timeMs, 0);
}

bool QueuedNoteInput::push (int noteNumber, bool isNoteOn, double timeMs, std::uint32_t slotsToKeepFree) noexcept
{
    if (! juce::isPositiveAndBelow (noteNumber, 128))
        return false;

    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto used = write - readIndex.load (std::memory_order_acquire);

    if (capacity - used <= slotsToKeepFree)
        return false;

    ring[write & (capacity - 1)] = { timeMs, (juce::uint8) noteNumber, isNoteOn };
    writeIndex.store (write + 1, std::memory_order_release);
    return true;
}

void QueuedNoteInput::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
}

const juce::MidiBuffer& QueuedNoteInput::mergeWith (const juce::MidiBuffer& blockMidi, int numSamples, double nowMs) noexcept
{
    const auto read = readIndex.load (std::memory_order_relaxed);
    const auto write = writeIndex.load (std::memory_order_acquire);

    if (read == write || numSamples <= 0)
        return blockMidi;

    // Everything must fit in the storage reserved at construction, or nothing is merged now.
    auto bytesNeeded = (int) (write - read) * storedBytes (noteMessageBytes);

    for (const auto event : blockMidi)
        bytesNeeded += storedBytes (event.numBytes);

    if (bytesNeeded > mergeBufferBytes)
        return blockMidi;

    merged.clear();
    merged.addEvents (blockMidi, 0, -1, 0);

    // Played t ms before now, a note sounds t ms before the end of this block; an older one at
    // its start. Positions never go backwards, so notes keep the order in which they were played.
    const auto samplesPerMs = sampleRate * 0.001;
    int position = 0;

    for (auto i = read; i != write; ++i)
    {
        const auto& event = ring[i & (capacity - 1)];
        const auto ageMs = nowMs - event.timeMs;

        if (event.isNoteOn && ageMs > staleNoteOnMs)
            continue;

        position = juce::jlimit (position, numSamples - 1, numSamples - (int) std::lround (ageMs * samplesPerMs));

        const juce::uint8 message[noteMessageBytes] { (juce::uint8) ((event.isNoteOn ? 0x90 : 0x80) | (channel - 1)), event.noteNumber,
                                                      event.isNoteOn ? velocity : (juce::uint8) 0 };

        merged.addEvent (message, noteMessageBytes, position);
    }

    readIndex.store (write, std::memory_order_release);
    return merged;
}
