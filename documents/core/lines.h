#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::documents {

// The rules of a count line that every count document shares. Where the server works a rule
// out itself (in a statement that writes many lines at once), its SQL text is made here, beside
// the C++ rule, from the same columns.

/// A line's name among its document's counts: product, warehouse, and the location it is
/// counted in (countedLocation). Big5 bytes, empty for a column the line leaves null.
struct LineKey {
    std::string product;
    std::string warehouse;
    std::string location;
    friend bool operator==(const LineKey&, const LineKey&) = default;
};

struct LineKeyHash {
    std::size_t operator()(const LineKey& k) const noexcept;
};

/// The location a line is counted in: where the terminal or a scan found it (PUT_ID), else
/// where it belongs (PUT_IT).
std::string countedLocation(std::string_view putId, std::string_view putIt);
/// The same rule in SQL, over the columns of the table `alias` names (none: unqualified).
std::string countedLocationSql(std::string_view alias = {});
/// The warehouse of a key in SQL: STOCK_ID, empty for null.
std::string keyWarehouseSql(std::string_view alias = {});
/// The conditions that name the lines of one key in a document, parameters (document,
/// product, warehouse, location): the product first, so the line index finds them.
std::string keyConditionSql();

/// ER_QTY of a count: the counted quantity less the quantity on hand, a null quantity on hand
/// counting as 0; none for a line not counted.
std::optional<double> difference(std::optional<double> counted, std::optional<double> onHand);
/// The same rule in SQL: `counted` (an SQL expression) less the line's NOW_QTY.
std::string differenceSql(std::string_view counted);

/// What a unit of a line's product is worth: AVG_COST when the line has one, else STD_COST,
/// else 0.
double unitCost(std::optional<double> avgCost, std::optional<double> stdCost);
/// The value of a difference at `unitCost`; none for a line not counted.
std::optional<double> differenceValue(std::optional<double> difference, double unitCost);

} // namespace varnok::documents
