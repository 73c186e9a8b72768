#pragma once

#include "data/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnok::documents::results {

// Cells to and from the server, null standing for an empty text or a missing number.
inline data::Value text(std::string_view bytes) { return data::Value::fromBytes(bytes); }
inline data::Value number(std::optional<double> v) { return v ? data::Value::fromDouble(*v) : data::Value(); }
inline std::string bytes(const data::Value& v) { return std::string(v.bytes()); }
inline std::optional<double> number(const data::Value& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

} // namespace varnok::documents::results
