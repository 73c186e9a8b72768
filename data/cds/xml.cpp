// The XML data packet: <DATAPACKET><METADATA><FIELDS>...</FIELDS><PARAMS/></METADATA>
// <ROWDATA><ROW .../>...</ROWDATA></DATAPACKET>. We write the ANSI flavour: raw code page
// bytes in attributes, no encoding declared, the header exactly as the platform writes it.

#include "data/cds/datetime.h"
#include "data/cds/forms.h"
#include "data/cds/internal.h"
#include "data/cds/xmltokens.h"

#include "data/textcodec.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_map>

namespace varnok::cds::detail {
namespace {

// The two spaces at the end belong to the header. It names no encoding, so declaresUtf8 answers no
// for our own files and their bytes are read in the packet's code page.
constexpr std::string_view kHeader = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";

// One line of the table that serves both directions: reading looks it up by name and copies type,
// size and varying into the Field, writing looks it up by type and size and takes the name.
struct XmlType {
    std::string_view name;
    FieldType type;
    std::uint16_t size;
    bool varying;
};

// Varying text prefixes are settled from WIDTH after reading.
constexpr XmlType kTypes[] = {
    {"i1", FieldType::Integer, 1, false},      {"i2", FieldType::Integer, 2, false},
    {"i4", FieldType::Integer, 4, false},      {"i8", FieldType::Integer, 8, false},
    {"ui1", FieldType::Unsigned, 1, false},    {"ui2", FieldType::Unsigned, 2, false},
    {"ui4", FieldType::Unsigned, 4, false},    {"ui8", FieldType::Unsigned, 8, false},
    {"boolean", FieldType::Boolean, 2, false}, {"r8", FieldType::Float, 8, false},
    {"r10", FieldType::Float, 10, false},      {"r4", FieldType::Single, 4, false},
    {"fixed", FieldType::Bcd, 18, false},      {"fixedFMT", FieldType::FmtBcd, 18, false},
    {"date", FieldType::Date, 4, false},       {"time", FieldType::Time, 4, false},
    {"dateTime", FieldType::Timestamp, 8, false},
    {"SQLdateTime", FieldType::SqlTimestamp, 16, false},
    {"SQLdateTimeOffset", FieldType::SqlTimestampOffset, 20, false},
    {"string", FieldType::String, 1, true},    {"string.uni", FieldType::WideString, 1, true},
    {"bin.hex", FieldType::Bytes, 4, true},    {"nested", FieldType::Nested, 0, false},
};

// Gives nullptr for an unknown or empty name. readField refuses the file then, while paramValue
// falls back to text.
const XmlType* xmlTypeByName(std::string_view name)
{
    for (const XmlType& t : kTypes)
        if (equalsIgnoringAsciiCase(t.name, name))
            return &t;
    return nullptr;
}

// The size has to match only where it selects the name: an Integer of 4 bytes is "i4", and one of
// 3 bytes has no match. A type missing from the table, such as Adt or BigDecimal, gives nullptr,
// which writeFields turns into an error.
const XmlType* xmlTypeOf(const Field& f)
{
    for (const XmlType& t : kTypes) {
        if (t.type != f.type)
            continue;
        if (t.varying || t.type == FieldType::Nested || t.type == FieldType::Bcd || t.type == FieldType::FmtBcd
            || t.type == FieldType::Boolean || t.size == f.size)
            return &t;
    }
    return nullptr;
}

// Dataset parameters the platform writes as attributes of <PARAMS>; anything else is a <PARAM>.
bool isListParam(std::string_view n)
{
    // These four tests are case-sensitive and serve both paramValue and writeParams. Change them
    // for both at once: a name in none of them is read from an attribute as text and written as a
    // PARAM element.
    return n == "UNIQUE_KEY" || n == "DEFAULT_ORDER" || n == "PRIMARY_KEY" || n == "CHANGE_LOG"
           || n == "MD_SEMANTICS";
}
bool isIntegerParam(std::string_view n)
{
    return n == "LCID" || n == "AUTOINCVALUE" || n == "DECIMALS" || n == "WIDTH" || n == "UPDATEMODE";
}
bool isBooleanParam(std::string_view n) { return n == "DATASET_DELTA" || n == "READONLY"; }
bool isTextParam(std::string_view n) { return n == "SUBTYPE" || n == "TABLE_NAME" || n == "TYPENAME"; }

// The whole text must be the number, so "12 " and "12x" fail, as does a number too large for T.
// The plus sign is removed by hand because std::from_chars does not accept one. On failure the
// caller must not use out.
template <typename T> bool parseNumber(std::string_view s, T& out)
{
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// Unlike parseNumber this takes digits alone, with no sign or blank, so "+123" cannot pass for a
// four-digit year. Text that ends too early fails instead of being read past its end. On failure
// out may hold a partial number.
bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& out)
{
    if (at + n > s.size())
        return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// "YYYYMMDD"
std::optional<std::int32_t> parseXmlDate(std::string_view s)
{
    // Looks at the first eight characters and ignores the rest, so a caller that wants a date
    // alone must check the length itself. Whether the day exists in the calendar is left to
    // dayNumberFromCivil.
    int y, m, d;
    if (!digitsAt(s, 0, 4, y) || !digitsAt(s, 4, 2, m) || !digitsAt(s, 6, 2, d))
        return std::nullopt;
    return dayNumberFromCivil(y, m, d);
}

// "HH:MM:SSmmm": the last five digits are seconds × 1000 + milliseconds.
std::optional<std::int32_t> parseXmlTime(std::string_view s)
{
    // "08:30:15250" gives h 8, m 30 and sms 15250, so (8 * 60 + 30) * 60000 + 15250 = 30615250 ms
    // since midnight. The exact length is required, and sms stops at 59999, so a leap second is
    // refused.
    int h, m, sms;
    if (s.size() != 11 || s[2] != ':' || s[5] != ':' || !digitsAt(s, 0, 2, h) || !digitsAt(s, 3, 2, m)
        || !digitsAt(s, 6, 5, sms) || h > 23 || m > 59 || sms > 59999)
        return std::nullopt;
    return (h * 60 + m) * 60000 + sms;
}

struct XmlDateTime {
    std::int32_t day;
    std::int32_t ms;
    std::string_view rest;
};

// "YYYYMMDD" or "YYYYMMDDTHH:MM:SSmmm", then whatever follows (the zone of an offset timestamp).
std::optional<XmlDateTime> parseXmlDateTime(std::string_view s)
{
    std::optional<std::int32_t> day = parseXmlDate(s.substr(0, 8));
    if (!day || (s.size() < 8))
        return std::nullopt;
    // With no 'T' after the date the time is midnight, which is how writeValue shortens a
    // Timestamp at midnight.
    if (s.size() == 8 || s[8] != 'T')
        return XmlDateTime{*day, 0, s.substr(8)};
    std::optional<std::int32_t> ms = parseXmlTime(s.substr(9, 11));
    if (!ms)
        return std::nullopt;
    return XmlDateTime{*day, *ms, s.substr(std::min<std::size_t>(20, s.size()))};
}

// Brings a decimal to one spelling: leading zeros go, but the fraction keeps its digits, and a
// zero loses its minus sign. "-007.50" becomes "-7.50" and "-0.00" becomes "0.00". When ok comes
// back false the result is empty and means nothing.
std::string normalizedDecimal(std::string_view text, bool& ok)
{
    bool negative = false;
    std::string whole, fraction;
    ok = parseDecimal(text, negative, whole, fraction);
    if (!ok)
        return {};
    const std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// Each following byte carries six bits of the character, the first byte whatever remains. 0x4E2D
// lies below 0x10000 and so takes three bytes: E4 B8 AD. Nothing is checked here, so a surrogate
// would be encoded like any other value.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Steps through the text one character at a time; n is the number of bytes that must follow the
// lead byte. read() uses the answer to decide whether to believe a UTF-8 declaration.
bool isValidUtf8(std::string_view s) noexcept
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // C0 and C1 are left out because they could only start an overlong form of an ASCII
        // character. F4 is the last lead byte, since higher ones lie beyond 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // The last byte of the character is at i + n, so a sequence cut off by the end of the text
        // is refused before it is read.
        if (i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Refuses what the lead byte alone cannot show: overlong forms such as E0 80 80, values
        // above 0x10FFFF, and surrogates, which UTF-8 does not allow.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// How the XML form names each field, parallel to a level's fields.
struct XmlNames {
    // The name at position i belongs to field i of the same level, so names, children and the
    // fields must grow together.
    std::vector<std::string> attrNames;
    std::vector<XmlNames> children; // per field; filled for nested fields
    // The transparent hash lets readRow look up a string_view from the tokenizer without making a
    // std::string for each attribute of each row.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // From attribute name to field position. The reader fills it through buildIndex once a level's
    // names are complete; the writer goes by position and leaves it empty.
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index;

    void buildIndex()
    {
        index.clear();
        // emplace keeps the first of two equal names, so the index ends up smaller than attrNames.
        // readFields relies on that difference to find duplicates.
        for (std::size_t i = 0; i < attrNames.size(); ++i)
            index.emplace(attrNames[i], i);
    }
};

// Reads one packet, so make a new reader for each. The metadata comes first and yields the fields,
// their XML names and the code page; the rows are then matched against those names and converted
// by field type. Each method that is given a start tag reads on through its end tag, or leaves
// that to its caller by not touching the contents. The reader refers to the caller's bytes and
// name, which must outlive it.
class XmlReader {
public:
    XmlReader(std::string_view data, const std::string& name) : data_(data), name_(name), budget_(data.size(), name) {}

    Packet read()
    {
        std::size_t start = 0;
        // A byte order mark settles the encoding without a further check, and the tokenizer starts
        // behind it.
        if (data_.starts_with("\xEF\xBB\xBF")) {
            utf8_ = true;
            start = 3;
        } else if (declaresUtf8()) {
            // A file may declare UTF-8 and still hold code page bytes. If the bytes are not valid
            // UTF-8 the declaration is ignored and the text is read in the packet's code page.
            utf8_ = isValidUtf8(data_);
        }
        tokens_ = std::make_unique<XmlTokenizer>(data_, start, name_);
        XmlTag root = tokens_->next();
        if (root.kind != XmlTag::Kind::Start || !equalsIgnoringAsciiCase(root.name, "DATAPACKET"))
            throw FormatError(name_ + " is not a client dataset file: its first element is not <DATAPACKET>");
        Packet packet;
        bool haveMetadata = false;
        std::vector<std::int64_t> changeLog;
        std::vector<StoredRow> stored;
        XmlNames names;
        if (!root.selfClosing) {
            // Each branch consumes its element with everything inside, so the next end tag seen
            // here is that of DATAPACKET. A branch that left contents behind would end the loop
            // too early or take inner elements for top-level ones.
            for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
                if (t.kind == XmlTag::Kind::Eof)
                    break;
                if (equalsIgnoringAsciiCase(t.name, "METADATA")) {
                    readMetadata(t, packet, names, changeLog);
                    haveMetadata = true;
                } else if (equalsIgnoringAsciiCase(t.name, "ROWDATA")) {
                    // Rows cannot be read first: their attributes mean nothing without the names
                    // and types from the metadata, and their text may need its code page.
                    if (!haveMetadata)
                        fail(name_, "has <ROWDATA> before <METADATA>");
                    readRowData(t, packet.fields, names, stored, "ROW", 0);
                } else {
                    tokens_->skip(t);
                }
            }
        }
        if (!haveMetadata)
            fail(name_, "has no <METADATA>");
        // The change log is applied after all rows are in, because one version of a record can
        // refer to another anywhere in the list.
        packet.rows = resolveRows(std::move(stored), changeLog, packet.fields.size(), name_);
        return packet;
    }

private:
    // Searches a lower-cased copy of the XML declaration, so the spelling of "UTF-8" does not
    // matter and the data stays as it is. No declaration, or one without an encoding, means code
    // page text.
    bool declaresUtf8() const
    {
        std::size_t i = 0;
        while (i < data_.size() && (data_[i] == ' ' || data_[i] == '\t' || data_[i] == '\r' || data_[i] == '\n'))
            ++i;
        if (data_.substr(i, 5) != "<?xml")
            return false;
        const std::size_t end = data_.find("?>", i);
        if (end == std::string_view::npos)
            return false;
        std::string decl(data_.substr(i, end - i));
        for (char& c : decl)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        const std::size_t enc = decl.find("encoding");
        if (enc == std::string::npos)
            return false;
        // Starting from "encoding" passes over the quotes of the version, and either kind of quote
        // may open the value.
        const std::size_t q = decl.find_first_of("\"'", enc);
        return q != std::string::npos && (decl.compare(q + 1, 5, "utf-8") == 0 || decl.compare(q + 1, 4, "utf8") == 0);
    }

    // ANSI: the bytes, references as single bytes. UTF-8: UTF-8, references as characters.
    std::string text(const XmlAttr& a) const
    {
        // Outside UTF-8 a reference up to 255 becomes one byte, so a double-byte character may
        // arrive as two references. A larger one has no single byte and becomes '?'.
        std::string out;
        out.reserve(a.raw.size());
        const bool ok = decodeAttribute(
            a.raw, [&](char c) { out.push_back(c); },
            [&](std::uint32_t v) {
                if (utf8_)
                    appendUtf8(out, v);
                else
                    out.push_back(v <= 0xFF ? static_cast<char>(v) : '?');
            });
        if (!ok)
            badReference(a);
        return out;
    }

    // UTF-16: references are code units; raw bytes are UTF-8 or the packet's code page.
    std::u16string wide(const XmlAttr& a)
    {
        std::u16string out;
        // Raw bytes collect here until a reference or the end, because a character of several
        // bytes can be decoded only as a whole.
        std::string pending;
        const auto flush = [&] {
            if (pending.empty())
                return;
            const QString s = utf8_ ? QString::fromUtf8(pending.data(), static_cast<qsizetype>(pending.size()))
                                    : codec().decode(pending);
            out += s.toStdU16String();
            pending.clear();
        };
        const bool ok = decodeAttribute(
            a.raw, [&](char c) { pending.push_back(c); },
            [&](std::uint32_t v) {
                // The bytes before the reference must be decoded first, or the reference would
                // land ahead of them in the result.
                flush();
                if (v > 0xFFFF) {
                    // Splits the character into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
                    // whose upper bits give 0xD83D and lower ten bits 0xDE00.
                    v -= 0x10000;
                    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
                    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
                } else {
                    out.push_back(static_cast<char16_t>(v));
                }
            });
        if (!ok)
            badReference(a);
        flush();
        return out;
    }

    [[noreturn]] void badReference(const XmlAttr& a) const
    {
        fail(name_, "attribute " + quoted(a.name) + " holds a malformed character or entity reference");
    }

    // Made on first use, because the code page is known only after the metadata. Once made it is
    // kept, so codePage_ must be final before the first call. A failure to create it is reported
    // under the packet's name.
    const data::TextCodec& codec()
    {
        if (!codec_) {
            try {
                codec_ = std::make_unique<data::TextCodec>(codePage_);
            } catch (const std::exception& e) {
                fail(name_, e.what());
            }
        }
        return *codec_;
    }

    // FIELDS and PARAMS may come in either order, so whatever depends on the locale waits until
    // the loop is done.
    void readMetadata(const XmlTag& tag, Packet& packet, XmlNames& names, std::vector<std::int64_t>& changeLog)
    {
        if (tag.selfClosing)
            return;
        for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
            if (equalsIgnoringAsciiCase(t.name, "FIELDS")) {
                readFields(t, packet.fields, names, 0);
            } else if (equalsIgnoringAsciiCase(t.name, "PARAMS")) {
                // LCID and CHANGE_LOG do not join the general properties: the first becomes
                // packet.lcid, provided it fits 32 bits, and the second goes to resolveRows. A
                // change log of one number arrives as a plain integer when it comes from a PARAM,
                // hence the extra case.
                for (Property& p : readParams(t)) {
                    if (p.name == "LCID" && p.kind == Property::Kind::Integer
                        && p.integer >= std::numeric_limits<std::int32_t>::min()
                        && p.integer <= std::numeric_limits<std::int32_t>::max())
                        packet.lcid = static_cast<std::int32_t>(p.integer);
                    else if (p.name == "CHANGE_LOG" && p.kind == Property::Kind::IntegerList)
                        changeLog = std::move(p.list);
                    else if (p.name == "CHANGE_LOG" && p.kind == Property::Kind::Integer)
                        changeLog = {p.integer};
                    else
                        packet.properties.push_back(std::move(p));
                }
            } else {
                tokens_->skip(t);
            }
        }
        // An unknown locale keeps the default page. This has to precede recodeNames, which creates
        // the codec.
        if (packet.lcid)
            if (int cp = codePageForLcid(*packet.lcid))
                codePage_ = cp;
        if (utf8_)
            recodeNames(packet.fields);
    }

    // Field names are bytes of the packet's code page in binary; UTF-8 ones are recoded.
    void recodeNames(std::vector<Field>& fields)
    {
        // Only Field::name is converted. The names in XmlNames stay as the file spells them,
        // because the rows' attributes are compared with those.
        for (Field& f : fields) {
            f.name = codec().encode(QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())));
            recodeNames(f.children);
        }
    }

    void readFields(const XmlTag& tag, std::vector<Field>& fields, XmlNames& names, int depth)
    {
        if (!tag.selfClosing)
            for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
                if (equalsIgnoringAsciiCase(t.name, "FIELD")) {
                    // An empty name and child entry are added first, and readField fills them
                    // through references. Those stay valid because deeper levels add to the child
                    // entry's own vectors and not to these.
                    names.attrNames.emplace_back();
                    names.children.emplace_back();
                    fields.push_back(readField(t, names.attrNames.back(), names.children.back(), depth));
                } else {
                    tokens_->skip(t);
                }
            }
        names.buildIndex();
        // Names are compared exactly, so "ID" and "id" are two fields. Equal ones are refused,
        // since a row's attribute could not tell them apart.
        if (names.index.size() != names.attrNames.size())
            fail(name_, "names two fields alike in its XML attributes");
    }

    // The limit is that of a 16-bit number, and writeFields checks the same range. An empty value
    // is refused, not taken as 0.
    static int parseWidth(const std::string& value, const std::string& what, const std::string& name)
    {
        int v = 0;
        if (!parseNumber(value, v) || v < 0 || v > 65535)
            fail(name, what + " is '" + value + "', not a whole number from 0 to 65535");
        return v;
    }

    // Collects the attributes in whatever order they come and settles the field afterwards,
    // because the size depends on type and WIDTH together. SUBTYPE, WIDTH and DECIMALS must be
    // spelled exactly so; in another case they are kept as text properties, like other attributes
    // that are not recognised.
    Field readField(const XmlTag& tag, std::string& attrName, XmlNames& childNames, int depth)
    {
        Field f;
        std::string fieldName;
        bool haveAttrName = false, haveFieldName = false;
        const XmlType* type = nullptr;
        std::string typeText;
        for (const XmlAttr& a : tag.attrs) {
            const std::string v = text(a);
            const auto is = [&](std::string_view n) { return equalsIgnoringAsciiCase(a.name, n); };
            // The first letter decides: "true", "TRUE" and "T" set the flag, and anything else
            // leaves it unset.
            const bool yes = !v.empty() && (v[0] == 't' || v[0] == 'T');
            if (is("attrname")) { attrName = v; haveAttrName = true; }
            else if (is("fieldname")) { fieldName = v; haveFieldName = true; }
            else if (is("fieldtype")) { typeText = v; type = xmlTypeByName(v); }
            else if (is("readonly")) { if (yes) f.attributes |= attr::kReadOnly; }
            else if (is("required")) { if (yes) f.attributes |= attr::kRequired; }
            else if (is("hidden")) { if (yes) f.attributes |= attr::kHidden; }
            else if (is("linkfield")) { if (yes) f.attributes |= attr::kLink; }
            else if (a.name == "SUBTYPE") f.subtype = v;
            else if (a.name == "WIDTH") f.width = parseWidth(v, "the WIDTH of a field", name_);
            else if (a.name == "DECIMALS") f.decimals = parseWidth(v, "the DECIMALS of a field", name_);
            else f.properties.push_back(Property::ofText(std::string(a.name), v));
        }
        // One name is enough, and each stands in for the other: attrname is what the rows use,
        // fieldname is the real name when XML could not spell it.
        if (!haveAttrName && !haveFieldName)
            fail(name_, "has a <FIELD> without attrname at byte " + std::to_string(tag.offset));
        if (!haveAttrName)
            attrName = fieldName;
        f.name = haveFieldName ? fieldName : attrName;
        if (f.name.empty())
            fail(name_, "has a <FIELD> with an empty name at byte " + std::to_string(tag.offset));
        if (!type)
            fail(name_, "field " + quoted(f.name) + " has the unknown type '" + typeText + "'");
        f.type = type->type;
        f.size = type->size;
        f.varying = type->varying;
        // The table has 1 for text; here WIDTH decides, as in Field::text: 254 keeps a one-byte
        // prefix, 255 takes two.
        if (f.type == FieldType::String || f.type == FieldType::WideString)
            f.size = f.width < 255 ? 1 : 2;
        // Checked before the children are read, so this limit also bounds the recursion between
        // readField and readFields.
        if (f.type == FieldType::Nested && depth + 1 > kMaxNesting)
            fail(name_, "nests tables more than " + std::to_string(kMaxNesting) + " levels deep");
        if (!tag.selfClosing) {
            for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
                if (equalsIgnoringAsciiCase(t.name, "PARAM")) {
                    if (std::optional<Property> p = readParam(t))
                        f.properties.push_back(std::move(*p));
                    // readParam looks at the tag's attributes alone, so the element itself still
                    // has to be passed over.
                    tokens_->skip(t);
                } else if (f.type == FieldType::Nested && equalsIgnoringAsciiCase(t.name, "FIELDS")) {
                    readFields(t, f.children, childNames, depth + 1);
                } else if (f.type == FieldType::Nested && equalsIgnoringAsciiCase(t.name, "PARAMS")) {
                    for (Property& p : readParams(t))
                        if (p.name != "CHANGE_LOG")
                            f.childProperties.push_back(std::move(p));
                } else {
                    tokens_->skip(t);
                }
            }
        }
        if (f.type == FieldType::Nested) {
            // A nested field without a FIELDS element gets an empty index here; after readFields
            // this merely builds the same one again.
            childNames.buildIndex();
            f.size = 0;
        }
        return f;
    }

    // Attributes of <PARAMS> are typed by their name; a <PARAM> says its type, or is text.
    Property paramValue(std::string name, const std::string& value, std::string_view type, bool attribute)
    {
        // Splits the value at spaces, where several in a row count as one: "1  0 4" gives 1, 0 and
        // 4. A piece that is not a whole number refuses the file.
        const auto integer = [&](Property::Kind kind) {
            std::vector<std::int64_t> list;
            std::size_t i = 0;
            while (i < value.size()) {
                while (i < value.size() && value[i] == ' ')
                    ++i;
                std::size_t j = i;
                while (j < value.size() && value[j] != ' ')
                    ++j;
                if (j > i) {
                    std::int64_t v = 0;
                    if (!parseNumber(std::string_view(value).substr(i, j - i), v))
                        fail(name_, "parameter " + quoted(name) + " is '" + value + "', not whole numbers");
                    list.push_back(v);
                }
                i = j;
            }
            // An empty value holds no number to return, so it becomes an empty list even where a
            // single integer was asked for.
            if (kind == Property::Kind::IntegerList || list.empty())
                return Property::ofList(name, std::move(list));
            if (list.size() != 1)
                fail(name_, "parameter " + quoted(name) + " is '" + value + "', not a whole number");
            return Property::ofInteger(name, list[0]);
        };
        // An attribute of PARAMS has no place to say its type, so its name decides, and an
        // unfamiliar name gives text.
        if (type.empty() && attribute) {
            if (isListParam(name))
                return integer(Property::Kind::IntegerList);
            if (isIntegerParam(name))
                return integer(Property::Kind::Integer);
            if (isBooleanParam(name))
                return Property::ofBoolean(name, !value.empty() && (value[0] == 'T' || value[0] == 't'));
            return Property::ofText(name, value);
        }
        if (const XmlType* t = xmlTypeByName(type)) {
            // Lists and single numbers carry the same type name, so a space in the value tells
            // them apart. A list of one number therefore comes back from a PARAM as an integer.
            if (t->type == FieldType::Integer || t->type == FieldType::Unsigned)
                return integer(value.find(' ') != std::string::npos ? Property::Kind::IntegerList
                                                                    : Property::Kind::Integer);
            if (t->type == FieldType::Boolean)
                return Property::ofBoolean(name, !value.empty() && (value[0] == 'T' || value[0] == 't'));
            if (t->type == FieldType::Float) {
                Property p;
                p.name = name;
                p.kind = Property::Kind::Float;
                if (!parseNumber(value, p.real))
                    fail(name_, "parameter " + quoted(name) + " is '" + value + "', not a number");
                return p;
            }
        }
        return Property::ofText(name, value);
    }

    // A PARAM without a Name gives nothing, and the callers drop it. The contents of the element
    // are left for the caller to skip.
    std::optional<Property> readParam(const XmlTag& tag)
    {
        std::string name, value, type;
        bool roundTrip = false, haveName = false;
        for (const XmlAttr& a : tag.attrs) {
            if (a.name == "Name") { name = text(a); haveName = true; }
            else if (a.name == "Value") value = text(a);
            else if (a.name == "Type") type = text(a);
            else if (a.name == "Roundtrip") {
                const std::string v = text(a);
                roundTrip = !v.empty() && (v[0] == 'T' || v[0] == 't');
            }
        }
        if (!haveName)
            return std::nullopt;
        Property p = paramValue(std::move(name), value, type, false);
        p.roundTrip = roundTrip;
        return p;
    }

    std::vector<Property> readParams(const XmlTag& tag)
    {
        std::vector<Property> props;
        // Attributes come first in the result, then the PARAM elements in file order. A name given
        // in both ways appears twice.
        for (const XmlAttr& a : tag.attrs)
            props.push_back(paramValue(std::string(a.name), text(a), {}, true));
        if (!tag.selfClosing)
            for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
                if (equalsIgnoringAsciiCase(t.name, "PARAM"))
                    if (std::optional<Property> p = readParam(t))
                        props.push_back(std::move(*p));
                // Runs for PARAM as well as for other elements, since readParam does not consume
                // what the element contains.
                tokens_->skip(t);
            }
        return props;
    }

    void readRowData(const XmlTag& tag, const std::vector<Field>& fields, const XmlNames& names,
                     std::vector<StoredRow>& stored, const std::string& rowTag, int depth)
    {
        if (tag.selfClosing)
            return;
        for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
            // A nested table's rows may be called "ROW" plus the field's attribute name or plain
            // "ROW"; the top level passes "ROW" itself. Case matters here, unlike for the elements
            // around the rows.
            if (t.name == rowTag || (depth > 0 && t.name == "ROW"))
                stored.push_back(readRow(t, fields, names, depth));
            else
                tokens_->skip(t);
        }
    }

    StoredRow readRow(const XmlTag& tag, const std::vector<Field>& fields, const XmlNames& names, int depth)
    {
        // The budget is charged before the cells are allocated, so a short file with many empty
        // rows of many fields is stopped in time.
        budget_.take(fields.size());
        // Counts the rows of nested tables too, and those the change log later drops, so the
        // number in a message is the position in the file and not in the result.
        ++rowNumber_;
        StoredRow row;
        row.cells.resize(fields.size());
        // An absent attribute is "not changed": a null, unless a change log says otherwise.
        row.unchanged.assign(fields.size(), true);
        for (const XmlAttr& a : tag.attrs) {
            if (a.name == "RowState") {
                int status = 0;
                if (!parseNumber(text(a), status) || status < 0 || status > 255)
                    fail(name_, "row at byte " + std::to_string(tag.offset) + " has RowState '" + text(a)
                                    + "', not a number from 0 to 255");
                row.status = static_cast<std::uint8_t>(status);
                continue;
            }
            const auto it = names.index.find(a.name);
            // An attribute that no field claims is ignored.
            if (it == names.index.end())
                continue;
            const std::size_t f = it->second;
            // The flag also records whether the field was seen: it is still true until the first
            // value arrives, so false means a second one.
            if (!row.unchanged[f])
                fail(name_, "row at byte " + std::to_string(tag.offset) + " gives field " + quoted(fields[f].name)
                                + " twice");
            row.unchanged[f] = false;
            row.cells[f] = value(fields[f], a);
        }
        if (!tag.selfClosing) {
            for (XmlTag t = tokens_->next(); t.kind != XmlTag::Kind::End; t = tokens_->next()) {
                const auto it = names.index.find(t.name);
                // Only nested fields have elements of their own inside a row; others are passed
                // over with their contents.
                if (it == names.index.end() || fields[it->second].type != FieldType::Nested) {
                    tokens_->skip(t);
                    continue;
                }
                const std::size_t f = it->second;
                if (depth + 1 > kMaxNesting)
                    fail(name_, "nests tables more than " + std::to_string(kMaxNesting) + " levels deep");
                std::vector<StoredRow> nested;
                // A field whose attribute name is Items has rows called ROWItems. Its children and
                // child names sit at the same index f.
                readRowData(t, fields[f].children, names.children[f], nested, "ROW" + names.attrNames[f], depth + 1);
                // Nested rows are resolved at once and with an empty change log.
                row.cells[f] = Cell::table(resolveRows(std::move(nested), {}, fields[f].children.size(), name_));
                row.unchanged[f] = false;
            }
        }
        bool anyUnchanged = false;
        for (bool u : row.unchanged)
            anyUnchanged = anyUnchanged || u;
        // An empty vector is how StoredRow says that no cell was left out.
        if (!anyUnchanged)
            row.unchanged.clear();
        return row;
    }

    [[noreturn]] void badValue(const Field& f, const std::string& v, const char* why) const
    {
        // The value is cut to 60 bytes so that a long one does not fill the message.
        fail(name_, "field " + quoted(f.name) + " of the row " + std::to_string(rowNumber_) + " has '" + v.substr(0, 60)
                        + "', " + why);
    }

    // An empty or unreadable number or date reads as null, as the platform reads it.
    Cell value(const Field& f, const XmlAttr& a)
    {
        // Whether bad input gives a null or an error depends on its sort: text that cannot be read
        // as the type gives a null, while a readable number too large for its field, or broken
        // base64, stops the reading.
        switch (f.type) {
        case FieldType::Integer: {
            const std::string v = text(a);
            std::int64_t n = 0;
            if (!parseNumber(v, n))
                return Cell();
            // For two bytes the bound is 1 << 15, so -32768 to 32767 pass and 32768 is refused.
            // Eight bytes are left out because parseNumber has bounded them already and 1 << 63
            // does not fit. A number beyond 64 bits fails in parseNumber and reads as null.
            if (f.size < 8 && (n < -(std::int64_t{1} << (8 * f.size - 1)) || n >= (std::int64_t{1} << (8 * f.size - 1))))
                badValue(f, v, "which does not fit the field");
            return Cell::integer(n);
        }
        case FieldType::Unsigned: {
            const std::string v = text(a);
            std::uint64_t n = 0;
            if (!parseNumber(v, n))
                return Cell();
            // One byte holds up to 255: 256 >> 8 is 1 and is refused. Eight bytes are skipped, as
            // a shift by 64 is undefined.
            if (f.size < 8 && n >> (8 * f.size) != 0)
                badValue(f, v, "which does not fit the field");
            return Cell::unsignedInteger(n);
        }
        case FieldType::Boolean: {
            const std::string v = text(a);
            if (!v.empty() && (v[0] == 'T' || v[0] == 't'))
                return Cell::boolean(true);
            if (!v.empty() && (v[0] == 'F' || v[0] == 'f'))
                return Cell::boolean(false);
            return Cell();
        }
        case FieldType::Float:
        case FieldType::Single: {
            double d = 0;
            return parseNumber(text(a), d) ? Cell::real(d) : Cell();
        }
        case FieldType::Bcd:
        case FieldType::FmtBcd: {
            bool ok = false;
            std::string d = normalizedDecimal(text(a), ok);
            return ok ? Cell::decimal(std::move(d)) : Cell();
        }
        case FieldType::Date: {
            const std::string v = text(a);
            const std::optional<std::int32_t> day = parseXmlDate(v);
            // parseXmlDate ignores what follows the date, so the length check turns a date with a
            // time after it into a null.
            return day && v.size() == 8 ? Cell::date(*day) : Cell();
        }
        case FieldType::Time: {
            const std::optional<std::int32_t> ms = parseXmlTime(text(a));
            return ms ? Cell::time(*ms) : Cell();
        }
        case FieldType::Timestamp: {
            const std::optional<XmlDateTime> t = parseXmlDateTime(text(a));
            if (!t || !t->rest.empty())
                return Cell();
            // Multiplied as 64-bit numbers, since a present-day date in milliseconds is far beyond
            // 32 bits. The product stays well below 2^53, so the double holds it exactly.
            return Cell::timestamp(double(std::int64_t{t->day} * kMsPerDay + t->ms));
        }
        case FieldType::SqlTimestamp:
        case FieldType::SqlTimestampOffset: {
            const std::optional<XmlDateTime> t = parseXmlDateTime(text(a));
            if (!t)
                return Cell();
            SqlTimestamp s = sqlTimestampOf(t->day, t->ms);
            if (f.type == FieldType::SqlTimestampOffset && !t->rest.empty()) {
                int h = 0, m = 0;
                const std::string_view z = t->rest;
                if (z.size() != 6 || (z[0] != '+' && z[0] != '-') || z[3] != ':' || !digitsAt(z, 1, 2, h)
                    || !digitsAt(z, 4, 2, m))
                    return Cell();
                const int sign = z[0] == '-' ? -1 : 1;
                s.offsetHour = static_cast<std::int16_t>(sign * h);
                s.offsetMinute = static_cast<std::int16_t>(sign * m);
            } else if (!t->rest.empty()) {
                return Cell();
            }
            return Cell::sqlTimestamp(s);
        }
        case FieldType::String:
            // In a UTF-8 file even a String field yields a wide cell, because its characters may
            // not exist in the code page. writeValue encodes such a cell when it goes into a
            // String field.
            return utf8_ ? Cell::wideText(wide(a)) : Cell::text(text(a));
        case FieldType::WideString:
            return Cell::wideText(wide(a));
        case FieldType::Bytes: {
            // The subtype decides what the characters mean: memos hold the text itself, and any
            // other blob holds base64.
            if (equalsIgnoringAsciiCase(f.subtype, "Text"))
                return utf8_ ? Cell::wideText(wide(a)) : Cell::text(text(a));
            if (equalsIgnoringAsciiCase(f.subtype, "WideText"))
                return Cell::wideText(wide(a));
            std::string raw;
            if (!base64Decode(text(a), raw))
                badValue(f, text(a), "which is not base64");
            return Cell::bytes(std::move(raw));
        }
        default:
            // Of the types xmlTypeByName can give, only Nested gets here. Its table comes from a
            // child element, which readRow handles.
            return Cell();
        }
    }

    std::string_view data_;
    const std::string& name_;
    // One budget for the whole packet, nested rows included.
    CellBudget budget_;
    std::unique_ptr<XmlTokenizer> tokens_;
    bool utf8_ = false;
    // Used when the packet names no locale or an unlisted one. It equals the default fallback of
    // textCodePage, so reading and writing agree.
    int codePage_ = 950;
    std::unique_ptr<data::TextCodec> codec_;
    std::size_t rowNumber_ = 0;
};

// ---------------------------------------------------------------------------------------------

bool isLead(int codePage, unsigned char c) noexcept
{
    // Says whether a byte can begin a double-byte character in the given page. Pages not listed
    // are treated as single-byte, so escapeAnsi looks at their bytes one at a time.
    switch (codePage) {
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
    }
}

// Meant for characters below 0x80; the callers deal with the others themselves.
void escapeAscii(std::string& out, char c)
{
    switch (c) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&apos;"; return;
    case '\\': out += "&#092;"; return;
    default: break;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    // A tab becomes the reference 009. Written raw, tabs and line breaks in an attribute would be
    // turned into spaces by an XML parser.
    if (u < 0x20 || u == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "&#%03u;", u);
        out += buf;
        return;
    }
    out.push_back(c);
}

// The scan knows double-byte characters, so a trail byte that happens to be '\' stays as it is.
// A lead byte counts as one only before a byte that cannot be markup (0x40 and up).
void escapeAnsi(std::string& out, std::string_view bytes, int codePage)
{
    // In page 950 the bytes A5 5C are one character and are copied as a pair, while a 5C on its
    // own becomes the reference 092. Escaping the trail byte would tear the character apart.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (isLead(codePage, c) && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x40) {
            out.push_back(bytes[i]);
            out.push_back(bytes[++i]);
        } else if (c >= 0x80) {
            // A high byte that starts no pair is copied alone, so whatever follows it is still
            // looked at and escaped if it is markup.
            out.push_back(bytes[i]);
        } else {
            escapeAscii(out, bytes[i]);
        }
    }
}

// The result is plain ASCII and depends on no code page. A character beyond 0xFFFF goes out as two
// references, one per surrogate: 55357 and 56832 for 0x1F600. The reader's wide() puts each back
// as a code unit.
void escapeWide(std::string& out, const std::u16string& text)
{
    for (char16_t c : text) {
        if (c < 0x80) {
            escapeAscii(out, static_cast<char>(c));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "&#%03u;", static_cast<unsigned>(c));
            out += buf;
        }
    }
}

// Builds the whole document in one string: names first, then the field descriptions, the
// parameters and the rows. The names made once serve both fields and rows, which is what ties them
// together in the file. A value that cannot be written throws, so no partial text is returned.
// write() moves the string out and is meant to be called once.
class XmlWriter {
public:
    XmlWriter(const Packet& packet, const std::string& name)
        : packet_(packet), name_(name), codePage_(textCodePage(packet))
    {
    }

    std::string write()
    {
        out_ = kHeader;
        out_ += "<DATAPACKET Version=\"2.0\"><METADATA>";
        XmlNames names = makeNames(packet_.fields, 0);
        writeFields(packet_.fields, names);
        std::vector<Property> props;
        // The locale comes from packet.lcid alone, so a property of the same name must not add a
        // second one. A change log is left out because the rows are already its resolved result.
        if (packet_.lcid)
            props.push_back(Property::ofInteger("LCID", *packet_.lcid));
        for (const Property& p : packet_.properties)
            if (p.name != "LCID" && p.name != "CHANGE_LOG")
                props.push_back(p);
        writeParams(props);
        out_ += "</METADATA><ROWDATA>";
        writeRows(packet_.fields, names, packet_.rows, "ROW", 0);
        out_ += "</ROWDATA></DATAPACKET>";
        return std::move(out_);
    }

private:
    // Attribute names: characters XML names cannot hold become '_', a name of double-byte
    // characters becomes xF<n>; the real name then goes in fieldname.
    XmlNames makeNames(const std::vector<Field>& fields, int depth)
    {
        // The reader refuses deeper nesting too, so what is written here can be read back.
        if (depth > kMaxNesting)
            fail(name_, "cannot write tables nested more than " + std::to_string(kMaxNesting) + " levels deep");
        XmlNames names;
        // RowState is taken from the start, because the reader would treat such an attribute as
        // the row's status. A first field of that name becomes RowState_1.
        std::unordered_map<std::string, bool> used{{"RowState", true}};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& n = fields[i].name;
            if (n.empty())
                fail(name_, "cannot write a field without a name");
            std::string a;
            bool ascii = true;
            for (unsigned char c : n)
                ascii = ascii && c < 0x80;
            if (!ascii) {
                // Uses the position counted from 1, so the third field becomes xF3.
                a = "xF" + std::to_string(i + 1);
            } else {
                // "Unit Price" becomes Unit_Price. An XML name cannot begin with a digit, dot or
                // hyphen, so "2nd" becomes _2nd.
                for (char c : n) {
                    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                    || c == '_' || c == '.' || c == '-';
                    a.push_back(ok ? c : '_');
                }
                if ((a[0] >= '0' && a[0] <= '9') || a[0] == '.' || a[0] == '-')
                    a.insert(a.begin(), '_');
            }
            // Replaced characters can make two names alike: "A B" and "A_B" as fields 1 and 2
            // become A_B and A_B_2. Each round makes the name longer, so a free one is always
            // found.
            while (used.count(a))
                a += "_" + std::to_string(i + 1);
            used.emplace(a, true);
            names.attrNames.push_back(a);
            // Other fields get an empty entry, so that children stays parallel to the fields.
            names.children.push_back(fields[i].type == FieldType::Nested ? makeNames(fields[i].children, depth + 1)
                                                                         : XmlNames());
        }
        return names;
    }

    // Only the value is escaped. The name goes out as it is, so it has to be a valid XML name
    // already.
    void attribute(std::string_view name, std::string_view value)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        escapeAnsi(out_, value, codePage_);
        out_ += '"';
    }

    void writeFields(const std::vector<Field>& fields, const XmlNames& names)
    {
        out_ += "<FIELDS>";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            const XmlType* type = xmlTypeOf(f);
            if (!type)
                fail(name_, "cannot write field " + quoted(f.name) + " as XML: its type " + typeName(f.type)
                                + " of size " + std::to_string(f.size) + " has no XML form");
            // The same range as parseWidth, so a file we write is not refused on reading.
            if (f.width < 0 || f.width > 65535 || f.decimals < 0 || f.decimals > 65535)
                fail(name_, "cannot write field " + quoted(f.name) + ": WIDTH and DECIMALS take 0 to 65535");
            out_ += "<FIELD";
            // Written only where the real name could not be the attribute name; without it the
            // reader takes attrname for both.
            if (names.attrNames[i] != f.name)
                attribute("fieldname", f.name);
            attribute("attrname", names.attrNames[i]);
            attribute("fieldtype", type->name);
            if (f.readOnly()) out_ += " readonly=\"true\"";
            if (f.required()) out_ += " required=\"true\"";
            if (f.hidden()) out_ += " hidden=\"true\"";
            if (f.attributes & attr::kLink) out_ += " linkfield=\"true\"";
            if (!f.subtype.empty())
                attribute("SUBTYPE", f.subtype);
            // Zero stands for absent, here and for DECIMALS, and reads back as zero.
            if (f.width > 0)
                attribute("WIDTH", std::to_string(f.width));
            if (f.decimals > 0)
                attribute("DECIMALS", std::to_string(f.decimals));
            std::vector<const Property*> params;
            // These three are written from the Field's own members above, so properties of the
            // same name are left out.
            for (const Property& p : f.properties)
                if (p.name != "WIDTH" && p.name != "DECIMALS" && p.name != "SUBTYPE")
                    params.push_back(&p);
            // A nested field needs a body even without parameters, for the descriptions of its
            // children.
            if (params.empty() && f.type != FieldType::Nested) {
                out_ += "/>";
                continue;
            }
            out_ += '>';
            for (const Property* p : params)
                writeParam(*p);
            if (f.type == FieldType::Nested) {
                writeFields(f.children, names.children[i]);
                writeParams(f.childProperties);
            }
            out_ += "</FIELD>";
        }
        out_ += "</FIELDS>";
    }

    static std::string listText(const std::vector<std::int64_t>& list)
    {
        std::string s;
        for (std::int64_t v : list) {
            if (!s.empty())
                s += ' ';
            s += std::to_string(v);
        }
        return s;
    }

    void writeParam(const Property& p)
    {
        out_ += "<PARAM";
        attribute("Name", p.name);
        // The Type is what lets paramValue restore the kind; text has none, because the reader
        // takes a PARAM without a type as text.
        switch (p.kind) {
        case Property::Kind::Integer:
            attribute("Value", std::to_string(p.integer));
            attribute("Type", "i4");
            break;
        case Property::Kind::Boolean:
            attribute("Value", p.integer ? "TRUE" : "FALSE");
            attribute("Type", "boolean");
            break;
        case Property::Kind::Float:
            if (!std::isfinite(p.real))
                fail(name_, "cannot write property " + quoted(p.name) + " as XML: it is not a finite number");
            attribute("Value", formatDouble(p.real));
            attribute("Type", "r8");
            break;
        case Property::Kind::Text:
            attribute("Value", p.text);
            break;
        case Property::Kind::IntegerList:
            attribute("Value", listText(p.list));
            attribute("Type", "i4");
            break;
        }
        if (p.roundTrip)
            out_ += " Roundtrip=\"True\"";
        out_ += "/>";
    }

    void writeParams(const std::vector<Property>& props)
    {
        out_ += "<PARAMS";
        std::vector<const Property*> children;
        for (const Property& p : props) {
            // An attribute can carry neither the Roundtrip mark nor a type. It is used only when
            // the property's kind is the one the reader will infer from the name: DECIMALS held as
            // text goes into a PARAM, or it would come back as a number.
            const bool plain = !p.roundTrip && p.name.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos
                && !p.name.empty();
            if (plain && p.kind == Property::Kind::IntegerList && isListParam(p.name) && !p.list.empty())
                attribute(p.name, listText(p.list));
            else if (plain && p.kind == Property::Kind::Integer && isIntegerParam(p.name))
                attribute(p.name, std::to_string(p.integer));
            else if (plain && p.kind == Property::Kind::Boolean && isBooleanParam(p.name))
                attribute(p.name, p.integer ? "TRUE" : "FALSE");
            else if (plain && p.kind == Property::Kind::Text && isTextParam(p.name))
                attribute(p.name, p.text);
            else
                children.push_back(&p);
        }
        if (children.empty()) {
            out_ += "/>";
            return;
        }
        out_ += '>';
        for (const Property* p : children)
            writeParam(*p);
        out_ += "</PARAMS>";
    }

    void writeRows(const std::vector<Field>& fields, const XmlNames& names, const std::vector<Row>& rows,
                   const std::string& rowTag, int depth)
    {
        std::size_t number = 0;
        for (const Row& row : rows) {
            ++number;
            // Only the top level sets row_, so an error inside a nested table names the outer row
            // that holds it.
            if (depth == 0)
                row_ = number;
            // Checked first because cells are found by the field's position.
            if (row.size() != fields.size())
                fail(name_, "cannot write row " + std::to_string(row_) + ": it has " + std::to_string(row.size())
                                + " cells for " + std::to_string(fields.size()) + " fields");
            out_ += '<';
            out_ += rowTag;
            // Attributes have to come before child elements, so the first pass writes the plain
            // cells and notes whether a second pass for the tables is needed.
            bool hasTables = false;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                // A null is written as a missing attribute, which reads back as a null.
                if (row[f].isNull())
                    continue;
                if (fields[f].type == FieldType::Nested) {
                    if (row[f].kind() != Cell::Kind::Table)
                        mismatch(fields[f], row[f]);
                    hasTables = true;
                    continue;
                }
                out_ += ' ';
                out_ += names.attrNames[f];
                out_ += "=\"";
                // The number helpers do not know the row, so their ValueProblem is caught here and
                // given the field and row. The open attribute in out_ does not matter, as the
                // exception ends the writing.
                try {
                    writeValue(fields[f], row[f]);
                } catch (const ValueProblem& p) {
                    cannot(fields[f], p.why);
                }
                out_ += '"';
            }
            if (!hasTables) {
                out_ += "/>";
                continue;
            }
            out_ += '>';
            for (std::size_t f = 0; f < fields.size(); ++f) {
                // A table without rows still gets its element, which keeps it apart from a null,
                // for which nothing is written.
                if (fields[f].type != FieldType::Nested || row[f].isNull())
                    continue;
                const std::string& a = names.attrNames[f];
                out_ += '<' + a + '>';
                writeRows(fields[f].children, names.children[f], row[f].table(), "ROW" + a, depth + 1);
                out_ += "</" + a + '>';
            }
            out_ += "</" + rowTag + '>';
        }
    }

    [[noreturn]] void cannot(const Field& f, const std::string& why) const
    {
        fail(name_, "cannot write field " + quoted(f.name) + " of row " + std::to_string(row_) + ": " + why);
    }

    [[noreturn]] void mismatch(const Field& f, const Cell& c) const
    {
        cannot(f, std::string("a ") + kindName(c.kind()) + " value does not go in a field of type " + typeName(f.type));
    }

    // Created when a cell first needs converting, so a packet whose text already has the form its
    // fields want is written without a codec.
    const data::TextCodec& codec()
    {
        if (!codec_) {
            try {
                codec_ = std::make_unique<data::TextCodec>(codePage_);
            } catch (const std::exception& e) {
                fail(name_, e.what());
            }
        }
        return *codec_;
    }

    // The day must lie within the years 1 to 9999, which the callers check; the result is then
    // always eight digits.
    static std::string dateText(std::int32_t day)
    {
        const CivilDate c = civilFromDayNumber(day);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", static_cast<int>(c.year), c.month, c.day);
        return buf;
    }

    // The reverse of parseXmlTime: 30615250 ms gives "08:30:15250", where the last five digits are
    // seconds and milliseconds together. The callers make sure that the time lies within one day.
    static std::string timeText(std::int64_t ms)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%05d", static_cast<int>(ms / 3'600'000),
                      static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms % 60'000));
        return buf;
    }

    // A width of 0 means no limit. The size is that of the stored value before escaping, so a "&"
    // counts as one byte and not as the five it takes in the file.
    void checkWidth(const Field& f, std::size_t bytes) const
    {
        if (f.width > 0 && bytes > static_cast<std::size_t>(f.width))
            cannot(f, "its value of " + std::to_string(bytes) + " bytes is longer than the field's width "
                          + std::to_string(f.width));
    }

    void writeValue(const Field& f, const Cell& c)
    {
        // Appends the value between the quotes that writeRows puts around it. Nulls and tables do
        // not come here. Text that may hold markup goes through an escape function; numbers, dates
        // and base64 need none.
        switch (f.type) {
        case FieldType::Integer:
            out_ += std::to_string(signedNumber(f, c));
            return;
        case FieldType::Unsigned:
            out_ += std::to_string(unsignedNumber(f, c));
            return;
        case FieldType::Boolean:
            out_ += wholeNumber(f, c) != 0 ? "TRUE" : "FALSE";
            return;
        case FieldType::Float:
        case FieldType::Single: {
            double v = floatNumber(f, c);
            // Narrowed first, so that the text and the check below concern the value a single can
            // hold: 0.1 is written as 0.10000000149011612.
            if (f.type == FieldType::Single || f.size == 4)
                v = static_cast<float>(v);
            if (!std::isfinite(v))
                cannot(f, "XML holds no infinite or undefined numbers");
            out_ += formatDouble(v);
            return;
        }
        case FieldType::Bcd:
        case FieldType::FmtBcd: {
            // Whole numbers are accepted besides decimals, but floats are refused, as their
            // decimal digits are not exact.
            std::string text;
            if (c.kind() == Cell::Kind::Decimal)
                text = c.bytes();
            else if (c.kind() == Cell::Kind::Integer)
                text = std::to_string(c.integer());
            else
                mismatch(f, c);
            bool ok = false;
            const std::string d = normalizedDecimal(text, ok);
            if (!ok)
                cannot(f, "'" + text + "' is not a decimal number");
            out_ += d;
            return;
        }
        case FieldType::Date:
            if (c.kind() != Cell::Kind::Date)
                mismatch(f, c);
            if (c.integer() < kFirstDay || c.integer() > kLastDay)
                cannot(f, "day number " + std::to_string(c.integer()) + " is not a date from 0001-01-01 to 9999-12-31");
            out_ += dateText(static_cast<std::int32_t>(c.integer()));
            return;
        case FieldType::Time:
            if (c.kind() != Cell::Kind::Time)
                mismatch(f, c);
            if (c.integer() < 0 || c.integer() >= kMsPerDay)
                cannot(f, std::to_string(c.integer()) + " ms is not a time of day");
            out_ += timeText(c.integer());
            return;
        case FieldType::Timestamp: {
            if (c.kind() != Cell::Kind::Timestamp)
                mismatch(f, c);
            const std::optional<SplitTimestamp> t = splitTimestamp(c.real());
            if (!t)
                cannot(f, "the timestamp " + formatDouble(c.real()) + " lies outside 0001-01-01 to 9999-12-31");
            out_ += dateText(t->day);
            // Midnight is written as the bare date, which the reader takes as time 0.
            if (t->msOfDay != 0)
                out_ += "T" + timeText(t->msOfDay);
            return;
        }
        case FieldType::SqlTimestamp:
        case FieldType::SqlTimestampOffset: {
            if (c.kind() != Cell::Kind::SqlTimestamp)
                mismatch(f, c);
            const SqlTimestamp& s = c.sqlTimestamp();
            // An SQL timestamp has separate parts that may not form a date, so they are checked
            // before use; the fraction is in milliseconds and stops at 999.
            const std::optional<std::int32_t> day = dayNumberFromCivil(s.year, s.month, s.day);
            if (!day || s.hour > 23 || s.minute > 59 || s.second > 59 || s.fraction > 999)
                cannot(f, "the SQL timestamp is not a valid date and time");
            // For 23:59:59 and 999 ms this gives 1439 * 60000 + 59000 + 999 = 86399999, the last
            // millisecond of the day. The time is written even at midnight, unlike for Timestamp.
            out_ += dateText(*day) + "T" + timeText((s.hour * 60 + s.minute) * 60000 + s.second * 1000 + s.fraction);
            if (f.type == FieldType::SqlTimestampOffset) {
                const int h = std::abs(s.offsetHour), m = std::abs(s.offsetMinute);
                if (h > 23 || m > 59)
                    cannot(f, "the zone offset is not valid");
                char buf[16];
                // The sign may sit in the minutes alone: half an hour west has hour 0 and minute
                // -30, and becomes "-00:30".
                std::snprintf(buf, sizeof buf, "%c%02d:%02d", s.offsetHour < 0 || s.offsetMinute < 0 ? '-' : '+', h, m);
                out_ += buf;
            }
            return;
        }
        case FieldType::String: {
            if (c.kind() == Cell::Kind::Text) {
                checkWidth(f, c.bytes().size());
                escapeAnsi(out_, c.bytes(), codePage_);
            } else if (c.kind() == Cell::Kind::WideText) {
                // Encoded before the check, because WIDTH counts bytes of the code page and not
                // characters.
                const std::string bytes = codec().encode(QStringView(c.wideText()));
                checkWidth(f, bytes.size());
                escapeAnsi(out_, bytes, codePage_);
            } else {
                mismatch(f, c);
            }
            return;
        }
        case FieldType::WideString: {
            if (c.kind() == Cell::Kind::WideText) {
                // Two bytes per UTF-16 unit, so a surrogate pair counts as four.
                checkWidth(f, c.wideText().size() * 2);
                escapeWide(out_, c.wideText());
            } else if (c.kind() == Cell::Kind::Text) {
                const std::u16string text = codec().decode(c.bytes()).toStdU16String();
                checkWidth(f, text.size() * 2);
                escapeWide(out_, text);
            } else {
                mismatch(f, c);
            }
            return;
        }
        case FieldType::Bytes: {
            // The memo cases are tried first. Text in a blob of any other subtype falls through to
            // base64 of its bytes, and wide text there goes out as little-endian UTF-16, also in
            // base64.
            const bool memo = equalsIgnoringAsciiCase(f.subtype, "Text");
            const bool wideMemo = equalsIgnoringAsciiCase(f.subtype, "WideText");
            if (c.kind() == Cell::Kind::Text && memo)
                escapeAnsi(out_, c.bytes(), codePage_);
            else if (c.kind() == Cell::Kind::WideText && memo)
                escapeAnsi(out_, codec().encode(QStringView(c.wideText())), codePage_);
            else if (c.kind() == Cell::Kind::WideText && wideMemo)
                escapeWide(out_, c.wideText());
            else if (c.kind() == Cell::Kind::Text && wideMemo)
                escapeWide(out_, codec().decode(c.bytes()).toStdU16String());
            else if (c.kind() == Cell::Kind::Text || c.kind() == Cell::Kind::Bytes)
                out_ += base64Encode(c.bytes());
            else if (c.kind() == Cell::Kind::WideText)
                out_ += base64Encode(utf16ToLittleEndian(c.wideText()));
            else
                mismatch(f, c);
            return;
        }
        default:
            // A safeguard: writeRows handles nested fields itself, and writeFields has already
            // refused types without an XML name.
            cannot(f, std::string("a field of type ") + typeName(f.type) + " has no XML form");
        }
    }

    const Packet& packet_;
    const std::string& name_;
    int codePage_;
    std::string out_;
    // The top-level row being written, counted from 1, for error messages.
    std::size_t row_ = 0;
    std::unique_ptr<data::TextCodec> codec_;
};

} // namespace

Packet readXml(std::string_view bytes, const std::string& name)
{
    // The reader holds references to both arguments but lives only for this statement.
    return XmlReader(bytes, name).read();
}

std::string writeXml(const Packet& packet, const std::string& name)
{
    return XmlWriter(packet, name).write();
}

} // namespace varnok::cds::detail
