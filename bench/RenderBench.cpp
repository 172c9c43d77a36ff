#include "tools/render/MidiSchedule.h"
#include "tools/render/RenderTool.h"

#include <benchmark/benchmark.h>
#include <sstream>

namespace
{
    /** A format 1 file of `numTracks` tracks that together hold `megabytes` of events, all at
        tick 0: note-ons and their note-offs (note-ons of velocity 0) in turn, in running status,
        three bytes an event. With several tracks, every note-on waits for the note-offs of the
        others, the most work the ordering of one instant can take. */
    juce::MemoryBlock crowdedFile (int numTracks, juce::int64 megabytes, juce::int64& numEvents)
    {
        const auto eventsPerTrack = (megabytes * 1024 * 1024 - 14) / numTracks / 3 - 8;
        juce::MemoryOutputStream file;
        file.write ("MThd\0\0\0\x06\0\x01", 10);
        file.writeShortBigEndian ((short) numTracks);
        file.writeShortBigEndian (480);

        for (int t = 0; t < numTracks; ++t)
        {
            juce::MemoryOutputStream track;
            track.write ("\0\x90\x3c\x64", 4);

            for (juce::int64 i = 1; i < eventsPerTrack; ++i)
            {
                track.writeByte (0);
                track.writeByte ((char) (36 + (i / 2) % 48));
                track.writeByte (i % 2 == 0 ? 100 : 0);
            }

            track.write ("\0\xff\x2f\0", 4);
            file.write ("MTrk", 4);
            file.writeIntBigEndian ((int) track.getDataSize());
            file << track.getMemoryBlock();
        }

        numEvents = eventsPerTrack * numTracks;
        return file.getMemoryBlock();
    }

    /** The whole command on that file, as velmora-render runs it: reading, ordering, rendering
        every event through the synth (a block of audio after them), writing the WAV file. */
    void renderCrowdedFile (benchmark::State& state)
    {
        const auto numTracks = (int) state.range (0);
        const auto megabytes = state.range (1);
        juce::int64 numEvents = 0;
        const auto folder = juce::File::createTempFile ("render-bench");
        folder.createDirectory();
        const auto bytes = crowdedFile (numTracks, megabytes, numEvents);
        folder.getChildFile ("crowded.mid").replaceWithData (bytes.getData(), bytes.getSize());

        if ((juce::int64) bytes.getSize() > MidiSchedule::maximumFileSize)
            state.SkipWithError ("the file is larger than the renderer reads");

        for (auto _ : state)
        {
            std::ostringstream out, err;
            RenderTool::Environment environment { out, err, false, folder };

            if (RenderTool::run (std::vector<std::string> { "crowded.mid", "--out", "crowded.wav", "--quiet", "--tail", "0.01" }, environment) != 0)
                state.SkipWithError (err.str().c_str());
        }

        folder.deleteRecursively();
        state.counters["events"] = (double) numEvents;
        state.counters["ns_per_event"] =
            benchmark::Counter ((double) numEvents * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (renderCrowdedFile)
    ->ArgNames ({ "tracks", "megabytes" })
    ->Args ({ 1, 4 })
    ->Args ({ 1, 8 })
    ->Args ({ 64, 4 })
    ->Args ({ 64, 8 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime (1.0);
