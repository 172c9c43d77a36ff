#pragma once

#include "tests/e2e/SpawnedProcess.h"

#include <atomic>
#include <memory>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

/**
    A private JACK server for one test: the dummy back end, which needs no sound card and runs in
    real time on its own clock, under a name of its own so that parallel tests and any server of
    the machine stay apart. Clients find it through JACK_DEFAULT_SERVER. Stopped when this goes.
*/
class JackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int blockSize = 256;

    /** Starts the server; its log goes into `workFolder`. */
    explicit JackServer (const juce::File& workFolder);

    bool isReady() const noexcept { return ready; }
    const juce::String& getError() const { return error; }
    const juce::String& getName() const { return name; }

private:
    juce::String name;
    std::unique_ptr<SpawnedProcess> server;
    bool ready = false;
    juce::String error;
};

/**
    A JACK client that records what other clients' output ports play: two input ports, each
    connected to one port of the sound source, written into memory reserved for the whole
    recording. The test reads what was recorded so far while the recording goes on.
*/
class JackRecorder
{
public:
    JackRecorder (const juce::String& serverName, double maximumSeconds);
    ~JackRecorder();

    bool isReady() const noexcept { return client != nullptr; }
    const juce::String& getError() const { return error; }

    /** Waits for these ports to exist (the source may still be starting), then connects one to
        each of the recorder's inputs. */
    bool connect (const juce::StringArray& sourcePorts, int timeoutMs);

    /** The number of frames recorded so far; every frame before it may be read. */
    int getPosition() const noexcept { return position.load (std::memory_order_acquire); }

    /** Recorded samples of one channel, from `start` for `length` frames (both within getPosition()). */
    std::vector<float> read (int channel, int start, int length) const;

    double getSampleRate() const noexcept { return sampleRate; }

    /** How often the server reported a cycle that missed its time. */
    int getXruns() const noexcept { return xruns.load(); }

private:
    static int process (unsigned int numFrames, void* recorder);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<std::vector<float>> recording;
    std::atomic<int> position { 0 };
    std::atomic<int> xruns { 0 };
    double sampleRate = 0.0;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (JackRecorder)
};
