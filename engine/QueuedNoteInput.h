#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>

/**
    Notes played on the computer keyboard, carried from the message thread to processBlock.

    One producer thread (the standalone's message thread) pushes note-ons and note-offs stamped
    with the time they were played; the audio thread takes them at the start of each block and
    merges them with the block's MIDI. Between the two sits a fixed ring of events with an atomic
    write index and an atomic read index (one producer, one consumer): neither side waits, locks
    or allocates. The merge writes into a buffer whose storage is reserved at construction.

    A note lands in the block one block's duration after it was played, at the sample that keeps
    its distance in time to the notes around it: the placement that the framework's own MIDI
    collector gives device MIDI.
*/
class QueuedNoteInput
{
public:
    /** Events the ring holds. */
    static constexpr std::uint32_t capacity = 256;

    /** Slots that a note-on may not take, so that the note-off of every note that can be held
        (one per MIDI note number) always finds room. */
    static constexpr std::uint32_t noteOffReserve = 128;

    /** A note-on this old when the audio thread takes it is dropped (its note-off is not): notes
        played while no audio device ran do not all sound at once when one starts. */
    static constexpr double staleNoteOnMs = 1000.0;

    /** Bytes of MIDI the merge buffer holds: the block's own events and the waiting notes. */
    static constexpr int mergeBufferBytes = 32768;

    static constexpr int channel = 1;
    static constexpr juce::uint8 velocity = 100;

    QueuedNoteInput();

    /** The time base of the stamps, in milliseconds (monotonic; safe on the audio thread). */
    static double now() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    /** Producer only. False when there is no room: for a note-on already when only the
        reserve for note-offs is left. */
    bool pushNoteOn (int noteNumber, double timeMs = now()) noexcept;
    bool pushNoteOff (int noteNumber, double timeMs = now()) noexcept;

    /** Consumer side, while no block is processed: the rate that turns times into samples. */
    void prepare (double sampleRate);

    /** Consumer (the audio thread). Returns `blockMidi` itself when no note waits; else the merge
        buffer, holding blockMidi's events and the waiting notes in time order, notes after any
        block event at the same sample. When blockMidi is too large to merge into the buffer the
        notes wait for the next block. Only valid after prepare(). */
    const juce::MidiBuffer& mergeWith (const juce::MidiBuffer& blockMidi, int numSamples, double nowMs = now()) noexcept;

private:
    struct Event
    {
        double timeMs = 0.0;
        juce::uint8 noteNumber = 0;
        bool isNoteOn = false;
    };

    bool push (int noteNumber, bool isNoteOn, double timeMs, std::uint32_t slotsToKeepFree) noexcept;

    static_assert ((capacity & (capacity - 1)) == 0, "the indices wrap by masking");

    std::array<Event, capacity> ring {};
    std::atomic<std::uint32_t> writeIndex { 0 };   // advanced by the producer only
    std::atomic<std::uint32_t> readIndex { 0 };    // advanced by the consumer only

    juce::MidiBuffer merged;   // consumer-owned
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (QueuedNoteInput)
};
