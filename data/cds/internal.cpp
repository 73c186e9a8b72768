/*
 * Helpers for packet contents: limiting cells, reporting errors, resolving stored row versions
 * into current records, and converting numbers, Base64 and UTF-16. Problems with the packet itself
 * end in a FormatError through fail, while the field conversions throw ValueProblem, whose text
 * does not name the packet. Those conversions share wholeNumber, which rejects cell kinds it
 * cannot take as whole numbers.
 */
#include "data/cds/internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace varnok::cds::detail {

// Allows 2^20 cells plus four for each input byte, up to kMaxCells. A 1000-byte input gets 1048576
// + 4000 = 1052576, if kMaxCells is that high. Capping inputBytes first bounds the product.
CellBudget::CellBudget(std::size_t inputBytes, const std::string& name)
    : left_(std::min(kMaxCells, (std::size_t{1} << 20) + std::min(inputBytes, kMaxCells) * 4))
    , name_(name)
{
}

void CellBudget::take(std::size_t cells)
{
    // Compared before subtracting, since left_ is unsigned and would wrap.
    if (cells > left_)
        fail(name_, "holds more cells than a file of its size can hold (at most "
                        + std::to_string(kMaxCells) + ")");
    left_ -= cells;
}

void fail(const std::string& name, const std::string& what)
{
    throw FormatError(name + ": " + what);
}

// Makes a name printable for messages: the backslash and bytes outside printable ASCII become
// escapes, so byte 0xA4 shows as \xA4. The length is tested after a whole character or escape, so
// the cut never splits one.
std::string quoted(std::string_view name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "'";
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        if (out.size() > 80) {
            out += "...";
            break;
        }
    }
    out.push_back('\'');
    return out;
}

// Folds only a to z, whatever the locale; bytes above 0x7F must match exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Builds the current records from stored row versions. The change log holds triples of row,
// replaced row and action, with rows counted from 1. With rows A, B, C and the entry (3, 1, 8), C
// takes A's place, giving C, B if A's status excludes it. Each row must hold fieldCount cells and,
// unless its unchanged list is empty, as many flags, because both are indexed unchecked.
std::vector<Row> resolveRows(std::vector<StoredRow> stored, const std::vector<std::int64_t>& changeLog,
                             std::size_t fieldCount, const std::string& name)
{
    const std::size_t n = stored.size();
    // prev[i]: 1-based position of the version row i replaces, 0 for none.
    std::vector<std::uint32_t> prev;
    if (!changeLog.empty()) {
        if (changeLog.size() % 3 != 0)
            fail(name, "its change log holds " + std::to_string(changeLog.size())
                           + " numbers, not a whole number of entries of three");
        prev.assign(n, 0);
        for (std::size_t i = 0; i < changeLog.size(); i += 3) {
            const std::int64_t rec = changeLog[i], older = changeLog[i + 1], action = changeLog[i + 2];
            const std::string entry = "change log entry " + std::to_string(i / 3 + 1);
            if (rec < 1 || static_cast<std::uint64_t>(rec) > n)
                fail(name, entry + " names row " + std::to_string(rec) + " of " + std::to_string(n));
            // Only action 8 with a row to replace links two versions; other entries just have
            // their row number checked.
            if (action != 8 || older == 0)
                continue;
            // New versions are appended, so the version replaced always lies before.
            if (older < 1 || older >= rec)
                fail(name, entry + " makes row " + std::to_string(rec) + " replace row "
                               + std::to_string(older) + ", which is not an earlier row");
            // Links always point to a lower row, so chains cannot loop. If two entries link the
            // same row, the later one wins.
            prev[static_cast<std::size_t>(rec - 1)] = static_cast<std::uint32_t>(older);
        }
    }

    // For each "not changed" cell, the row that holds its value (1-based), 0 for none. Rows are
    // taken in file order, so an older version is always settled first.
    // Without a change log a "not changed" cell is simply null, as the reader left it.
    std::vector<std::vector<std::uint32_t>> source(prev.empty() ? 0 : n);
    for (std::size_t r = 0; r < source.size(); ++r) {
        const StoredRow& row = stored[r];
        if (row.unchanged.empty())
            continue;
        source[r].assign(fieldCount, 0);
        const std::uint32_t p = prev.empty() ? 0 : prev[r];
        for (std::size_t f = 0; f < fieldCount; ++f) {
            if (!row.unchanged[f] || p == 0)
                continue;
            const StoredRow& older = stored[p - 1];
            // Reuses the source already found for the older version, so a long chain needs one
            // lookup. If row 1 holds the value and rows 2 and 3 leave it unchanged, both get
            // source 1.
            source[r][f] = (!older.unchanged.empty() && older.unchanged[f]) ? source[p - 1][f] : p;
        }
    }

    // Each record at the place of the first version of its chain.
    std::vector<std::uint32_t> root(n);
    // Works in one pass because the replaced row comes earlier and has its root already. Roots
    // count from 0, unlike prev.
    for (std::size_t r = 0; r < n; ++r)
        root[r] = (!prev.empty() && prev[r] != 0) ? root[prev[r] - 1] : static_cast<std::uint32_t>(r);
    std::vector<std::uint32_t> current;
    // Rows with any of the bits 0x23 in their status are left out of the result, but can still
    // supply cells to later versions.
    for (std::size_t r = 0; r < n; ++r)
        if ((stored[r].status & 0x23) == 0)
            current.push_back(static_cast<std::uint32_t>(r));
    // Stable, so rows with the same root stay in file order.
    std::stable_sort(current.begin(), current.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return root[a] < root[b]; });

    // Rows no later version refers to are moved out rather than copied.
    std::vector<bool> referenced(n, false);
    // Each source row is reached through prev, so these marks cover every row that cells are
    // copied from below. Moving such a row out would leave later versions reading emptied cells.
    for (std::uint32_t p : prev)
        if (p != 0)
            referenced[p - 1] = true;

    std::vector<Row> rows;
    rows.reserve(current.size());
    for (std::uint32_t r : current) {
        Row cells = referenced[r] ? stored[r].cells : std::move(stored[r].cells);
        if (!source.empty() && !stored[r].unchanged.empty())
            for (std::size_t f = 0; f < fieldCount; ++f)
                if (stored[r].unchanged[f]) {
                    const std::uint32_t s = source[r][f];
                    // A chain that ends without a stored value gives a null cell.
                    cells[f] = s == 0 ? Cell() : stored[s - 1].cells[f];
                }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Splits text such as "-12.50" into a sign, "12" and "50", keeping all zeros. One side of the
// point may be empty, so "5." and ".5" pass, but "." and "-" fail, as do blanks and exponents. On
// failure the outputs may hold the digits read so far.
bool parseDecimal(std::string_view text, bool& negative, std::string& intDigits,
                  std::string& fracDigits) noexcept
{
    negative = false;
    intDigits.clear();
    fracDigits.clear();
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        intDigits.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            fracDigits.push_back(text[i++]);
    }
    return i == text.size() && !(intDigits.empty() && fracDigits.empty());
}

std::string formatDouble(double v)
{
    // Plain digits for everyday magnitudes ("33000000", not "3.3e+07"), as the platform writes.
    char buf[512];
    const double a = std::fabs(v);
    const bool plain = std::isfinite(v) && (a == 0 || (a >= 1e-5 && a < 1e16));
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // The second form also picks the shorter of fixed and scientific notation and covers
    // infinities and NaN.
    auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16
                           | static_cast<unsigned char>(bytes[i + 1]) << 8
                           | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64[v >> 18 & 63]);
        out.push_back(kBase64[v >> 12 & 63]);
        out.push_back(kBase64[v >> 6 & 63]);
        out.push_back(kBase64[v & 63]);
    }
    // One byte left over gives two characters and "==", two give three and "=": "A" becomes
    // "QQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kBase64[v >> 18 & 63]);
        out.push_back(kBase64[v >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kBase64[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Skips blanks and line breaks; any data after the first "=" fails. Padding may be missing, so
// "QUI" decodes to "AB" just as "QUI=" does. On failure out keeps the bytes decoded so far.
bool base64Decode(std::string_view text, std::string& out)
{
    out.clear();
    unsigned acc = 0;
    int bits = 0;
    int padding = 0;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            continue;
        if (ch == '=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return false;
        const char* p = std::char_traits<char>::find(kBase64, 64, ch);
        if (!p)
            return false;
        // At most 12 bits are pending at this point, so the mask drops only bits already written
        // out.
        acc = (acc << 6 | static_cast<unsigned>(p - kBase64)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>(acc >> bits & 0xFF));
        }
    }
    return padding <= 2;
}

// A trailing odd byte is ignored. Going through unsigned char stops sign extension from spoiling
// the high byte.
std::u16string utf16FromLittleEndian(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
                                            | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

std::string utf16ToLittleEndian(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

namespace {

[[noreturn]] void mismatch(const Field& f, const Cell& c)
{
    throw ValueProblem{std::string("a ") + kindName(c.kind()) + " value does not go in a field of type " +
                       typeName(f.type)};
}

std::string doesNotFit(const std::string& value, const Field& f)
{
    return value + " does not fit in " + std::to_string(f.size) + " bytes";
}

} // namespace

// Booleans count as 1 and 0; Float cells are refused, not rounded. Unsigned values above 2^63 - 1
// are refused because the cast could not keep them.
std::int64_t wholeNumber(const Field& f, const Cell& c)
{
    switch (c.kind()) {
    case Cell::Kind::Integer: return c.integer();
    case Cell::Kind::Boolean: return c.boolean() ? 1 : 0;
    case Cell::Kind::Unsigned:
        if (c.unsignedInteger() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw ValueProblem{std::to_string(c.unsignedInteger()) + " does not fit"};
        return static_cast<std::int64_t>(c.unsignedInteger());
    default: mismatch(f, c);
    }
}

std::int64_t signedNumber(const Field& f, const Cell& c)
{
    const std::int64_t v = wholeNumber(f, c);
    if (f.size < 8) {
        // A two-byte field has the limit 32768 and takes -32768 to 32767. Eight-byte fields need
        // no test, as the value already has 64 bits. The size must be at least 1 for the shift to
        // be valid.
        const std::int64_t limit = std::int64_t{1} << (8 * f.size - 1);
        if (v < -limit || v >= limit)
            throw ValueProblem{doesNotFit(std::to_string(v), f)};
    }
    return v;
}

std::uint64_t unsignedNumber(const Field& f, const Cell& c)
{
    std::uint64_t v = 0;
    // Read directly, because wholeNumber refuses the upper half of the unsigned range.
    if (c.kind() == Cell::Kind::Unsigned) {
        v = c.unsignedInteger();
    } else {
        const std::int64_t s = wholeNumber(f, c);
        if (s < 0)
            throw ValueProblem{std::to_string(s) + " is negative"};
        v = static_cast<std::uint64_t>(s);
    }
    // Any bit left above the field's width means overflow: for one byte, 256 >> 8 is 1. The size
    // test comes first because shifting by 64 is undefined.
    if (f.size < 8 && v >> (8 * f.size) != 0)
        throw ValueProblem{doesNotFit(std::to_string(v), f)};
    return v;
}

// Accepts whole numbers and booleans as well; magnitudes above 2^53 may be rounded to a nearby
// double.
double floatNumber(const Field& f, const Cell& c)
{
    if (c.kind() == Cell::Kind::Float)
        return c.real();
    if (c.kind() == Cell::Kind::Unsigned)
        return static_cast<double>(c.unsignedInteger());
    return static_cast<double>(wholeNumber(f, c));
}

} // namespace varnok::cds::detail
