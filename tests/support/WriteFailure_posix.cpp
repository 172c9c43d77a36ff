#include "tests/support/WriteFailure.h"

#include <csignal>
#include <sys/resource.h>

struct ScopedWriteFailure::Cause
{
    Cause()
    {
        // A state is a few hundred bytes; its write fails (EFBIG instead of the signal).
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit { 16, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~Cause()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

ScopedWriteFailure::ScopedWriteFailure (const juce::File&)
    : cause (std::make_unique<Cause>())
{
}
ScopedWriteFailure::~ScopedWriteFailure() = default;
