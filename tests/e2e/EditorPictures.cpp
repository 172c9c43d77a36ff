/*
 * Renders the plugin editor off screen and measures how far a picture is from a reference. The
 * area argument selects a rectangle of the actual picture, and its top left corner is matched with
 * pixel (0, 0) of the expected one. The numbers gathered by compare feed both the verdict of
 * looksTheSame and the text of describe, while differenceImage walks the same pixels again to make
 * the deviations visible.
 */
#include "tests/e2e/EditorPictures.h"
#include "engine/VelmoraAudioProcessor.h"

#include <cmath>

namespace EditorPictures
{
    juce::Image renderHeadless (const juce::MemoryBlock& state)
    {
        VelmoraAudioProcessor processor;

        if (! state.isEmpty())
            processor.setStateInformation (state.getData(), (int) state.getSize());

        // Declared after the processor so that it is destroyed first, since an editor refers to
        // its processor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    Difference compare (const juce::Image& actual, juce::Rectangle<int> area, const juce::Image& expected)
    {
        jassert (area.getWidth() == expected.getWidth() && area.getHeight() == expected.getHeight());

        const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);

        Difference d;
        double sum = 0.0;

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto ca = a.getPixelColour (area.getX() + x, area.getY() + y);
                const auto ce = e.getPixelColour (x, y);
                // The 8-bit channels are promoted to int before subtracting, so a negative
                // difference survives until std::abs. Alpha is not compared.
                const int channels[] = { std::abs (ca.getRed() - ce.getRed()), std::abs (ca.getGreen() - ce.getGreen()),
                                         std::abs (ca.getBlue() - ce.getBlue()) };
                int largest = 0;

                for (auto c : channels)
                {
                    sum += c;
                    largest = juce::jmax (largest, c);
                }

                d.maximum = juce::jmax (d.maximum, largest);

                // A pixel counts once however many channels exceed the threshold: differences of
                // 10, 30 and 5 add 45 to the sum, and the largest, 30, adds one to pixelsOver.
                if (largest > Difference::threshold)
                    ++d.pixelsOver;
            }
        }

        d.pixelCount = area.getWidth() * area.getHeight();
        d.meanAbsolute = d.pixelCount > 0 ? sum / (3.0 * d.pixelCount) : 0.0;
        return d;
    }

    bool looksTheSame (const Difference& d)
    {
        // Both limits must hold: five pixels over the threshold fail even in a large area with a
        // tiny mean, and a faint shift of everything fails by its mean. An empty area never
        // passes.
        return d.pixelCount > 0 && d.meanAbsolute < 0.1 && d.pixelsOver <= 4;
    }

    juce::Image differenceImage (const juce::Image& actual, juce::Rectangle<int> area, const juce::Image& expected)
    {
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto ca = actual.getPixelAt (area.getX() + x, area.getY() + y);
                const auto ce = expected.getPixelAt (x, y);
                // Four times the difference, capped: 24 becomes 96, and from 64 upwards the
                // channel is saturated at 255.
                const auto amplify = [] (int v) { return (juce::uint8) juce::jmin (255, 4 * std::abs (v)); };
                result.setPixelAt (
                    x, y, juce::Colour (amplify (ca.getRed() - ce.getRed()), amplify (ca.getGreen() - ce.getGreen()), amplify (ca.getBlue() - ce.getBlue())));
            }
        }

        return result;
    }

    juce::String describe (const Difference& d)
    {
        return "mean absolute difference " + juce::String (d.meanAbsolute, 4) + " of 255, largest " + juce::String (d.maximum) + ", "
            + juce::String (d.pixelsOver) + " of " + juce::String (d.pixelCount) + " pixels differ by more than " + juce::String (Difference::threshold);
    }
}
