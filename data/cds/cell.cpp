/*
 * Builds, reads and compares the tagged values that stand for one packet field. The factories pair
 * a kind with a payload, several kinds sharing one payload type, and the typed getters go through
 * get(), which checks that payload type before handing out a reference. Strings and row lists sit
 * behind shared pointers to const data, so a copied cell points at the same storage and equality
 * has to look through the pointers.
 */
#include "data/cds/cell.h"

#include <stdexcept>

namespace varnok::cds {

Cell Cell::text(std::string bytes)
{
    return {Kind::Text, std::make_shared<const std::string>(std::move(bytes))};
}
Cell Cell::wideText(std::u16string text)
{
    return {Kind::WideText, std::make_shared<const std::u16string>(std::move(text))};
}
Cell Cell::integer(std::int64_t v) { return {Kind::Integer, v}; }
Cell Cell::unsignedInteger(std::uint64_t v) { return {Kind::Unsigned, v}; }
Cell Cell::boolean(bool v) { return {Kind::Boolean, v}; }
Cell Cell::real(double v) { return {Kind::Float, v}; }
Cell Cell::decimal(std::string text)
{
    return {Kind::Decimal, std::make_shared<const std::string>(std::move(text))};
}
// Widened to std::int64_t so that Date and Time use the same payload type as Integer and can be
// read through integer().
Cell Cell::date(std::int32_t dayNumber) { return {Kind::Date, std::int64_t{dayNumber}}; }
Cell Cell::time(std::int32_t msOfDay) { return {Kind::Time, std::int64_t{msOfDay}}; }
Cell Cell::timestamp(double ms) { return {Kind::Timestamp, ms}; }
Cell Cell::sqlTimestamp(const SqlTimestamp& v) { return {Kind::SqlTimestamp, v}; }
Cell Cell::bytes(std::string raw)
{
    return {Kind::Bytes, std::make_shared<const std::string>(std::move(raw))};
}
Cell Cell::table(std::vector<Row> rows)
{
    return {Kind::Table, std::make_shared<const std::vector<Row>>(std::move(rows))};
}

// The check is on the payload type, not the kind: integer() works on a Date cell, but a Null cell
// holds std::monostate and makes each getter throw.
template <typename T> const T& Cell::get(const char* what) const
{
    if (const T* p = std::get_if<T>(&payload_))
        return *p;
    throw std::logic_error(std::string("a ") + kindName(kind_) + " cell read as " + what);
}

const std::string& Cell::bytes() const { return *get<std::shared_ptr<const std::string>>("bytes"); }
const std::u16string& Cell::wideText() const
{
    return *get<std::shared_ptr<const std::u16string>>("wide text");
}
std::int64_t Cell::integer() const { return get<std::int64_t>("integer"); }
std::uint64_t Cell::unsignedInteger() const { return get<std::uint64_t>("unsigned integer"); }
bool Cell::boolean() const { return get<bool>("boolean"); }
double Cell::real() const { return get<double>("double"); }
const SqlTimestamp& Cell::sqlTimestamp() const { return get<SqlTimestamp>("SQL timestamp"); }
const std::vector<Row>& Cell::table() const
{
    return *get<std::shared_ptr<const std::vector<Row>>>("table");
}

bool operator==(const Cell& a, const Cell& b)
{
    // Kinds come first because payload types are shared: Text "1" and Decimal "1" hold equal
    // strings but are different cells.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Cell::Kind::Text:
    case Cell::Kind::Decimal:
    case Cell::Kind::Bytes:
        // Comparing payload_ here would compare the shared pointers, so two equal texts stored
        // separately would come out unequal.
        return a.bytes() == b.bytes();
    case Cell::Kind::WideText:
        return a.wideText() == b.wideText();
    case Cell::Kind::Table:
        return a.table() == b.table();
    default:
        return a.payload_ == b.payload_;
    }
}

const char* kindName(Cell::Kind kind) noexcept
{
    switch (kind) {
    case Cell::Kind::Null: return "null";
    case Cell::Kind::Text: return "text";
    case Cell::Kind::WideText: return "wide text";
    case Cell::Kind::Integer: return "integer";
    case Cell::Kind::Unsigned: return "unsigned integer";
    case Cell::Kind::Boolean: return "boolean";
    case Cell::Kind::Float: return "float";
    case Cell::Kind::Decimal: return "decimal";
    case Cell::Kind::Date: return "date";
    case Cell::Kind::Time: return "time";
    case Cell::Kind::Timestamp: return "timestamp";
    case Cell::Kind::SqlTimestamp: return "SQL timestamp";
    case Cell::Kind::Bytes: return "bytes";
    case Cell::Kind::Table: return "table";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

} // namespace varnok::cds
