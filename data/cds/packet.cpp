/*
 * Builds the descriptions that the readers, the writers and calling code share: properties, fields
 * with the sizes that go with their types, and the mapping between Windows locales and ANSI code
 * pages. The factories start from a default Field or Property and set just what their kind needs.
 * The code page functions decide how a packet's text bytes are to be understood, with a caller's
 * fallback where the locale gives no answer.
 */
#include "data/cds/packet.h"

namespace varnok::cds {

// The results are string literals, so they are never freed. A value that is not an enumerator
// falls through the switch to "?".
const char* typeName(FieldType type) noexcept
{
    switch (type) {
    case FieldType::Integer: return "integer";
    case FieldType::Unsigned: return "unsigned";
    case FieldType::Boolean: return "boolean";
    case FieldType::Float: return "float";
    case FieldType::Bcd: return "bcd";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::Timestamp: return "timestamp";
    case FieldType::String: return "string";
    case FieldType::WideString: return "widestring";
    case FieldType::Bytes: return "bytes";
    case FieldType::Adt: return "adt";
    case FieldType::Array: return "array";
    case FieldType::Nested: return "nested";
    case FieldType::Reference: return "reference";
    case FieldType::BigDecimal: return "bigdecimal";
    case FieldType::SqlTimestamp: return "sqltimestamp";
    case FieldType::FmtBcd: return "fmtbcd";
    case FieldType::Single: return "single";
    case FieldType::SqlTimestampOffset: return "sqltimestampoffset";
    }
    return "?";
}

// Members the kind does not use keep their defaults, because the defaulted operator== compares
// them all.
Property Property::ofInteger(std::string name, std::int64_t v)
{
    Property p;
    p.name = std::move(name);
    p.kind = Kind::Integer;
    p.integer = v;
    return p;
}

Property Property::ofBoolean(std::string name, bool v)
{
    // A boolean lives in the integer member as 0 or 1; just the kind differs.
    Property p = ofInteger(std::move(name), v ? 1 : 0);
    p.kind = Kind::Boolean;
    return p;
}

Property Property::ofText(std::string name, std::string text)
{
    Property p;
    p.name = std::move(name);
    p.kind = Kind::Text;
    p.text = std::move(text);
    return p;
}

Property Property::ofList(std::string name, std::vector<std::int64_t> list)
{
    Property p;
    p.name = std::move(name);
    p.kind = Kind::IntegerList;
    p.list = std::move(list);
    return p;
}

namespace {

Field fixed(std::string name, FieldType type, std::uint16_t size)
{
    Field f;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.varying = false;
    return f;
}

} // namespace

Field Field::text(std::string name, int width)
{
    Field f;
    f.name = std::move(name);
    f.type = FieldType::String;
    // Width 254 gives a one-byte length prefix and 255 a two-byte one. The XML reader applies the
    // same limit.
    f.size = width < 255 ? 1 : 2;
    f.varying = true;
    f.width = width;
    return f;
}

Field Field::wideText(std::string name, int width)
{
    // The width is in bytes here too, so ten UTF-16 units need 20, and the prefix rule of text()
    // works on that number.
    Field f = text(std::move(name), width);
    f.type = FieldType::WideString;
    return f;
}

Field Field::integer(std::string name, int bytes)
{
    return fixed(std::move(name), FieldType::Integer, static_cast<std::uint16_t>(bytes));
}
Field Field::real(std::string name) { return fixed(std::move(name), FieldType::Float, 8); }
Field Field::boolean(std::string name) { return fixed(std::move(name), FieldType::Boolean, 2); }
Field Field::date(std::string name) { return fixed(std::move(name), FieldType::Date, 4); }
Field Field::time(std::string name) { return fixed(std::move(name), FieldType::Time, 4); }
Field Field::timestamp(std::string name) { return fixed(std::move(name), FieldType::Timestamp, 8); }
Field Field::sqlTimestamp(std::string name)
{
    return fixed(std::move(name), FieldType::SqlTimestamp, 16);
}

Field Field::bcd(std::string name, int precision, int scale)
{
    // The stored size is 18 whatever the precision; precision and scale travel in width and
    // decimals.
    Field f = fixed(std::move(name), FieldType::Bcd, 18);
    f.width = precision;
    f.decimals = scale;
    return f;
}

Field Field::blob(std::string name, std::string subtype)
{
    Field f;
    f.name = std::move(name);
    f.type = FieldType::Bytes;
    // A blob has a four-byte length prefix and leaves width at 0, which means no limit.
    f.size = 4;
    f.varying = true;
    f.subtype = std::move(subtype);
    return f;
}

Field Field::nested(std::string name, std::vector<Field> children)
{
    Field f;
    f.name = std::move(name);
    f.type = FieldType::Nested;
    f.varying = false;
    // The count is taken before the next line moves the children away. Fields read from XML hold 0
    // here, so count children rather than trust size.
    f.size = static_cast<std::uint16_t>(children.size());
    f.children = std::move(children);
    return f;
}

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    // Letters a to z are folded by subtracting 32; other bytes, those from 0x80 up included, must
    // match exactly.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

int Packet::fieldIndex(std::string_view name) const noexcept
{
    // The first match wins, and the children of nested fields are not searched.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (equalsIgnoringAsciiCase(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int codePageForLcid(std::int32_t lcid) noexcept
{
    // Several locales share a code page, so lcidForCodePage does not undo this: 3076 gives 950,
    // which gives back 1028.
    switch (lcid) {
    case 1028: // Chinese (Taiwan)
    case 3076: // Chinese (Hong Kong)
    case 5124: // Chinese (Macao)
        return 950;
    case 2052: // Chinese (PRC)
    case 4100: // Chinese (Singapore)
        return 936;
    case 1041: return 932;
    case 1042: return 949;
    case 1033: case 2057: case 3081: case 4105: case 1031: case 1036: case 1040:
    case 1034: case 3082: case 1046: case 2070: case 1043: case 1030: case 1044:
    case 1053: case 1035:
        return 1252;
    default:
        return 0;
    }
}

std::optional<std::int32_t> lcidForCodePage(int codePage) noexcept
{
    switch (codePage) {
    case 950: return 1028;
    case 936: return 2052;
    case 932: return 1041;
    case 949: return 1042;
    case 1252: return 1033;
    default: return std::nullopt;
    }
}

int textCodePage(const Packet& packet, int fallback) noexcept
{
    // A missing locale and an unlisted one both end in the fallback; 1041 gives 932 whatever the
    // fallback is.
    if (packet.lcid)
        if (int cp = codePageForLcid(*packet.lcid))
            return cp;
    return fallback;
}

} // namespace varnok::cds
