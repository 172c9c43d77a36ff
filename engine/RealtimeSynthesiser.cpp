/*
 * Picks the voice that a new note takes over. One pass over the voices builds an age-ordered fixed
 * array and finds the lowest and highest held notes; searches from the oldest voice onward then
 * apply one rule after another until one matches.
 */
#include "engine/RealtimeSynthesiser.h"

#include <algorithm>
#include <array>

juce::SynthesiserVoice* RealtimeSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int, int midiNoteNumber) const
{
    std::array<juce::SynthesiserVoice*, maximumVoices> usable {};
    int numUsable = 0;
    juce::SynthesiserVoice* low = nullptr;   // lowest held note, protected unless released
    juce::SynthesiserVoice* top = nullptr;   // highest held note, likewise

    for (auto* voice : voices)
    {
        // Voices past the array's capacity are left out, which keeps the insertion below within
        // bounds.
        if (numUsable == maximumVoices || ! voice->canPlaySound (soundToPlay))
            continue;

        // Insertion keeps the voices ordered from oldest to newest, and stable for equal start times.
        int i = numUsable++;

        for (; i > 0 && voice->wasStartedBefore (*usable[(size_t) i - 1]); --i)
            usable[(size_t) i] = usable[(size_t) i - 1];

        usable[(size_t) i] = voice;

        // A voice held only by a pedal is not released either, so its note can be protected too.
        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (top == low)
        top = nullptr;

    const auto first = usable.begin();
    const auto last = first + numUsable;
    const auto oldestWhere = [&] (auto&& condition) { return std::find_if (first, last, condition); };

    // This search ignores the protection, so a repeated lowest or highest note takes over its own
    // voice.
    if (auto v = oldestWhere ([&] (auto* voice) { return voice->getCurrentlyPlayingNote() == midiNoteNumber; }); v != last)
        return *v;

    if (auto v = oldestWhere ([&] (auto* voice) { return voice != low && voice != top && voice->isPlayingButReleased(); }); v != last)
        return *v;

    if (auto v = oldestWhere ([&] (auto* voice) { return voice != low && voice != top && ! voice->isKeyDown(); }); v != last)
        return *v;

    if (auto v = oldestWhere ([&] (auto* voice) { return voice != low && voice != top; }); v != last)
        return *v;

    // Only protected voices remain: with 40 and 64 held, 64 goes first. Without usable voices this
    // is null.
    return top != nullptr ? top : low;
}
