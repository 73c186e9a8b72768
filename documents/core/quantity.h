#pragma once

#include <string_view>
#include <variant>

namespace varnok::documents {

// A quantity a clerk or a terminal hands in: a plain decimal within what PT_COUNT.QTY keeps.
// Anything else is refused as it stands, never read as another number ("1,5" is not 15,
// "1e308" is not 1308).

/// The largest quantity a count takes, and the decimals it keeps (those the grid shows).
inline constexpr double kMaxQuantity = 999999999;
inline constexpr int kQuantityDecimals = 4;
/// Longer text is refused before it is read: nine digits, a point, four decimals and a sign
/// leave room for a few leading zeros.
inline constexpr std::size_t kMaxQuantityText = 20;

/// Why a text is not a quantity.
enum class QuantityFault {
    Empty,
    NotNumber,     ///< letters, nan, inf, a second point, spaces inside
    Comma,         ///< "1,5": neither 15 nor 1.5
    Exponent,      ///< "1e5"
    Negative,      ///< a sign where none is allowed
    TooManyDecimals,
    TooLarge,
    TooLong,
};

enum class Sign { Positive, Either };

/// The quantity of `text` (ASCII or UTF-8, spaces around it ignored): digits with at most one
/// point and kQuantityDecimals decimals, a leading '-' only where `sign` allows it, at most
/// kMaxQuantity either way.
std::variant<double, QuantityFault> parseQuantity(std::string_view text, Sign sign = Sign::Positive);

} // namespace varnok::documents
