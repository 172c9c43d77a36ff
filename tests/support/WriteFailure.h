#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/**
    While it lives, writing `target` fails with a real error of the operating system, as when a
    disk is full or a file is locked: on Linux a file size limit far below any state (the write
    fails part-way), on Windows the target held open by another handle that shares nothing (the
    finished file cannot replace it).
*/
class ScopedWriteFailure
{
public:
    explicit ScopedWriteFailure (const juce::File& target);
    ~ScopedWriteFailure();

private:
    struct Cause;
    std::unique_ptr<Cause> cause;
};
