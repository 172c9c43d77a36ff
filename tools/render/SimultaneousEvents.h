#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

/**
    The order of the events that fall on one tick, from any number of tracks, as a musician
    reads them: each track's events in file order, earlier tracks first, except that a note-on
    waits until the note-offs of the other tracks on that tick have gone. So notes that end make
    room for those that start, and a note-off only ever ends a note that started before it: a
    note ended on one track and started again on another (a tie) sounds on. On one track, a
    note-on and its note-off on one tick sound as a blip that ends, and a pedal pressed before a
    note-off holds the note. Where tracks wait on each other in a circle (each starting a note
    before it ends another), the earliest goes on.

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

    /** The events of the runs (given in track order), in the order in which they are played. */
    const std::vector<const juce::MidiMessage*>& order (const std::vector<Run>& runs);

private:
    /** A track whose next event, at `position` in its run, is a note-on that waits while more
        than `threshold` note-offs are still to come: those of its own track after it. */
    struct Waiting
    {
        size_t threshold, run, position;
    };

    std::vector<const juce::MidiMessage*> ordered;
    std::vector<size_t> laterOffs, firstOfRun, next, waitsAt, ready;
    std::vector<Waiting> waiting, circle;
};
