#include "engine/FiniteParameter.h"

#include <cmath>

namespace
{
    // The framework's parameter keeps its value in a private member that only its own (private)
    // setValue writes, so an override that filters the value cannot hand it on and has to store
    // it itself. The one place where the language lets code name a private member is the
    // argument of an explicit template instantiation: the instantiation below hands the member's
    // address to a friend function, which the override then calls.
    struct StoredValue
    {
        using Member = std::atomic<float> juce::AudioParameterFloat::*;
        friend Member memberOf (StoredValue);
    };

    template<typename Tag, typename Tag::Member member>
    struct Expose
    {
        friend typename Tag::Member memberOf (Tag) { return member; }
    };

    template struct Expose<StoredValue, &juce::AudioParameterFloat::value>;
}

FiniteParameter::FiniteParameter (const ParameterInfo& info)
    : juce::AudioParameterFloat (info.id, info.name, info.minimum, info.maximum, info.defaultValue)
{
}

void FiniteParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Exactly what the framework's setValue does.
    (this->*memberOf (StoredValue {})) = convertFrom0to1 (newValue);
    valueChanged (get());
}
