#include <benchmark/benchmark.h>

#include "engine/VelmoraAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Painting the whole editor (panel, five picture knobs, labels, buttons) in software, at the
// parameters' defaults, on the message thread that the framework initialiser set up.
namespace
{
    /** Into one image made beforehand: the painting alone. */
    void editorPaint (benchmark::State& state)
    {
        VelmoraAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            benchmark::ClobberMemory();
        }
    }

    /** A snapshot, as a screenshot takes it: a new image each time, then the painting. */
    void editorSnapshot (benchmark::State& state)
    {
        VelmoraAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        for (auto _ : state)
        {
            auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image);
        }
    }
}

BENCHMARK (editorPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorSnapshot)->Unit (benchmark::kMicrosecond);
