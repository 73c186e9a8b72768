#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace varnok::cds {

class Cell;
using Row = std::vector<Cell>;

/// The SQL timestamp of a packet (field type 17); the offset is used by type 36 only.
struct SqlTimestamp {
    std::int16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fraction = 0; ///< milliseconds
    std::int16_t offsetHour = 0;
    std::int16_t offsetMinute = 0;

    bool operator==(const SqlTimestamp&) const = default;
};

/// One value of a packet, kept as the file holds it so that a file is written back unchanged.
///
/// Text is the file's bytes in its ANSI code page, undecoded (nothing in a packet names the code
/// page); WideText is UTF-16 (UNICODE fields, wide memos, and text read from UTF-8 XML). Decimal
/// is BCD as plain decimal text ("-123.45"). Date is a day number, Time milliseconds of the
/// day, Timestamp milliseconds since day 0 (see datetime.h). Table holds a nested table's rows.
///
/// Texts, bytes and tables are shared between copies: the versions of a record in a change log
/// hand the same blob on from one to the next, and a copy must not cost its size again.
class Cell {
public:
    enum class Kind : std::uint8_t {
        Null, Text, WideText, Integer, Unsigned, Boolean, Float, Decimal,
        Date, Time, Timestamp, SqlTimestamp, Bytes, Table,
    };

    Cell() = default;
    static Cell text(std::string bytes);
    static Cell wideText(std::u16string text);
    static Cell integer(std::int64_t v);
    static Cell unsignedInteger(std::uint64_t v);
    static Cell boolean(bool v);
    static Cell real(double v);
    static Cell decimal(std::string text);
    static Cell date(std::int32_t dayNumber);
    static Cell time(std::int32_t msOfDay);
    static Cell timestamp(double ms);
    static Cell sqlTimestamp(const SqlTimestamp& v);
    static Cell bytes(std::string raw);
    static Cell table(std::vector<Row> rows);

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }

    // Reading a cell as a kind it is not throws std::logic_error.
    /// Text, Decimal and Bytes.
    const std::string& bytes() const;
    const std::u16string& wideText() const;
    /// Integer; also the day number of a Date and the milliseconds of a Time.
    std::int64_t integer() const;
    std::uint64_t unsignedInteger() const;
    bool boolean() const;
    /// Float; also the milliseconds of a Timestamp.
    double real() const;
    const SqlTimestamp& sqlTimestamp() const;
    const std::vector<Row>& table() const;

    /// Same kind and same value; doubles compare by value.
    friend bool operator==(const Cell& a, const Cell& b);

private:
    using Payload = std::variant<std::monostate, std::shared_ptr<const std::string>,
                                 std::shared_ptr<const std::u16string>, std::int64_t,
                                 std::uint64_t, bool, double, SqlTimestamp,
                                 std::shared_ptr<const std::vector<Row>>>;
    Cell(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    template <typename T> const T& get(const char* what) const;

    Kind kind_ = Kind::Null;
    Payload payload_;
};

/// A short name of the kind, for messages.
const char* kindName(Cell::Kind kind) noexcept;

} // namespace varnok::cds
