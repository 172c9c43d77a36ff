/*
 * Builds large processor states in memory and times a new processor restoring each one. shape()
 * picks the XML by index, blobAround() frames it as a binary state, and restore() runs the loop
 * for both benchmarks. For rereadWritten, a first processor loads the blob and its own output
 * replaces it before timing starts.
 */
#include <benchmark/benchmark.h>
#include <cstring>

#include "state/StateLimits.h"
#include "state/MarkupScan.h"
#include "state/StateBlob.h"
#include "engine/VelmoraAudioProcessor.h"

// VelmoraAudioProcessor::restoreState on the dearest 16 MB states the door accepts: the
// framework's reader copies a value once per character reference in it, and the door bounds
// references times length (StateLimits::maximumReferenceWork). Each shape spends that bound in
// another way; `rereadWritten` times reading back what the processor wrote for it.
namespace
{
    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const juce::String allFive ("<PARAM id=\"age\" value=\"0.4\"/><PARAM id=\"color\" value=\"5.5\"/><PARAM id=\"gain\" value=\"-6.5\"/>"
                                "<PARAM id=\"space\" value=\"0.25\"/><PARAM id=\"time\" value=\"0.3\"/>");

    juce::MemoryBlock blobAround (const juce::String& text)
    {
        // Eight bytes precede the text and one zero byte follows it; restore() relies on this
        // framing when it scans from offset 8 over size - 9 bytes.
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return blob;
    }

    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (juce::String::fromUTF8 (text), times);
    }

    juce::String pad (size_t reserved)
    {
        // The 2000 bytes leave room for the header, tags and parameters. The subtraction is not
        // clamped, so `reserved` must stay below what remains.
        return juce::String::repeatedString ("x", (int) (StateLimits::maximumSize - 2000 - reserved));
    }

    /** As many values, each holding as many copies of `reference` (`bytes` long when written)
        as the bound allows, beside a plain value filling the rest of 16 MB (less what the
        references grow by when written). */
    juce::String spread (int values, const char* reference, std::uint64_t bytes)
    {
        // A value with n references is n * bytes long, so its work is n * n * bytes. Setting
        // `values` times that equal to the bound and solving for n gives this root, rounded down.
        // With 64 values instead of one, each holds an eighth of the references, yet together they
        // hold eight times as many.
        const auto perValue = (int) std::sqrt ((double) StateLimits::maximumReferenceWork / (double) values / (double) bytes);
        juce::MemoryOutputStream out;
        out << header << "<APVTS";

        for (int i = 0; i < values; ++i)
            out << " a" << i << "=\"" << repeated (reference, perValue) << "\"";

        // A raw two-byte character written as six bytes grows by 4 per copy, while "&amp;" grows
        // by 0. The min keeps the unsigned difference from wrapping when the literal is longer
        // than `bytes`.
        const auto growth = (size_t) values * (size_t) perValue * (size_t) (bytes - std::min<std::uint64_t> (bytes, std::strlen (reference)));
        const auto used = out.getDataSize() + growth;
        out << " pad=\"" << pad (used) << "\">" << allFive << "</APVTS>";
        return out.toString();
    }

    juce::String shape (int index)
    {
        // In a value almost maximumSize long, each reference costs nearly maximumSize of work, so
        // this many just fit the bound.
        const auto atTheEnd = (int) (StateLimits::maximumReferenceWork / StateLimits::maximumSize);

        switch (index)
        {
            case 0: return header + "<APVTS note=\"" + pad (0) + "\">" + allFive + "</APVTS>";
            case 1: return header + "<APVTS note=\"" + pad ((size_t) atTheEnd * 5) + repeated ("&amp;", atTheEnd) + "\">" + allFive + "</APVTS>";
            case 2: return spread (1, "&amp;", 5);
            case 3: return spread (64, "&amp;", 5);
            case 4: return spread (4080, "&amp;", 5);
            case 5: return spread (4080, "\xc3\xa9", 6);
            case 6: return header + "<APVTS>" + allFive + repeated ("&amp;", 3000000) + "</APVTS>";
            default: return {};
        }
    }

    // Indexed by the same number as the cases of shape(), so a new shape needs a case, a name here
    // and a wider DenseRange below.
    const char* shapeNames[] = {
        "plain 16 MB value",         "references at the end of a 16 MB value", "one value of references",       "64 values of references",
        "4080 values of references", "4080 values of raw non-ASCII",           "3 M references in text content"
    };

    void restore (benchmark::State& state, bool rereadWritten)
    {
        auto blob = blobAround (shape ((int) state.range (0)));
        state.SetLabel (shapeNames[state.range (0)]);

        if (rereadWritten)
        {
            VelmoraAudioProcessor first;

            if (first.restoreState (blob.getData(), blob.getSize()).failed())
            {
                state.SkipWithError ("refused");
                return;
            }

            first.getStateInformation (blob);
        }

        // Scanned after any rewriting, so the counters describe the bytes the loop really
        // restores.
        const auto markup = MarkupScan::of (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
        state.counters["bytes"] = (double) blob.getSize();
        state.counters["references"] = (double) markup.references;
        state.counters["work"] = (double) markup.referenceWork;

        for (auto _ : state)
        {
            // A new processor each time gives every restore the same starting state; its
            // construction and destruction are part of the measured time.
            VelmoraAudioProcessor processor;

            if (processor.restoreState (blob.getData(), blob.getSize()).failed())
            {
                state.SkipWithError ("refused");
                return;
            }
        }
    }

    void restoreState (benchmark::State& state)
    {
        restore (state, false);
    }

    void rereadWritten (benchmark::State& state)
    {
        restore (state, true);
    }
}

BENCHMARK (restoreState)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (rereadWritten)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->Iterations (3);
