#pragma once

// Just enough JSON for the samples' expected rows: one array of scalars per line. Numbers keep
// whether they were written as whole numbers ("11") or not ("11.0"), which QJsonDocument
// would lose.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::test {

struct JsonValue {
    enum class Kind { Null, Bool, Int, Float, String };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string text; ///< UTF-8

    bool operator==(const JsonValue&) const = default;
};

std::string describe(const JsonValue& v);

/// One line's array; nothing when the line is not one.
std::optional<std::vector<JsonValue>> parseJsonArray(std::string_view line);

} // namespace varnok::test
