#pragma once

#include "tools/render/RenderError.h"

#include <utility>
#include <variant>

/** Either a value or the RenderError that prevented it, so that each step can hand back one or the other. */
template<typename Value>
class Expected
{
public:
    Expected (Value value)
        : content (std::move (value))
    {
    }
    Expected (RenderError error)
        : content (std::move (error))
    {
    }

    bool hasValue() const noexcept { return std::holds_alternative<Value> (content); }
    explicit operator bool() const noexcept { return hasValue(); }

    Value& value() { return std::get<Value> (content); }
    const Value& value() const { return std::get<Value> (content); }
    const RenderError& error() const { return std::get<RenderError> (content); }

private:
    std::variant<Value, RenderError> content;
};
