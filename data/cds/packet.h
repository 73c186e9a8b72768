#pragma once

#include "data/cds/cell.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::cds {

/// Base type codes of the format (bits 16–21 of a type word).
enum class FieldType : std::uint8_t {
    Integer = 1,
    Unsigned = 2,
    Boolean = 3,
    Float = 4,
    Bcd = 5,
    Date = 6,
    Time = 7,
    Timestamp = 8,
    String = 9,       ///< ANSI text
    WideString = 10,  ///< UTF-16 text
    Bytes = 11,       ///< blobs and memos (SUBTYPE says which)
    Adt = 12,         ///< no value of its own; its children are the following columns
    Array = 13,       ///< likewise, element by element
    Nested = 14,      ///< embedded table
    Reference = 15,   ///< held like an embedded table
    BigDecimal = 16,
    SqlTimestamp = 17,
    FmtBcd = 18,
    Single = 27,
    SqlTimestampOffset = 36,
};

const char* typeName(FieldType type) noexcept;

/// Attribute bits of a field descriptor.
namespace attr {
inline constexpr std::uint16_t kHidden = 0x01;
inline constexpr std::uint16_t kReadOnly = 0x02;
inline constexpr std::uint16_t kRequired = 0x04;
inline constexpr std::uint16_t kLink = 0x08;
inline constexpr std::uint16_t kFromXml = 0x10; ///< set by the platform after an XML load; no meaning
} // namespace attr

/// An optional parameter of a field or of the dataset, other than those the structs below hold
/// in members (WIDTH, DECIMALS, SUBTYPE, LCID; CHANGE_LOG is resolved on reading).
struct Property {
    enum class Kind : std::uint8_t { Integer, Boolean, Float, Text, IntegerList };

    std::string name;
    Kind kind = Kind::Integer;
    std::int64_t integer = 0; ///< Integer; Boolean as 0/1
    double real = 0;
    std::string text;
    std::vector<std::int64_t> list;
    bool roundTrip = false;

    static Property ofInteger(std::string name, std::int64_t v);
    static Property ofBoolean(std::string name, bool v);
    static Property ofText(std::string name, std::string text);
    static Property ofList(std::string name, std::vector<std::int64_t> list);

    bool operator==(const Property&) const = default;
};

struct Field {
    std::string name; ///< bytes in the file's code page
    FieldType type = FieldType::String;
    /// Fixed values: their byte size. Varying values: the width of the length prefix (1, 2 or
    /// 4). Adt and Array: the child count. Nested: unused (children.size() is written).
    std::uint16_t size = 1;
    bool varying = true;
    int width = 0;    ///< WIDTH: bytes of text, precision of BCD; 0 when absent
    int decimals = 0; ///< DECIMALS; 0 when absent
    std::uint16_t attributes = 0;
    std::string subtype; ///< SUBTYPE ("Text", "Money", "Autoinc", ...); empty when absent
    std::vector<Property> properties;

    // Nested tables only.
    std::vector<Field> children;
    std::vector<Property> childProperties;

    bool hidden() const noexcept { return (attributes & attr::kHidden) != 0; }
    bool readOnly() const noexcept { return (attributes & attr::kReadOnly) != 0; }
    bool required() const noexcept { return (attributes & attr::kRequired) != 0; }

    /// The platform's own choices for a column (the shape of its demo tables).
    /// Text of `width` bytes: length prefix 1 below 255, else 2.
    static Field text(std::string name, int width);
    /// UTF-16 text of `width` bytes (two per character).
    static Field wideText(std::string name, int width);
    static Field integer(std::string name, int bytes = 4);
    static Field real(std::string name);
    static Field boolean(std::string name);
    static Field bcd(std::string name, int precision, int scale);
    static Field date(std::string name);
    static Field time(std::string name);
    static Field timestamp(std::string name);
    static Field sqlTimestamp(std::string name);
    static Field blob(std::string name, std::string subtype = "Binary");
    static Field memo(std::string name) { return blob(std::move(name), "Text"); }
    static Field nested(std::string name, std::vector<Field> children);
};

/// A data packet: its fields and its current rows. Rows read from a file with a change log are
/// its resolved current view: superseded and deleted versions dropped, "not changed" cells
/// filled from the versions they replace, each record at the place of its first version.
struct Packet {
    std::vector<Field> fields;
    std::vector<Row> rows;
    std::optional<std::int32_t> lcid; ///< the writer's Windows locale; the only code page hint
    std::vector<Property> properties;

    /// Index of the field named `name` (ASCII letters without regard to case), or -1.
    int fieldIndex(std::string_view name) const noexcept;
};

/// The ANSI code page of a Windows locale id, or 0 when we do not know it.
int codePageForLcid(std::int32_t lcid) noexcept;
/// A locale id to record with text of `codePage`, or nothing.
std::optional<std::int32_t> lcidForCodePage(int codePage) noexcept;
/// The code page of the packet's text: from its LCID, else `fallback`.
int textCodePage(const Packet& packet, int fallback = 950) noexcept;

} // namespace varnok::cds
