/*
 * Turns the flags and counts of a finished MarkupScan into words for the first limit broken, or an
 * empty string when none is. Both public checks start with form and nesting and end with reference
 * work; the one for states tests the element and attribute counts in between.
 */
#include "state/StateLimits.h"
#include "state/MarkupScan.h"

namespace StateLimits
{
    juce::String largerThan (juce::int64 maximumBytes)
    {
        // Whole division drops a remainder: 16777216 bytes give 16, but 1572864 would give 1.
        return "it is larger than " + juce::String (maximumBytes / (1024 * 1024)) + " MB";
    }

    namespace
    {
        juce::String formOrNesting (const MarkupScan& markup)
        {
            if (markup.hasDeclaration)
                return "its XML has a document type or entity declaration";

            if (markup.hasInstruction)
                return "its XML has a processing instruction (<?) besides its declaration";

            if (markup.hasMalformedTag)
                return "its XML has a tag that is not names and quoted values";

            if (markup.hasUnknownReference)
                return "its XML has a '&' that is not a reference";

            // The limit itself is allowed: 32 levels pass and 33 are refused.
            if (markup.deepestNesting > maximumNesting)
                return "its XML nests more than " + juce::String (maximumNesting) + " levels deep";

            return {};
        }

        juce::String references (const MarkupScan& markup)
        {
            // The limit is 268435456: 1024 references in one value of length 262144 reach it
            // exactly and still pass.
            if (markup.referenceWork > maximumReferenceWork)
                return "its XML has too many character references (&...;) for the length of its values";

            return {};
        }
    }

    juce::String problemWithMarkup (const MarkupScan& markup)
    {
        if (const auto problem = formOrNesting (markup); problem.isNotEmpty())
            return problem;

        return references (markup);
    }

    juce::String problemWithStateMarkup (const MarkupScan& markup)
    {
        if (const auto problem = formOrNesting (markup); problem.isNotEmpty())
            return problem;

        if (markup.elements > maximumElements)
            return "its XML has more than " + juce::String (maximumElements) + " elements";

        if (markup.attributes > maximumAttributes)
            return "its XML has more than " + juce::String (maximumAttributes) + " attributes";

        return references (markup);
    }
}
