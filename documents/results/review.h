#pragma once

#include "documents/results/lines.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok::data {
class Connection;
}

namespace varnok::documents::results {

/// The tolerance of a document: a difference is beyond it when its quantity is more than
/// `percent` percent of the quantity on hand, or its value more than `value`. With neither
/// set, every difference is beyond it.
struct Tolerance {
    std::optional<double> percent;
    std::optional<double> value;
};

Tolerance loadTolerance(data::Connection& connection, const std::string& document);
void saveTolerance(data::Connection& connection, const std::string& document, const Tolerance& tolerance);

/// A counted line whose difference is not 0 and exceeds the tolerance. A quantity on hand of
/// 0 makes every difference beyond a percentage.
bool beyondTolerance(LineView line, const Tolerance& tolerance);

enum class LineFilter { All, Differences, Uncounted, BeyondTolerance, Recount };
bool matches(LineView line, LineFilter filter, const Tolerance& tolerance);

struct Totals {
    int lines = 0;
    int counted = 0;
    int uncounted = 0;
    int differing = 0;
    double differenceQty = 0;
    double differenceValue = 0; ///< gains less losses, at AVG_COST else STD_COST
    double gainValue = 0;
    double lossValue = 0; ///< a positive amount
};
Totals totals(const ResultLines& lines);

/// Marks (or unmarks) lines for a recount. Refused, like a count, once the stock is adjusted.
void markRecount(data::Connection& connection, const std::string& document, const std::vector<LineKey>& keys,
                 bool marked, const std::string& user);

/// The keys of the lines beyond the tolerance, once each, in line order.
std::vector<LineKey> keysBeyond(const ResultLines& lines, const Tolerance& tolerance);

} // namespace varnok::documents::results
