/*
 * Turns typed text into a number in three passes: trim and bound the text, scan it once to name
 * its fault, then convert what is left. The scan counts digits as it goes, so size and decimals
 * are judged on the text before any rounding.
 */
#include "documents/core/quantity.h"

#include <charconv>
#include <string>

namespace varnok::documents {

std::variant<double, QuantityFault> parseQuantity(std::string_view text, Sign sign)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return QuantityFault::Empty;
    if (text.size() > kMaxQuantityText)
        return QuantityFault::TooLong;

    std::string_view body = text;
    const bool negative = body.front() == '-';
    if (negative || body.front() == '+') {
        if (sign == Sign::Positive && negative)
            return QuantityFault::Negative;
        // A plus sign is refused under either Sign.
        if (!negative)
            return QuantityFault::NotNumber;
        body.remove_prefix(1);
    }
    std::size_t digits = 0, decimals = 0, integer = 0;
    bool point = false, leading = true;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            ++digits;
            // Leading zeros count as digits but not towards the integer length: "007.50" gives
            // digits 5, integer 1, decimals 2.
            if (point)
                ++decimals;
            else if (!(leading && c == '0')) {
                leading = false;
                ++integer;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == ',') {
            return QuantityFault::Comma;
        } else if ((c == 'e' || c == 'E') && digits > 0) {
            // Needs a digit before it: "1e5" is an Exponent, "e5" is NotNumber.
            return QuantityFault::Exponent;
        } else {
            return QuantityFault::NotNumber;
        }
    }
    // Catches a lone "-" or ".".
    if (digits == 0)
        return QuantityFault::NotNumber;
    if (integer > 9)
        return QuantityFault::TooLarge;
    if (decimals > static_cast<std::size_t>(kQuantityDecimals))
        return QuantityFault::TooManyDecimals;

    // Only digits and a point are left: strtod reads them exactly as written, in any locale.
    std::string plain(body);
    // ".5" becomes "0.5", and below "5." becomes "5".
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    if (plain.back() == '.')
        plain.pop_back();
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size())
        return QuantityFault::NotNumber;
    // The digit count lets 999999999.5 through; this stops it.
    if (value > kMaxQuantity)
        return QuantityFault::TooLarge;
    return negative ? -value : value;
}

} // namespace varnok::documents
