#pragma once

#include <cstddef>
#include <functional>

/** Asks the caller whether to stop once every so many steps of a long task (reading a huge MIDI
    file, ordering its events), so that Ctrl-C is answered at once; remembers a yes. */
class StopCheck
{
public:
    using Request = std::function<bool()>;

    static constexpr size_t stepsBetweenQuestions = 16384;

    explicit StopCheck (Request request)
        : stopRequested (std::move (request))
    {
    }

    /** Counts a step; true once the caller has asked to stop. */
    bool operator()()
    {
        if (++steps % stepsBetweenQuestions == 0 && stopRequested != nullptr && stopRequested())
            stopped = true;

        return stopped;
    }

    bool hasStopped() const noexcept { return stopped; }

private:
    Request stopRequested;
    size_t steps = 0;
    bool stopped = false;
};
