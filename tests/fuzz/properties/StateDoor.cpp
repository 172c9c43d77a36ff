// The processor's one state door: a blob read, applied, written back and read again.

#include "tests/fuzz/properties/Properties.h"
#include "tests/fuzz/properties/PropertySupport.h"
#include "state/MarkupScan.h"
#include "engine/Parameters.h"
#include "state/StateBlob.h"
#include "engine/VelmoraAudioProcessor.h"

#include <array>
#include <cmath>

namespace
{
    juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    std::array<float, parameterTable.size()> valuesOf (VelmoraAudioProcessor& processor)
    {
        std::array<float, parameterTable.size()> values {};

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values[i] = processor.apvts.getRawParameterValue (parameterTable[i].id)->load();

        return values;
    }

    /** The reference work of reading a blob's text, counted by the door's own scan (0 for what
        is not a blob with a readable length). */
    std::uint64_t readingWork (const void* data, size_t size)
    {
        if (size <= 8)
            return 0;

        const auto stated = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const auto length = juce::jmin (stated, size - 8);
        return MarkupScan::of (static_cast<const char*> (data) + 8, length).referenceWork;
    }
}

namespace FuzzProperties
{
    std::string stateDoor (const std::uint8_t* data, size_t size)
    {
        // One processor for the whole run, as a host keeps one, brought back to the same start
        // for every input so that an input's verdict does not depend on the ones before it.
        static VelmoraAudioProcessor processor;
        static const juce::MemoryBlock start = stateOf (processor);

        if (processor.restoreState (start.getData(), start.getSize()).failed())
            return "the processor's own default state is refused";

        const auto checked = processor.checkState (data, size);
        const auto restored = processor.restoreState (data, size);
        const auto after = stateOf (processor);

        if (checked.wasOk() != restored.wasOk())
            return "checkState and restoreState answer differently";

        if (restored.failed())
        {
            if (restored.getErrorMessage().isEmpty())
                return "a refusal says no reason";

            if (after != start)
                return "a refused state changed the state: " + restored.getErrorMessage().toStdString();

            return {};
        }

        // Accepted: every parameter has a usable value within its range.
        for (const auto& row : parameterTable)
        {
            const auto* parameter = processor.apvts.getRawParameterValue (row.id);

            if (parameter == nullptr)
                return std::string ("a parameter is gone: ") + row.id;

            const auto value = parameter->load();

            if (! std::isfinite (value) || value < row.minimum || value > row.maximum)
                return std::string ("parameter ") + row.id + " holds " + std::to_string (value) + ", outside its range";
        }

        const auto values = valuesOf (processor);

        // What is written back is accepted again, reads back to itself, and is no dearer to read.
        if (after.getSize() > StateLimits::maximumSize)
            return "the state written back is larger than a state may be";

        if (const auto again = processor.checkState (after.getData(), after.getSize()); again.failed())
            return "the state written back is refused: " + again.getErrorMessage().toStdString();

        if (const auto again = processor.restoreState (after.getData(), after.getSize()); again.failed())
            return "the state written back is not restored: " + again.getErrorMessage().toStdString();

        // The same sound: every value exactly as before. (The text of a value the restore did not
        // move may stay as it was given, "0.40", where one that moved is written in full.)
        if (const auto again = valuesOf (processor); again != values)
        {
            std::string listed;

            for (size_t i = 0; i < values.size(); ++i)
                listed += std::string (" ") + parameterTable[i].id + " " + std::to_string (values[i]) + "->" + std::to_string (again[i]);

            return "the state written back does not read back to the same values:" + listed + ", " + PropertySupport::difference (after, stateOf (processor));
        }

        if (readingWork (after.getData(), after.getSize()) > readingWork (data, size))
            return "the state written back takes more reference work to read than the state given ("
                 + std::to_string (readingWork (after.getData(), after.getSize())) + " against " + std::to_string (readingWork (data, size)) + ")";

        return {};
    }
}
