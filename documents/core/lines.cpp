/*
 * Keeps the rules of a count line as pairs, one in C++ and one as SQL text. Both halves of a pair
 * must give the same result for nulls and empty texts, so a change to one needs the same change in
 * the other.
 */
#include "documents/core/lines.h"

#include <functional>

namespace varnok::documents {

namespace {

std::string column(std::string_view alias, const char* name)
{
    return alias.empty() ? std::string(name) : std::string(alias) + "." + name;
}

} // namespace

std::size_t LineKeyHash::operator()(const LineKey& k) const noexcept
{
    std::hash<std::string> h;
    // The multipliers tell the columns apart: under a plain XOR, equal product and warehouse texts
    // would cancel out.
    return h(k.product) ^ (h(k.warehouse) * 31) ^ (h(k.location) * 1009);
}

std::string countedLocation(std::string_view putId, std::string_view putIt)
{
    return std::string(putId.empty() ? putIt : putId);
}

std::string countedLocationSql(std::string_view alias)
{
    // NULLIF makes an empty PUT_ID null, so COALESCE moves on to PUT_IT as the C++ rule does.
    return "COALESCE(NULLIF(" + column(alias, "PUT_ID") + ", ''), " + column(alias, "PUT_IT") + ", '')";
}

std::string keyWarehouseSql(std::string_view alias)
{
    return "COALESCE(" + column(alias, "STOCK_ID") + ", '')";
}

std::string keyConditionSql()
{
    return "MASTERBILLID = ? and PROD_ID = ? and " + keyWarehouseSql() + " = ? and " + countedLocationSql() + " = ?";
}

std::optional<double> difference(std::optional<double> counted, std::optional<double> onHand)
{
    if (!counted)
        return std::nullopt;
    return *counted - onHand.value_or(0.0);
}

std::string differenceSql(std::string_view counted)
{
    return std::string(counted) + " - COALESCE(NOW_QTY, 0)";
}

double unitCost(std::optional<double> avgCost, std::optional<double> stdCost)
{
    // An average cost of 0 is used as it is.
    if (avgCost)
        return *avgCost;
    return stdCost.value_or(0.0);
}

std::optional<double> differenceValue(std::optional<double> difference, double unitCost)
{
    if (!difference)
        return std::nullopt;
    return *difference * unitCost;
}

} // namespace varnok::documents
