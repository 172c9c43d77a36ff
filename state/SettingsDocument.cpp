#include "state/SettingsDocument.h"
#include "state/StateLimits.h"
#include "state/MarkupScan.h"
#include "state/StateBlob.h"

namespace
{
    struct Key
    {
        const char* name;
        size_t maximumBytes;
        bool isMarkup;   // the framework parses it again as XML
        bool isNumber = false;   // the framework reads it as a whole number
    };

    // The keys the framework's standalone window and its holder write, and no others. A stored
    // state's text is a third larger than its blob.
    const Key keys[] = {
        { "filterState", StateLimits::maximumSize / 3 * 4 + 64, false },
        { "audioSetup", 64 * 1024, true },
        { "shouldMuteInput", 16, false, true },
        { "windowX", 16, false, true },
        { "windowY", 16, false, true },
        { "lastStateFile", 64 * 1024, false },
    };

    constexpr int namedDropsAtMost = 5;

    const Key* findKey (const juce::String& name)
    {
        for (const auto& key : keys)
            if (name == key.name)
                return &key;

        return nullptr;
    }

    /** The rules of a state, for any markup the framework is about to parse. */
    juce::String problemWithMarkup (const char* text, size_t numBytes)
    {
        const auto markup = MarkupScan::of (text, numBytes);

        return StateLimits::problemWithMarkup (markup);
    }

    juce::String problemWithMarkup (const juce::String& text)
    {
        return problemWithMarkup (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** The work of reading `value` back once it is written as an attribute: each kept value may
        take its share of the bound, so that the whole file reads back within it. */
    std::uint64_t workAsWritten (const juce::String& value)
    {
        juce::XmlElement element ("V");
        element.setAttribute ("v", value);
        const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return MarkupScan::of (text.toRawUTF8(), text.getNumBytesAsUTF8()).referenceWork;
    }

    juce::String valueOf (const juce::XmlElement& element)
    {
        if (auto* child = element.getFirstChildElement())
            return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        return element.getStringAttribute ("val");
    }
}

namespace SettingsDocument
{
    juce::String problemWithValue (const juce::String& name, const juce::String& value)
    {
        const auto* key = findKey (name);

        if (key == nullptr)
            return "it is not a setting of this program";

        if (value.getNumBytesAsUTF8() > key->maximumBytes)
            return "it is larger than " + juce::String ((juce::int64) key->maximumBytes) + " bytes";

        if (key->isMarkup)
            if (const auto problem = problemWithMarkup (value); problem.isNotEmpty())
                return problem;

        // The framework reads these as whole numbers, counting digits into an int without a bound.
        if (key->isNumber && ! (value.trimCharactersAtStart ("-").containsOnly ("0123456789") && value.trimCharactersAtStart ("-").trimCharactersAtStart ("0").length() <= 9))
            return "it is not a whole number of at most 9 digits";

        if (workAsWritten (value) > StateLimits::maximumReferenceWork / (std::uint64_t) std::size (keys))
            return "it has too many characters that are written as references (&...;)";

        return {};
    }

    std::optional<Contents> read (const juce::MemoryBlock& bytes, juce::String& whyNot)
    {
        const auto* text = static_cast<const char*> (bytes.getData());
        const auto length = bytes.getSize();

        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            whyNot = "its text is not UTF-8";
        else
            whyNot = problemWithMarkup (text, length);

        if (whyNot.isNotEmpty())
            return std::nullopt;

        const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));

        if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        {
            whyNot = "it is not a settings file";
            return std::nullopt;
        }

        Contents contents;
        int unnamedDrops = 0;

        for (auto* element : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = element->getStringAttribute ("name");
            auto problem = contents.values.containsKey (name) ? juce::String ("it is there twice") : problemWithValue (name, valueOf (*element));

            if (problem.isEmpty())
                contents.values.set (name, valueOf (*element));
            else if (contents.dropped.size() < namedDropsAtMost)
                contents.dropped.add ("the value \"" + name.substring (0, 40) + "\" because " + problem);
            else
                ++unnamedDrops;
        }

        if (unnamedDrops > 0)
            contents.dropped.add (juce::String (unnamedDrops) + " more values");

        return contents;
    }

    juce::MemoryBlock write (const juce::StringPairArray& values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (int i = 0; i < values.size(); ++i)
        {
            auto* element = root.createNewChildElement ("VALUE");
            element->setAttribute ("name", values.getAllKeys()[i]);
            element->setAttribute ("val", values.getAllValues()[i]);
        }

        juce::MemoryOutputStream out;
        root.writeTo (out);
        return out.getMemoryBlock();
    }
}
