#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The pictures that the window's editor area is held against: the editor rendered in the test
    process from the same compiled-in resources as the application, and the per-pixel
    difference between two pictures.
*/
namespace EditorPictures
{
    /** The editor of a processor holding `state` (the defaults when it is empty), drawn off screen. */
    juce::Image renderHeadless (const juce::MemoryBlock& state);

    struct Difference
    {
        double meanAbsolute = 0.0;   // mean absolute difference over the R, G and B channels, in 0..255
        int maximum = 0;             // the largest difference of any channel
        int pixelsOver = 0;          // pixels with any channel differing by more than `threshold`
        int pixelCount = 0;

        static constexpr int threshold = 24;
    };

    /** Compares `area` of `actual` with `expected`, which must have the area's size. */
    Difference compare (const juce::Image& actual, juce::Rectangle<int> area, const juce::Image& expected);

    /** True when the two pictures are equal or nearly so. Both come from the same drawing code
        and are normally identical; the limits leave room for a few pixels of anti-aliasing, far
        less than a knob showing another value (thousands of pixels) or a moved label. */
    bool looksTheSame (const Difference& d);

    /** Black where the pictures agree, brighter where they differ. */
    juce::Image differenceImage (const juce::Image& actual, juce::Rectangle<int> area, const juce::Image& expected);

    juce::String describe (const Difference& d);
}
