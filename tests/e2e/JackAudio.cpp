/*
 * Runs a private jackd process and records from it into memory. JackServer launches the daemon and
 * counts it as ready once a probe client can connect; with 256 frames at 48000 Hz, the period
 * handed to the dummy back end is 5333 microseconds. JackRecorder then opens its own client by
 * server name, reserves its buffers and activates, after which connect can link the source's
 * ports. From then on JACK's thread appends samples in process while the test thread reads, and
 * the atomic position is what separates finished frames from those still being written.
 */
#include "tests/e2e/JackAudio.h"

#include <jack/jack.h>
#include <algorithm>
#include <unistd.h>

namespace
{
    constexpr int serverStartTimeoutMs = 20000;
    constexpr int pollIntervalMs = 50;

    // Returns null when no server of that name answers: JackNoStartServer keeps the library from
    // launching one itself, and JackServerName makes it read the name from the extra last
    // argument.
    jack_client_t* openClient (const juce::String& clientName, const juce::String& serverName)
    {
        // The library prints every failed attempt while the server starts; the tests say what failed.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});

        jack_status_t status {};
        return jack_client_open (clientName.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName), &status, serverName.toRawUTF8());
    }
}

JackServer::JackServer (const juce::File& workFolder)
{
    // The process id separates parallel test processes, and the counter separates servers within
    // one process.
    static std::atomic<int> serversStarted { 0 };
    name = "velmora-e2e-" + juce::String (getpid()) + "-" + juce::String (++serversStarted);

    // No real-time scheduling, which the test machine may not grant; in its place synchronous
    // mode, in which each cycle waits for every client to finish, so that on a busy machine the
    // recording is late rather than broken. The dummy back end waits one period's duration (in
    // microseconds) between cycles, so that it runs in real time when it can.
    server = std::make_unique<SpawnedProcess> (
        SpawnedProcess::Options { { "jackd", "--no-realtime", "--sync", "--name", name, "-d", "dummy", "-r", juce::String (sampleRate), "-p",
                                    juce::String (blockSize), "-w", juce::String (blockSize * 1000000 / sampleRate) },
                                  {},
                                  workFolder.getChildFile ("jackd.log") });

    if (! server->isStarted())
    {
        error = "could not start jackd: " + server->getError();
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) serverStartTimeoutMs;

    // Also ends as soon as jackd exits, so a server that fails at startup is reported without
    // waiting out the full timeout.
    while (juce::Time::getMillisecondCounter() < deadline && server->isRunning())
    {
        if (auto* probe = openClient ("velmora-probe", name))
        {
            jack_client_close (probe);
            ready = true;
            return;
        }

        juce::Thread::sleep (pollIntervalMs);
    }

    error = "the JACK server \"" + name + "\" did not accept clients. Its output:\n" + server->readOutput();
}

//==============================================================================
JackRecorder::JackRecorder (const juce::String& serverName, double maximumSeconds)
{
    client = openClient ("velmora-recorder", serverName);

    if (client == nullptr)
    {
        error = "could not open a client on the JACK server \"" + serverName + "\"";
        return;
    }

    sampleRate = (double) jack_get_sample_rate (client);

    for (const auto* portName : { "in_1", "in_2" })
    {
        inputs.push_back (jack_port_register (client, portName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        // Sized in full before activation, because the process callback must not allocate. At
        // 48000 Hz, 120 seconds take 5,760,000 floats per channel.
        recording.emplace_back ((size_t) (maximumSeconds * sampleRate), 0.0f);
    }

    const auto countXrun = [] (void* recorder)
    {
        ++static_cast<JackRecorder*> (recorder)->xruns;
        return 0;
    };

    // The conditions run from left to right, so activation comes last, when ports, buffers and
    // callbacks are in place. On failure the client is closed and set to null, which makes
    // isReady() false and keeps the destructor from closing it again.
    if (std::find (inputs.begin(), inputs.end(), nullptr) != inputs.end() || jack_set_process_callback (client, process, this) != 0
        || jack_set_xrun_callback (client, countXrun, this) != 0 || jack_activate (client) != 0)
    {
        error = "could not set up the recording client";
        jack_client_close (client);
        client = nullptr;
    }
}

JackRecorder::~JackRecorder()
{
    if (client != nullptr)
    {
        // Deactivating first stops the callbacks before the buffers they write to are destroyed.
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackRecorder::connect (const juce::StringArray& sourcePorts, int timeoutMs)
{
    // One deadline covers all ports together, not each one separately.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (int i = 0; i < (int) inputs.size() && i < sourcePorts.size(); ++i)
    {
        while (jack_port_by_name (client, sourcePorts[i].toRawUTF8()) == nullptr)
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                error = "no JACK port " + sourcePorts[i] + " appeared";
                return false;
            }

            juce::Thread::sleep (pollIntervalMs);
        }

        // JACK connects only ports of active clients, so this relies on the constructor having
        // succeeded.
        if (jack_connect (client, sourcePorts[i].toRawUTF8(), jack_port_name (inputs[(size_t) i])) != 0)
        {
            error = "could not connect " + sourcePorts[i];
            return false;
        }
    }

    return true;
}

std::vector<float> JackRecorder::read (int channel, int start, int length) const
{
    const auto& samples = recording[(size_t) channel];
    // Clamped to what is recorded: at position 1000, a request for 200 frames from 900 yields 100.
    // The position may advance between the two calls, but it never goes back, so the range cannot
    // turn negative for a non-negative length.
    const auto first = (size_t) juce::jlimit (0, getPosition(), start);
    const auto last = (size_t) juce::jlimit (0, getPosition(), start + length);
    return { samples.begin() + (std::ptrdiff_t) first, samples.begin() + (std::ptrdiff_t) last };
}

int JackRecorder::process (unsigned int numFrames, void* self)
{
    auto& recorder = *static_cast<JackRecorder*> (self);
    const auto start = recorder.position.load (std::memory_order_relaxed);
    // The last block is cut to the space left: with room for 1000 frames and 768 recorded, a block
    // of 256 stores 232. After that the count is 0 and recording stops silently.
    const auto count = juce::jmin ((int) numFrames, (int) recorder.recording[0].size() - start);

    if (count <= 0)
        return 0;

    for (size_t c = 0; c < recorder.inputs.size(); ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder.inputs[c], numFrames));
        std::copy (in, in + count, recorder.recording[c].begin() + start);
    }

    // Published only after every channel is copied. The release store pairs with the acquire load
    // in getPosition(), so a reader that sees the new position also sees the samples before it.
    recorder.position.store (start + count, std::memory_order_release);
    return 0;
}
