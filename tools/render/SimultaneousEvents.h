#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

/**
    The order of the events that fall on one tick, from any number of tracks, as a musician
    reads them. Each note-off is matched first with a note-on before it on its own track on the
    tick, then with a note sounding from an earlier tick, and only then (an off with nothing
    earlier to end) with a note-on of another track on the tick, which it follows, unless the
    file's later ticks end more of that note than they start, enough to end that note-on too
    (then the off is a stray one, and goes first). Then:
    - a note-off that ends a note from an earlier tick goes before every note-on of that note on
      the tick, so a note ended on one track and started on another (a tie, or two tracks
      exchanging notes, or a ring of them) sounds on, however each track orders its own events;
    - everything else keeps its track's order: a note-on and its note-off on one track make a
      note of no length, and a pedal pressed before a note-off holds the note. Within a track a
      note-off that ends an earlier note moves ahead only of note events of other notes, never
      of another kind of event (a pedal, a controller, a program change);
    - tracks go in file order, except where one waits for another as above; where tracks wait on
      each other in a circle, the earliest goes on, or, if it waits with an off that has nothing
      earlier to end (and no note-on of that note follows on its track), that off steps aside to
      the end of the tick, so that the note-on it ends is never left sounding (past a pedal of its
      track on the tick, if there is one: no order keeps both).

    Ticks must be given in time order: which notes are sounding is carried from one to the next.
    Takes time in proportion to the events times the logarithm of the number of tracks.
*/
class SimultaneousEvents
{
public:
    /** One track's events on the tick, in file order. */
    struct Run
    {
        const juce::MidiMessage* begin;
        const juce::MidiMessage* end;
    };

    /** `noteOffsMinusOns` holds, for each channel (0 to 15) times 128 plus note, how many more
        note-offs than note-ons of that note the whole file has (it may be below 0). */
    explicit SimultaneousEvents (std::vector<int> noteOffsMinusOns);

    /** The events of the runs (given in track order) on one tick, in the order in which they are played. */
    const std::vector<const juce::MidiMessage*>& order (const std::vector<Run>& runs);

    static constexpr int numKeys = 16 * 128;

    /** Which note of which channel a note-on or note-off is about, from 0 to numKeys - 1. */
    static int keyOf (const juce::MidiMessage& message) noexcept;

private:
    /** What an event is for the order. */
    enum class Kind : unsigned char
    {
        other,   // any event that is not a note-on or note-off
        noteOn,
        ownOff,       // ends a note-on before it on its own track
        earlierOff,   // ends a note sounding from an earlier tick, or a stray one: goes first
        orphanOff     // nothing earlier to end: ends a note-on of another track
    };

    /** A track whose next event, at `position` in its sequence, waits while more than
        `threshold` events it waits for are still to come (those of its own track after it). */
    struct Waiting
    {
        size_t threshold, run, position;
    };

    void classify (const std::vector<Run>& runs);
    int strayRoom (size_t key) const noexcept;
    void place (size_t run);
    void stepAside (size_t run);
    void wake (std::vector<Waiting>& heap, size_t pending);

    std::vector<int> offsMinusOnsToCome;   // on the ticks after the one being ordered
    std::vector<const juce::MidiMessage*> ordered, sequence, steppedAside;
    std::vector<Kind> kinds;
    std::vector<size_t> laterOwn, firstOfRun, lastOfRun, next, waitsAt, ready;
    std::vector<int> sounding = std::vector<int> (numKeys);   // notes on minus notes off, from earlier ticks
    std::vector<int> claimed = std::vector<int> (numKeys), started = std::vector<int> (numKeys);
    std::vector<int> unendedOns = std::vector<int> (numKeys), offsOfNothingOwn = std::vector<int> (numKeys);   // on the tick
    std::vector<size_t> laterOffs = std::vector<size_t> (numKeys), laterOns = std::vector<size_t> (numKeys);
    std::vector<size_t> pendingEarlierOffs = std::vector<size_t> (numKeys), pendingOns = std::vector<size_t> (numKeys);
    std::vector<std::vector<Waiting>> waitingForOffs = std::vector<std::vector<Waiting>> (numKeys), waitingForOns = std::vector<std::vector<Waiting>> (numKeys);
    std::vector<Waiting> circle;
    std::vector<int> touched, touchedInRun;
    std::vector<std::pair<const juce::MidiMessage*, Kind>> segment;
};
