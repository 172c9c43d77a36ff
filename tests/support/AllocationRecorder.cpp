/*
 * Counts by difference on the thread's AllocationHooks record: the constructor keeps the running
 * total and switches recording on, and stop() keeps the total again and switches it off. The
 * describing methods turn the stored addresses into sites anew on each call. They read the same
 * record, so they belong on the recording thread, before another recorder there clears the list.
 */
#include "tests/support/AllocationRecorder.h"
#include "tests/support/AllocationHooks.h"

AllocationRecorder::AllocationRecorder() noexcept
{
    // Comes before recording starts, so that plug-ins loaded since the last recorder are hooked
    // and this work is not counted.
    AllocationHooks::coverLoadedBinaries();
    auto* record = AllocationHooks::threadRecord (true);
    jassert (record != nullptr && ! record->recording);
    record->recordedCallers = 0;
    startCount = record->allocations;
    record->recording = true;
}

AllocationRecorder::~AllocationRecorder()
{
    stop();
}

void AllocationRecorder::stop() noexcept
{
    // Lets the destructor follow an explicit stop() without changing endCount.
    if (! isRecording)
        return;

    auto* record = AllocationHooks::threadRecord (false);
    record->recording = false;
    endCount = record->allocations;
    isRecording = false;
}

std::size_t AllocationRecorder::count() const noexcept
{
    return (isRecording ? AllocationHooks::threadRecord (false)->allocations : endCount) - startCount;
}

juce::String AllocationRecorder::Site::toString() const
{
    return binary + " +" + offset + ": " + function;
}

std::vector<AllocationRecorder::Site> AllocationRecorder::describeEach() const
{
    // Building the sites allocates, which would add to the very list being read.
    jassert (! isRecording);
    const auto& record = *AllocationHooks::threadRecord (false);
    std::vector<Site> sites;

    // Only the first 256 callers are stored: after 300 allocations count() gives 300, but there
    // are 256 sites.
    for (std::size_t i = 0; i < record.recordedCallers; ++i)
    {
        const auto caller = AllocationHooks::describeCaller (record.callers[i]);
        sites.push_back ({ caller.binary, caller.function, caller.offset, AllocationHooks::setsUpThreadStorage (caller) });
    }

    return sites;
}

juce::String AllocationRecorder::describe() const
{
    juce::StringArray lines;

    for (const auto& site : describeEach())
        lines.add (site.toString());

    return lines.joinIntoString ("\n");
}

std::size_t AllocationRecorder::countFromBinary (const juce::String& fileName) const
{
    std::size_t result = 0;

    for (const auto& site : describeEach())
        result += site.binary.equalsIgnoreCase (fileName) ? 1u : 0u;

    return result;
}

std::size_t AllocationRecorder::countThreadStorageSetUp() const
{
    std::size_t result = 0;

    for (const auto& site : describeEach())
        result += site.setsUpThreadStorage ? 1 : 0;

    return result;
}

bool AllocationRecorder::isAvailable() noexcept
{
    return AllocationHooks::areAvailable();
}
