#pragma once

// Pieces shared by the binary and XML forms; not part of the library's interface.

#include "data/cds/errors.h"
#include "data/cds/packet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::cds::detail {

/// Nested tables deeper than this are refused: real packets have one or two levels.
inline constexpr int kMaxNesting = 16;
/// Cells a packet may hold at most. Four null cells fit in one byte of a binary file and any
/// number in an empty XML row, so the file's size alone does not bound them.
inline constexpr std::size_t kMaxCells = std::size_t{1} << 25;

/// Counts the cells a packet makes while it is read.
class CellBudget {
public:
    CellBudget(std::size_t inputBytes, const std::string& name);
    void take(std::size_t cells);

private:
    std::size_t left_;
    const std::string& name_;
};

/// A row as stored, before the change log is applied.
struct StoredRow {
    std::uint8_t status = 0;
    Row cells;
    /// One flag per field when any field is marked "not changed"; else empty.
    std::vector<bool> unchanged;
};

/// The current view of stored rows (see packet.h). `changeLog` holds the CHANGE_LOG triples
/// of this level, or is empty.
std::vector<Row> resolveRows(std::vector<StoredRow> stored, const std::vector<std::int64_t>& changeLog,
                             std::size_t fieldCount, const std::string& name);

/// "NAME: what".
[[noreturn]] void fail(const std::string& name, const std::string& what);

/// Quotes a field or property name for a message, showing odd bytes as \xNN.
std::string quoted(std::string_view name);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

/// Decimal text as BCD wants it: [-]digits[.digits]. Fills the digits without the point.
bool parseDecimal(std::string_view text, bool& negative, std::string& intDigits,
                  std::string& fracDigits) noexcept;

/// Shortest text that reads back as the same double: "2777815", "8.5", "1e+20".
std::string formatDouble(double v);

std::string base64Encode(std::string_view bytes);
/// Whitespace is skipped; nothing when the text is not base64.
bool base64Decode(std::string_view text, std::string& out);

std::u16string utf16FromLittleEndian(std::string_view bytes);
std::string utf16ToLittleEndian(const std::u16string& text);

/// Why a cell cannot be written into a field; the writer names the field and the row.
struct ValueProblem {
    std::string why;
};

/// The numbers a cell gives a field when a packet is written, for both forms. Each throws
/// ValueProblem when the cell's kind does not go in the field or the number does not fit it.
/// A whole number from an integer, boolean (0 or 1) or unsigned cell.
std::int64_t wholeNumber(const Field& f, const Cell& c);
/// A signed integer field: the whole number, checked against the field's size in bytes.
std::int64_t signedNumber(const Field& f, const Cell& c);
/// An unsigned integer field: not negative, checked against the field's size in bytes.
std::uint64_t unsignedNumber(const Field& f, const Cell& c);
/// A floating-point field: a float cell as it is, a whole number converted.
double floatNumber(const Field& f, const Cell& c);

} // namespace varnok::cds::detail
