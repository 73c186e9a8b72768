/*
 * Converts between packet cells and the program's own values, and renders cells as text to show.
 * toValue and fromValue are the two directions: text values are Big5 on the program side and in
 * the file codec's code page on the packet side, while dates and times travel as formatted text.
 * fromValue uses the field's type, size and width to choose the cell kind, shortens text that is
 * too long, and throws std::invalid_argument through refuse for values it cannot store. toFieldDef
 * describes a packet field in terms that match what toValue delivers for it.
 */
#include "data/cds/convert.h"

#include "data/cds/datetime.h"
#include "data/cds/internal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace varnok::cds {
namespace {

// Code page 950 is Big5, so such text is passed through byte for byte and cannot be altered by a
// trip through Unicode.
std::string recodeToBig5(const std::string& bytes, const data::TextCodec& fileCodec)
{
    if (fileCodec.codePage() == 950)
        return bytes;
    return data::toBig5(fileCodec.decode(bytes));
}

std::string timestampText(double ms, bool withMs)
{
    const std::optional<SplitTimestamp> t = splitTimestamp(ms);
    // A value that cannot be split into day and time is still shown, as its raw count of
    // milliseconds.
    if (!t)
        return detail::formatDouble(ms);
    return formatDate(t->day, '/') + " " + formatTime(t->msOfDay, withMs && t->msOfDay % 1000 != 0);
}

// The offset is not printed. Even with every part at the limit of its type the longest text is 40
// characters, so buf has room.
std::string sqlTimestampText(const SqlTimestamp& s, bool withMs)
{
    char buf[64];
    if (withMs && s.fraction != 0)
        std::snprintf(buf, sizeof buf, "%04d/%02u/%02u %02u:%02u:%02u.%03u", s.year, unsigned{s.month},
                      unsigned{s.day}, unsigned{s.hour}, unsigned{s.minute}, unsigned{s.second},
                      static_cast<unsigned>(s.fraction % 1000));
    else
        std::snprintf(buf, sizeof buf, "%04d/%02u/%02u %02u:%02u:%02u", s.year, unsigned{s.month},
                      unsigned{s.day}, unsigned{s.hour}, unsigned{s.minute}, unsigned{s.second});
    return buf;
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes must be unsigned, since a negative char would index before the digit table. For
    // 0xA7 the high half gives 'a' and the low half '7'.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

QString latin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

// Shows milliseconds when they are not zero, unlike toValue, and describes a nested table by its
// row count alone.
QString cellToText(const Cell& cell, const data::TextCodec& fileCodec)
{
    switch (cell.kind()) {
    case Cell::Kind::Null: return {};
    case Cell::Kind::Text: return fileCodec.decode(cell.bytes());
    case Cell::Kind::WideText: return QString::fromStdU16String(cell.wideText());
    case Cell::Kind::Integer: return QString::number(cell.integer());
    case Cell::Kind::Unsigned: return QString::number(cell.unsignedInteger());
    case Cell::Kind::Boolean: return cell.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case Cell::Kind::Float: return latin(detail::formatDouble(cell.real()));
    case Cell::Kind::Decimal: return latin(cell.bytes());
    case Cell::Kind::Date: return latin(formatDate(cell.integer(), '/'));
    case Cell::Kind::Time: return latin(formatTime(cell.integer(), cell.integer() % 1000 != 0));
    case Cell::Kind::Timestamp: return latin(timestampText(cell.real(), true));
    case Cell::Kind::SqlTimestamp: return latin(sqlTimestampText(cell.sqlTimestamp(), true));
    case Cell::Kind::Bytes: return latin(hex(cell.bytes()));
    case Cell::Kind::Table: return QStringLiteral("(%1 rows)").arg(cell.table().size());
    }
    return {};
}

// A nested table has no counterpart here and gives the same default Value as a null cell, so a
// caller that must tell them apart has to look at the cell's kind.
data::Value toValue(const Cell& cell, const data::TextCodec& fileCodec)
{
    using data::Value;
    switch (cell.kind()) {
    case Cell::Kind::Null:
    case Cell::Kind::Table:
        return Value();
    case Cell::Kind::Text: return Value::fromBytes(recodeToBig5(cell.bytes(), fileCodec));
    case Cell::Kind::WideText: return Value::fromBytes(data::toBig5(QString::fromStdU16String(cell.wideText())));
    case Cell::Kind::Integer: return Value::fromInt(cell.integer());
    case Cell::Kind::Unsigned:
        // Numbers above 9223372036854775807 do not fit the signed integer of a Value and go out as
        // doubles, losing low digits: 18446744073709551615 becomes 18446744073709551616.
        if (cell.unsignedInteger() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return Value::fromInt(static_cast<std::int64_t>(cell.unsignedInteger()));
        return Value::fromDouble(static_cast<double>(cell.unsignedInteger()));
    case Cell::Kind::Boolean: return Value::fromInt(cell.boolean() ? 1 : 0);
    case Cell::Kind::Float: return Value::fromDouble(cell.real());
    case Cell::Kind::Decimal: {
        const std::string& d = cell.bytes();
        const char* end = d.data() + d.size();
        // Decimals without a point stay exact integers where they can: "123" gives the integer
        // 123, while "-123.45" goes to the double below. So does a whole number too long for 64
        // bits, because from_chars then reports a range error.
        if (d.find('.') == std::string::npos) {
            std::int64_t v = 0;
            auto res = std::from_chars(d.data(), end, v);
            if (res.ec == std::errc() && res.ptr == end)
                return Value::fromInt(v);
        }
        double v = 0;
        std::from_chars(d.data(), end, v);
        return Value::fromDouble(v);
    }
    case Cell::Kind::Date: return Value::fromBytes(formatDate(cell.integer(), '/'));
    // Milliseconds are left off here and for timestamps, in line with the 8 and 19 characters that
    // toFieldDef declares. A value taken out and put back through fromValue therefore has whole
    // seconds.
    case Cell::Kind::Time: return Value::fromBytes(formatTime(cell.integer(), false));
    case Cell::Kind::Timestamp: return Value::fromBytes(timestampText(cell.real(), false));
    case Cell::Kind::SqlTimestamp: return Value::fromBytes(sqlTimestampText(cell.sqlTimestamp(), false));
    case Cell::Kind::Bytes: return Value::fromBytes(cell.bytes());
    }
    return Value();
}

namespace {

// Being noreturn, it lets callers go on after a failed check without a return of their own;
// fromValue relies on this when it dereferences an optional after refusing the empty case.
[[noreturn]] void refuse(const Field& field, const std::string& why)
{
    throw std::invalid_argument("field " + detail::quoted(field.name) + ": " + why);
}

// Returns a view into the caller's text, which must outlive it. Spaces and tabs are the only
// characters removed, so a trailing line break still makes a number unreadable.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Moves i past the digits it takes and leaves surplus ones for the caller's next check to reject:
// with a limit of 4, "12345" yields 1234 and stops at the 5. The callers ask for at most 4 digits,
// so out cannot overflow. Without any digit it returns false and i stays put.
bool readDigits(std::string_view s, std::size_t& i, std::size_t maxDigits, int& out)
{
    const std::size_t start = i;
    out = 0;
    while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

// "YYYY/MM/DD" (or with '-'), optionally " hh:mm:ss[.mmm]"; the date part may be missing when
// `timeOnly`.
struct ParsedDateTime {
    // Stays 0 when only a time is read.
    std::int32_t day = 0;
    // Stays 0 when the text ends after the date; the largest value is 86399999, for 23:59:59.999.
    std::int32_t ms = 0;
};

// Reads from left to right with i as the shared position, giving up at the first mismatch. Months,
// days, hours and the like may have a single digit, and seconds may be missing. The caller trims
// the text first, as outer blanks are not skipped here.
std::optional<ParsedDateTime> parseDateTime(std::string_view s, bool wantDate, bool wantTime)
{
    ParsedDateTime out;
    std::size_t i = 0;
    if (wantDate) {
        int y, m, d;
        if (!readDigits(s, i, 4, y) || i >= s.size() || (s[i] != '/' && s[i] != '-'))
            return std::nullopt;
        // The first separator is remembered because the second must be the same: "2024/03-05" is
        // refused.
        const char sep = s[i++];
        if (!readDigits(s, i, 2, m) || i >= s.size() || s[i++] != sep || !readDigits(s, i, 2, d))
            return std::nullopt;
        const std::optional<std::int32_t> day = dayNumberFromCivil(y, m, d);
        if (!day)
            return std::nullopt;
        out.day = *day;
        // A bare date is accepted even when a time is wanted, and then means midnight.
        if (i == s.size())
            return out;
        // A date field refuses anything after the day; otherwise one space or a 'T' must lead to
        // the time.
        if (!wantTime || (s[i] != ' ' && s[i] != 'T'))
            return std::nullopt;
        ++i;
    }
    int h, m, sec = 0, ms = 0;
    if (!readDigits(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !readDigits(s, i, 2, m))
        return std::nullopt;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readDigits(s, i, 2, sec))
            return std::nullopt;
        if (i < s.size() && s[i] == '.') {
            ++i;
            const std::size_t start = i;
            if (!readDigits(s, i, 3, ms))
                return std::nullopt;
            // Scales a short fraction up to milliseconds: ".5" reads as 5 with one digit and is
            // multiplied twice to 500, while ".05" is multiplied once to 50.
            for (std::size_t k = i - start; k < 3; ++k)
                ms *= 10;
        }
    }
    // Also catches leftover text, such as a fourth fraction digit. Hour 24 and second 60 are
    // refused.
    if (i != s.size() || h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    // For 01:02:03.5 this is 3723 seconds times 1000 plus 500, or 3723500.
    out.ms = ((h * 60 + m) * 60 + sec) * 1000 + ms;
    return out;
}

std::string numberText(const data::Value& v)
{
    // Integers are printed directly because a double would lose digits beyond 2^53.
    if (v.kind() == data::Value::Kind::Integer)
        return std::to_string(v.toInt());
    return detail::formatDouble(v.toDouble());
}

// Accepts integers, floats without a fraction (5.0 but not 5.5) and text that is a number from end
// to end. Anything else is refused rather than rounded or cut.
std::int64_t wholeNumber(const data::Value& value, const Field& field)
{
    switch (value.kind()) {
    case data::Value::Kind::Integer: return value.toInt();
    case data::Value::Kind::Float: {
        const double d = value.toDouble();
        // The bound lies just under 2^63, about 9.22e18, so the cast below stays within range;
        // infinities and NaN are turned away first.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            refuse(field, detail::formatDouble(d) + " is not a whole number");
        return static_cast<std::int64_t>(d);
    }
    default: {
        const std::string_view s = trimmed(value.bytes());
        std::string_view digits = s;
        // from_chars does not accept a leading plus sign, so it is taken off here.
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        std::int64_t v = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // The end pointer check refuses "12a", which from_chars would otherwise read as 12; the
        // error code covers numbers beyond 64 bits.
        if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size())
            refuse(field, "'" + data::fromBig5(value.bytes()).toStdString() + "' is not a whole number");
        return v;
    }
    }
}

} // namespace

// A null value gives a null cell whatever the field type. Blank text becomes null for numbers,
// booleans, dates and times, but stays text or bytes in the fields that hold those.
Cell fromValue(const data::Value& value, const Field& field, const data::TextCodec& fileCodec)
{
    if (value.isNull())
        return Cell();
    const bool emptyText = value.isText() && trimmed(value.bytes()).empty();
    const auto fileText = [&] {
        std::string bytes = value.isText() ? std::string(value.bytes()) : numberText(value);
        // Text values arrive in Big5 and need recoding only for a file in another code page.
        if (fileCodec.codePage() != 950)
            bytes = fileCodec.encode(data::fromBig5(bytes));
        return bytes;
    };
    switch (field.type) {
    case FieldType::String: {
        // In a varying field, sizes 1 and 2 cap the text at the largest count one or two bytes can
        // express; in a fixed field the size is itself the cap. A positive width can only lower
        // it: varying, size 1 and width 20 gives 20.
        std::size_t limit = field.varying ? (field.size == 1 ? 255 : field.size == 2 ? 65535 : SIZE_MAX) : field.size;
        if (field.width > 0)
            limit = std::min<std::size_t>(limit, static_cast<std::size_t>(field.width));
        // Recoding comes before the cut because the limit counts bytes in the file's code page,
        // and a character may take a different number of bytes there than in Big5.
        const std::string bytes = fileText();
        return Cell::text(std::string(fileCodec.fit(bytes, limit)));
    }
    case FieldType::WideString: {
        std::u16string text = (value.isText() ? data::fromBig5(value.bytes()) : QString::fromStdString(numberText(value)))
                                  .toStdU16String();
        // The width counts bytes and each UTF-16 unit takes two, so a width of 20 keeps 10 units.
        if (field.width > 0 && text.size() * 2 > static_cast<std::size_t>(field.width)) {
            std::size_t keep = static_cast<std::size_t>(field.width) / 2;
            // If the last unit kept is the first half of a surrogate pair, it is dropped too. With
            // width 4 and a letter followed by a pair, keep goes from 2 to 1 and only the letter
            // remains.
            if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
                --keep;
            text.resize(keep);
        }
        return Cell::wideText(std::move(text));
    }
    case FieldType::Integer:
    case FieldType::Unsigned:
    case FieldType::Boolean: {
        if (emptyText)
            return Cell();
        // The words are tried first, in any letter case, which covers the "True" and "False" of
        // cellToText. Other text must be a whole number, so "yes" is refused and "2" counts as
        // true.
        if (field.type == FieldType::Boolean && value.isText()) {
            const std::string_view s = trimmed(value.bytes());
            if (detail::equalsIgnoringAsciiCase(s, "true"))
                return Cell::boolean(true);
            if (detail::equalsIgnoringAsciiCase(s, "false"))
                return Cell::boolean(false);
        }
        const std::int64_t v = wholeNumber(value, field);
        if (field.type == FieldType::Boolean)
            return Cell::boolean(v != 0);
        const unsigned bits = 8u * std::min<unsigned>(field.size, 8);
        if (field.type == FieldType::Unsigned) {
            // Any bit left above the field's size means the value is too large: for one byte, 255
            // >> 8 is 0 and passes, 256 >> 8 is 1 and is refused. The test for 64 comes first
            // because shifting by the full width is undefined.
            if (v < 0 || (bits < 64 && static_cast<std::uint64_t>(v) >> bits != 0))
                refuse(field, std::to_string(v) + " does not fit");
            return Cell::unsignedInteger(static_cast<std::uint64_t>(v));
        }
        // The signed range for two bytes runs from -32768 to 32767. Eight-byte fields skip the
        // test, as v already has that range.
        if (bits < 64 && (v < -(std::int64_t{1} << (bits - 1)) || v >= (std::int64_t{1} << (bits - 1))))
            refuse(field, std::to_string(v) + " does not fit in " + std::to_string(field.size) + " bytes");
        return Cell::integer(v);
    }
    case FieldType::Float:
    case FieldType::Single: {
        if (emptyText)
            return Cell();
        if (value.isNumber())
            return Cell::real(value.toDouble());
        const std::string_view s = trimmed(value.bytes());
        double d = 0;
        auto res = std::from_chars(s.data(), s.data() + s.size(), d);
        // The whole text must be used up, so "1.5x" is refused instead of stored as 1.5.
        if (res.ec != std::errc() || res.ptr != s.data() + s.size())
            refuse(field, "'" + data::fromBig5(value.bytes()).toStdString() + "' is not a number");
        return Cell::real(d);
    }
    case FieldType::Bcd:
    case FieldType::FmtBcd: {
        if (emptyText)
            return Cell();
        std::string text;
        if (value.kind() == data::Value::Kind::Integer) {
            text = std::to_string(value.toInt());
        } else if (value.kind() == data::Value::Kind::Float) {
            if (!std::isfinite(value.toDouble()))
                refuse(field, "a BCD value must be a finite number");
            char buf[512];
            // Rounds to the field's decimals, so 2.5 with two decimals becomes "2.50". The clamp
            // also bounds the length: the largest double has 309 digits before the point, which
            // with 30 after it fits buf easily.
            std::snprintf(buf, sizeof buf, "%.*f", std::clamp(field.decimals, 0, 30), value.toDouble());
            text = buf;
        } else {
            text = std::string(trimmed(value.bytes()));
        }
        bool negative = false;
        std::string whole, fraction;
        // Called just to check the text; the split parts are not used, and the cell keeps the
        // trimmed text as given.
        if (!detail::parseDecimal(text, negative, whole, fraction))
            refuse(field, "'" + text + "' is not a decimal number");
        return Cell::decimal(text);
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::SqlTimestamp:
    case FieldType::SqlTimestampOffset: {
        if (emptyText)
            return Cell();
        if (!value.isText())
            refuse(field, "a date or time is given as text");
        // Timestamps ask for both parts, while Date and Time fields ask for their own part alone.
        const bool date = field.type != FieldType::Time;
        const bool time = field.type != FieldType::Date;
        const std::optional<ParsedDateTime> t = parseDateTime(trimmed(value.bytes()), date, time);
        if (!t)
            refuse(field, "'" + std::string(value.bytes()) + "' is not a "
                              + (field.type == FieldType::Date ? "date (YYYY/MM/DD)"
                                 : field.type == FieldType::Time ? "time (hh:mm:ss)"
                                                                 : "timestamp (YYYY/MM/DD hh:mm:ss)"));
        switch (field.type) {
        case FieldType::Date: return Cell::date(t->day);
        case FieldType::Time: return Cell::time(t->ms);
        // The day is widened before multiplying, since the milliseconds of 25 days already exceed
        // 32 bits.
        case FieldType::Timestamp: return Cell::timestamp(double(std::int64_t{t->day} * kMsPerDay + t->ms));
        default: return Cell::sqlTimestamp(sqlTimestampOf(t->day, t->ms));
        }
    }
    // The subtype decides the form: "Text" is recoded to the file's code page, "WideText" becomes
    // UTF-16, and the rest is stored as the value's bytes without recoding. No width limit
    // applies, and empty text gives an empty cell, not a null one.
    case FieldType::Bytes:
        if (detail::equalsIgnoringAsciiCase(field.subtype, "Text"))
            return Cell::text(fileText());
        if (detail::equalsIgnoringAsciiCase(field.subtype, "WideText"))
            return Cell::wideText(data::fromBig5(value.bytes()).toStdU16String());
        return Cell::bytes(value.isText() ? std::string(value.bytes()) : numberText(value));
    default:
        refuse(field, std::string("values of type ") + typeName(field.type) + " are not written from cells");
    }
}

data::FieldDef toFieldDef(const Field& field, const data::TextCodec& fileCodec)
{
    const QString name = fileCodec.decode(field.name);
    data::FieldDef def;
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::Unsigned:
    case FieldType::Boolean:
        def = data::FieldDef::integer(name);
        break;
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        // Without decimals the field counts as an integer, matching toValue, which turns a decimal
        // without a point into an integer when it fits.
        def = field.decimals == 0 ? data::FieldDef::integer(name) : data::FieldDef::number(name);
        break;
    case FieldType::Float:
    case FieldType::Single:
        def = data::FieldDef::number(name);
        break;
    case FieldType::Date: def = data::FieldDef::text(name, 10); break;
    case FieldType::Time: def = data::FieldDef::text(name, 8); break;
    case FieldType::Timestamp:
    case FieldType::SqlTimestamp:
    case FieldType::SqlTimestampOffset:
        // The length of "YYYY/MM/DD hh:mm:ss"; the 10 and 8 above are its date and time parts.
        def = data::FieldDef::text(name, 19);
        break;
    default:
        def = data::FieldDef::text(name, field.width);
        break;
    }
    // Set after the switch because each case replaces def as a whole.
    def.required = field.required();
    return def;
}

} // namespace varnok::cds
