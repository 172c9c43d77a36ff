/*
 * Builds the Turtle text of one LV2 preset by joining its arguments into a fixed template, with
 * nothing escaped or checked on the way.
 */
#include "tools/sounds/Lv2PresetText.h"

namespace Lv2PresetText
{
    juce::String make (const juce::String& presetUri, const juce::String& pluginUri, const juce::String& label, const juce::String& description,
                       const juce::MemoryBlock& stateBlob)
    {
        juce::String text;
        // The state needs no escaping either: toBase64Encoding gives the byte count, a dot, and
        // then only letters, digits, '.' and '+', none of which can end a Turtle string.
        text << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
             << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
             << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
             << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
             << "\n"
             << "<" << presetUri << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label \"" << label << "\" ;\n"
             << "\trdfs:comment \"" << description << "\" ;\n"
             << "\tstate:state [\n"
             << "\t\t<" << pluginUri << ":StateString> \"" << stateBlob.toBase64Encoding() << "\"\n"
             << "\t] .\n";
        return text;
    }
}
