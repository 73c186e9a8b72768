// The binary data packet: a 24-byte header, the field descriptors with their properties, the
// dataset's properties, then the rows. Everything little-endian.

#include "data/cds/forms.h"
#include "data/cds/internal.h"
#include "data/cds/io.h"

#include "data/textcodec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace varnok::cds::detail {
namespace {

constexpr std::uint32_t kMagic = 0xBDE01996;
constexpr std::uint32_t kOldMagic = 0x0000ABCD;
constexpr std::size_t kHeaderSize = 24;
// One byte of precision, one of sign and scale, and 16 of digits, hence at most 32 digits.
constexpr std::size_t kBcdBytes = 18;

// Flags in the top ten bits of a type word. Below them lie the type code (bits 16 to 21) and the
// size (the low 16 bits); split() takes the three apart.
constexpr std::uint32_t kVarying = 0x00400000;
constexpr std::uint32_t kArray = 0x00800000;
constexpr std::uint32_t kPseudo = 0x01000000;
constexpr std::uint32_t kCompressed = 0x02000000;
constexpr std::uint32_t kEmbedded = 0x04000000;
// Goes with properties: readProperty() keeps it as Property::roundTrip and writeProperty() sets it
// again from there.
constexpr std::uint32_t kRoundTrip = 0x80000000;

// The type codes that readDescriptor() may turn into a FieldType; the cast there relies on this
// test having passed.
bool isKnownType(unsigned code) noexcept
{
    return (code >= 1 && code <= 18) || code == 27 || code == 36;
}

bool isNestedType(FieldType t) noexcept { return t == FieldType::Nested || t == FieldType::Reference; }

// The byte widths a length prefix may have. For a varying value the size in the type word is the
// width of this prefix, not the length of the data.
bool isPrefix(std::uint16_t size) noexcept { return size == 1 || size == 2 || size == 4; }

// Where in the file a read happens, for the message when the bytes run out.
struct Place {
    const char* part = "header";
    // Borrowed, so it must point at a string that outlives the reads made under it; null when no
    // field is being read.
    const std::string* field = nullptr;
    std::size_t row = 0; // 1-based; 0 outside the rows
};

// A cursor over the input whose position moves in take() alone. That keeps pos_ within the data,
// so remaining() cannot wrap below zero. It holds a view and a reference, so both the bytes and
// the name must outlive it.
class ByteReader {
public:
    ByteReader(std::string_view data, const std::string& name) : data_(data), name_(name) {}

    std::size_t pos() const noexcept { return pos_; }
    std::size_t remaining() const noexcept { return data_.size() - pos_; }
    const std::string& name() const noexcept { return name_; }
    Place place;

    // The check comes before the move, so after a failure pos_ still names the byte where the read
    // began. The view returned points into the input and is not a copy.
    std::string_view take(std::size_t n)
    {
        if (n > remaining())
            truncated(n);
        std::string_view v = data_.substr(pos_, n);
        pos_ += n;
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(take(2))); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(take(4))); }
    std::uint64_t u64() { return le(take(8)); }
    // Meant for n up to 8; with more, the lowest bytes would be all that is left in the result.
    std::uint64_t uint(std::size_t n) { return le(take(n)); }

    // Goes from the last byte to the first, so the bytes 34 12 give 0x12 and then 0x1234. The cast
    // to unsigned char keeps a byte above 0x7F from being widened as a negative number. No bytes
    // give 0.
    static std::uint64_t le(std::string_view b) noexcept
    {
        std::uint64_t v = 0;
        for (std::size_t i = b.size(); i-- > 0;)
            v = v << 8 | static_cast<unsigned char>(b[i]);
        return v;
    }

    // `need` is the full size of the item about to be read, counted from pos_. The text joins the
    // part, the row when it is not 0, and the field when one is set.
    [[noreturn]] void truncated(std::size_t need) const
    {
        std::string where = place.part;
        if (place.row)
            where += " " + std::to_string(place.row);
        if (place.field)
            where += ", field " + quoted(*place.field);
        throw FormatError(name_ + " is truncated at byte " + std::to_string(pos_) + ": " + where
                          + " needs " + std::to_string(need) + " more bytes, "
                          + std::to_string(remaining()) + " remain");
    }

    [[noreturn]] void fail(const std::string& what) const { detail::fail(name_, what); }

private:
    std::string_view data_;
    const std::string& name_;
    std::size_t pos_ = 0;
};

// Moves the value's sign bit up to bit 63 and shifts back, which fills the upper bits with copies
// of it. The single byte 0xFE is shifted by 56 both ways and becomes -2. `bytes` must be at least
// 1, since a shift by 64 is undefined.
std::int64_t signExtend(std::uint64_t v, std::size_t bytes) noexcept
{
    if (bytes >= 8)
        return static_cast<std::int64_t>(v);
    const unsigned shift = static_cast<unsigned>(64 - 8 * bytes);
    return static_cast<std::int64_t>(v << shift) >> shift;
}

// Copies the bit pattern; a cast between the pointer types would break the aliasing rules.
// doubleToBits() is the way back.
double bitsToDouble(std::uint64_t bits) noexcept
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::uint64_t doubleToBits(double d) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof d);
    return bits;
}

// Reads the 80-bit extended format: eight bytes of mantissa with its leading 1 stored, then a sign
// bit and 15 bits of exponent. The value is mantissa * 2^(exponent - 16383 - 63). For 1.0 the
// mantissa is 2^63 and the exponent 16383, so ldexp() scales 2^63 by 2^-63. A mantissa of more
// than 53 significant bits is rounded on the way to double.
double extendedToDouble(std::string_view b) noexcept
{
    const std::uint64_t mantissa = ByteReader::le(b.substr(0, 8));
    const unsigned se = static_cast<unsigned>(ByteReader::le(b.substr(8, 2)));
    const bool negative = (se & 0x8000) != 0;
    const int exp = static_cast<int>(se & 0x7FFF);
    double v;
    // The shift drops the stored leading bit, so infinity is told from NaN by the fraction alone.
    // Further down, exponent 0 is scaled like exponent 1, as denormal values require.
    if (exp == 0x7FFF)
        v = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN();
    else
        v = std::ldexp(static_cast<double>(mantissa), (exp == 0 ? 1 : exp) - 16383 - 63);
    return negative ? -v : v;
}

// The inverse of extendedToDouble(). Each finite double fits exactly, as the mantissa is wider (64
// bits against 53) and the exponent range larger. Zero leaves mantissa and exponent at 0 but keeps
// its sign bit.
std::string doubleToExtended(double d)
{
    std::uint64_t mantissa = 0;
    unsigned se = std::signbit(d) ? 0x8000 : 0;
    if (std::isnan(d)) {
        mantissa = 0xC000000000000000ULL;
        se |= 0x7FFF;
    } else if (std::isinf(d)) {
        mantissa = 0x8000000000000000ULL;
        se |= 0x7FFF;
    } else if (d != 0) {
        int e = 0;
        // frexp() gives m in [0.5, 1), so m * 2^64 lies in [2^63, 2^64): the leading bit is set
        // and the number still fits 64 bits. Because m starts at a half and not at 1, the exponent
        // is one less than e. For 1.0, m is 0.5 and e is 1, which gives mantissa 2^63 and exponent
        // 16383.
        const double m = std::frexp(std::fabs(d), &e);
        mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
        se |= static_cast<unsigned>(e - 1 + 16383);
    }
    std::string out(10, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(mantissa >> (8 * i) & 0xFF);
    out[8] = static_cast<char>(se & 0xFF);
    out[9] = static_cast<char>(se >> 8);
    return out;
}

// BCD: [precision][sign and scale][16 bytes of digits, two per byte, left-aligned].
std::optional<std::string> decodeBcd(std::string_view b, const ByteReader& in, const std::string& field)
{
    const unsigned precision = static_cast<unsigned char>(b[0]);
    const unsigned signScale = static_cast<unsigned char>(b[1]);
    // The low six bits are the scale, 0x40 marks a blank and 0x80 a negative number.
    const unsigned scale = signScale & 0x3F;
    // Tested before the precision, so a blank is accepted whatever its other bits hold.
    if (signScale & 0x40)
        return std::nullopt; // blank
    // These limits keep the indexing below in range: digit 31 sits in byte 2 + 31 / 2 = 17, the
    // last of the 18. A scale no greater than the precision keeps precision - scale from wrapping.
    if (precision > 32 || scale > precision)
        in.fail("field " + quoted(field) + " holds a BCD value of precision " + std::to_string(precision)
                + " and scale " + std::to_string(scale) + ", which cannot be");
    std::string digits;
    // The high half of a byte holds the earlier digit. With precision 5 and scale 2, the bytes 01
    // 23 40 give the digits 01234, split into 012 and 34, and the result is "12.34".
    for (unsigned i = 0; i < precision; ++i) {
        const unsigned byte = static_cast<unsigned char>(b[2 + i / 2]);
        const unsigned nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (nibble > 9)
            in.fail("field " + quoted(field) + " holds a BCD value with a digit that is not one");
        digits.push_back(static_cast<char>('0' + nibble));
    }
    std::string whole = digits.substr(0, precision - scale);
    const std::string fraction = digits.substr(precision - scale);
    // Leading zeros go, but one 0 stays before the point. Zeros at the end of the fraction are
    // kept, so the text still shows the scale.
    const std::size_t nonZero = whole.find_first_not_of('0');
    whole = nonZero == std::string::npos ? "0" : whole.substr(nonZero);
    // A zero gets no minus sign even when its sign bit is set; writeBcd() follows the same rule.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = (signScale & 0x80) && !zero ? "-" : "";
    text += whole;
    if (scale)
        text += "." + fraction;
    return text;
}

// Reads one packet from front to back. The order is fixed, because nothing in the rows says how
// long they are: the descriptors give each value's type and size. An object serves for one read(),
// as its position and counters are not reset.
class BinaryReader {
public:
    BinaryReader(std::string_view data, const std::string& name)
        : in_(data, name), budget_(data.size(), name)
    {
    }

    Packet read()
    {
        readHeader();
        Packet packet;
        in_.place.part = "field descriptors";
        // The header counts nested fields too, and readDescriptor() raises the counter for each
        // child it reads. With 4 declared, a table of two children and one plain field make 1 + 2
        // + 1, and this loop runs twice.
        while (descriptorsRead_ < columnCount_)
            packet.fields.push_back(readDescriptor(0));
        in_.place.part = "dataset properties";
        in_.place.field = nullptr;
        std::vector<std::int64_t> changeLog;
        for (Property& p : readProperties()) {
            // LCID and CHANGE_LOG are taken out only when they have the expected kind, and LCID
            // only when it fits 32 bits; otherwise they stay with the other properties.
            if (p.name == "LCID" && p.kind == Property::Kind::Integer
                && p.integer >= std::numeric_limits<std::int32_t>::min()
                && p.integer <= std::numeric_limits<std::int32_t>::max())
                packet.lcid = static_cast<std::int32_t>(p.integer);
            else if (p.name == "CHANGE_LOG" && p.kind == Property::Kind::IntegerList)
                changeLog = std::move(p.list);
            else
                packet.properties.push_back(std::move(p));
        }
        // The data offset of the header is only a hint; the rows start where the metadata ends.
        in_.place.part = "row";
        std::vector<StoredRow> stored = readRows(packet.fields, rowCount_, 0);
        // The rows come in as stored, with status bytes and marks for unchanged cells.
        // resolveRows() gets them together with the change log, which is why the log is set aside
        // above and not kept as a property.
        packet.rows = resolveRows(std::move(stored), changeLog, packet.fields.size(), in_.name());
        return packet;
    }

private:
    void readHeader()
    {
        // A file too short for the magic number is reported as not being a dataset, not as a
        // truncated one.
        if (in_.remaining() < 4)
            notPacket();
        const std::uint32_t magic = in_.u32();
        if (magic != kMagic && magic != kOldMagic)
            notPacket();
        const std::uint16_t major = in_.u16();
        const std::uint16_t minor = in_.u16();
        if (major > 3 || minor > 3)
            in_.fail("is version " + std::to_string(major) + "." + std::to_string(minor)
                     + " of the format, which this reader does not know");
        const std::uint32_t headerSize = in_.u32();
        columnCount_ = in_.u16();
        rowCount_ = in_.u32();
        const std::uint32_t flags = in_.u32();
        in_.u16(); // data offset
        if (headerSize < kHeaderSize)
            in_.fail("has a header size of " + std::to_string(headerSize) + " bytes, less than 24");
        // The header size counts from the start of the file, and pos() is 24 here. Since
        // headerSize is greater than pos() in this branch, the subtraction cannot wrap.
        if (headerSize > in_.pos() + in_.remaining())
            in_.truncated(headerSize - in_.pos());
        if (flags & 0x8000)
            in_.fail("holds its packet as XML inside a binary header, which is not supported");
        // The lowest flag says that descriptors are present; without them the rows could not be
        // split into cells.
        if (!(flags & 1))
            in_.fail("has no field descriptors (a delta packet without metadata)");
        // Passes over what a longer header adds: a size of 32 skips 8 bytes, a size of 24 none.
        in_.take(headerSize - kHeaderSize);
    }

    [[noreturn]] void notPacket() const { throw FormatError(in_.name() + " is not a client dataset file"); }

    struct TypeWord {
        std::uint16_t size;
        unsigned code;
        std::uint32_t flags;
    };

    // For example 0x00490002, which writeProperty() uses for text, gives size 2, code 9 and the
    // flag kVarying.
    static TypeWord split(std::uint32_t word) noexcept
    {
        return {static_cast<std::uint16_t>(word & 0xFFFF), (word >> 16) & 0x3F, word & 0xFFC00000};
    }

    // Reads name, type word, attributes and properties. For a table, its children follow by
    // recursion and then a second property list, which belongs to the nested table. `depth` is 0
    // for the packet's own fields.
    Field readDescriptor(int depth)
    {
        const std::size_t at = in_.pos();
        // One counter serves all levels, so child counts that do not agree with the header stop
        // here and cannot make the field tree grow beyond the declared number.
        if (++descriptorsRead_ > columnCount_)
            in_.fail("describes more fields than the " + std::to_string(columnCount_)
                     + " its header declares");
        in_.place.field = nullptr;
        const std::uint8_t nameLength = in_.u8();
        if (nameLength == 0)
            in_.fail("the field descriptor at byte " + std::to_string(at) + " has an empty name");
        Field f;
        f.name = std::string(in_.take(nameLength));
        // The message needs a name that stays at its address while `f` is moved and vectors grow,
        // hence a copy of its own on the heap.
        fieldNames_.push_back(std::make_unique<std::string>(f.name));
        in_.place.field = fieldNames_.back().get();
        const TypeWord tw = split(in_.u32());
        f.attributes = in_.u16();
        if (!isKnownType(tw.code))
            in_.fail("field " + quoted(f.name) + " has the unknown type code " + std::to_string(tw.code));
        if (tw.flags & kArray)
            in_.fail("field " + quoted(f.name) + " has an array type word, which only properties have");
        f.type = static_cast<FieldType>(tw.code);
        f.size = tw.size;
        f.varying = (tw.flags & kVarying) != 0;
        // readValue() uses f.size without testing it again, so an unsupported size has to be
        // refused here.
        if (const std::string problem = typeProblem(f.type, f.size, f.varying); !problem.empty())
            in_.fail("field " + quoted(f.name) + ": " + problem);
        for (Property& p : readProperties())
            applyFieldProperty(f, std::move(p));
        if (isNestedType(f.type)) {
            // Tested before the recursion, so the input cannot decide how deep the call stack
            // grows.
            if (depth + 1 > kMaxNesting)
                in_.fail("nests tables more than " + std::to_string(kMaxNesting) + " levels deep");
            for (std::uint16_t i = 0; i < tw.size; ++i)
                f.children.push_back(readDescriptor(depth + 1));
            in_.place.field = fieldNames_.back().get();
            // A nested table's change log is not kept; readValue() resolves nested rows with an
            // empty one.
            for (Property& p : readProperties())
                if (p.name != "CHANGE_LOG")
                    f.childProperties.push_back(std::move(p));
            // For these types the size was the number of children. From here on `children` carries
            // it, and the writer takes the count from there.
            f.size = 0;
        }
        return f;
    }

    // Moves the properties that have a member of their own into it and leaves the rest in
    // f.properties. The kind has to match as well, so a WIDTH that is text stays an ordinary
    // property. The limit of 65535 is the one writeDescriptor() holds to.
    void applyFieldProperty(Field& f, Property p)
    {
        const bool integer = p.kind == Property::Kind::Integer;
        if ((p.name == "WIDTH" || p.name == "DECIMALS") && integer) {
            if (p.integer < 0 || p.integer > 65535)
                in_.fail("field " + quoted(f.name) + " has " + p.name + " " + std::to_string(p.integer)
                         + ", outside 0..65535");
            (p.name == "WIDTH" ? f.width : f.decimals) = static_cast<int>(p.integer);
        } else if (p.name == "SUBTYPE" && p.kind == Property::Kind::Text) {
            f.subtype = std::move(p.text);
        } else {
            f.properties.push_back(std::move(p));
        }
    }

    // The result may have fewer entries than the count in the file, because readProperty() returns
    // nothing for kinds that are not kept.
    std::vector<Property> readProperties()
    {
        const std::uint16_t count = in_.u16();
        // Each property takes at least five bytes: its name's length, a type word, a value.
        if (std::size_t{count} * 5 > in_.remaining())
            in_.truncated(std::size_t{count} * 5);
        std::vector<Property> out;
        for (std::uint16_t i = 0; i < count; ++i)
            if (std::optional<Property> p = readProperty())
                out.push_back(std::move(*p));
        return out;
    }

    // Properties of a kind we do not keep are read past and dropped: user code may add any.
    std::optional<Property> readProperty()
    {
        Property p;
        p.name = std::string(in_.take(in_.u8()));
        const std::uint32_t word = in_.u32();
        const TypeWord tw = split(word);
        p.roundTrip = (word & kRoundTrip) != 0;
        // Code 1 is a signed and code 2 an unsigned integer.
        const bool integerType = (tw.code == 1 || tw.code == 2) && (tw.size == 1 || tw.size == 2
                                                                    || tw.size == 4 || tw.size == 8);
        if (tw.flags & kArray) {
            const std::uint32_t count = in_.u32();
            // Has to come before the division by tw.size below.
            if (tw.size == 0)
                in_.fail("property " + quoted(p.name) + " is an array of elements of no size");
            // Dividing avoids a product that might overflow. With 79 bytes left and elements of 8
            // bytes, 79 / 8 = 9, so a count of 10 is refused before memory is reserved for it.
            if (count > in_.remaining() / tw.size)
                in_.truncated(std::size_t{count} * tw.size);
            std::string_view values = in_.take(std::size_t{count} * tw.size);
            // Returns only after the values were taken, so the next property starts at the right
            // byte.
            if (!integerType)
                return std::nullopt;
            p.kind = Property::Kind::IntegerList;
            p.list.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t v = ByteReader::le(values.substr(i * tw.size, tw.size));
                // Property values are held as signed 64-bit numbers. An unsigned one above that
                // range drops the whole list, as a wrong number would be worse than none.
                if (tw.code == 2 && tw.size == 8 && v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                    return std::nullopt;
                p.list.push_back(tw.code == 1 ? signExtend(v, tw.size) : static_cast<std::int64_t>(v));
            }
            return p;
        }
        std::string_view value;
        if (tw.flags & kVarying) {
            if (!isPrefix(tw.size))
                in_.fail("property " + quoted(p.name) + " has a length prefix of " + std::to_string(tw.size)
                         + " bytes");
            const std::uint64_t length = in_.uint(tw.size);
            // Compared before the value is taken, so the message can tell how many bytes the text
            // or data would have needed.
            if (length > in_.remaining())
                in_.truncated(static_cast<std::size_t>(length));
            value = in_.take(static_cast<std::size_t>(length));
        } else {
            value = in_.take(tw.size);
        }
        if (integerType && !(tw.flags & kVarying)) {
            const std::uint64_t v = ByteReader::le(value);
            if (tw.code == 2 && tw.size == 8 && v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            p.kind = Property::Kind::Integer;
            p.integer = tw.code == 1 ? signExtend(v, tw.size) : static_cast<std::int64_t>(v);
            return p;
        }
        // A nonzero bit in any of the bytes makes it true, whatever the width.
        if (tw.code == 3 && !(tw.flags & kVarying) && tw.size >= 1 && tw.size <= 8) {
            p.kind = Property::Kind::Boolean;
            p.integer = ByteReader::le(value) != 0 ? 1 : 0;
            return p;
        }
        if (tw.code == 4 && tw.size == 8 && !(tw.flags & kVarying)) {
            p.kind = Property::Kind::Float;
            p.real = bitsToDouble(ByteReader::le(value));
            return p;
        }
        if (tw.code == 9) {
            // String properties count a closing NUL.
            while (!value.empty() && value.back() == '\0')
                value.remove_suffix(1);
            p.kind = Property::Kind::Text;
            p.text = std::string(value);
            return p;
        }
        // Nothing is left to skip here, since the value has been taken above.
        return std::nullopt;
    }

    // Each row is a status byte, a bitmap of two bits per field, and then the values of just those
    // fields whose bits are 0. Nested tables come back here through readValue() with a greater
    // depth.
    std::vector<StoredRow> readRows(const std::vector<Field>& fields, std::uint32_t count, int depth)
    {
        // Four fields share a byte, rounded up: 5 fields take 2 bytes, and no fields take 0.
        const std::size_t bitmapBytes = (fields.size() + 3) / 4;
        // A row takes at least its status byte and bitmap. With 5 fields that is 3 bytes, so 1000
        // rows need 3000 bytes left. The test stands before reserve(), so that a count the file
        // cannot back does not claim memory.
        if (count > in_.remaining() / (1 + bitmapBytes))
            throw FormatError(in_.name() + " is truncated at byte " + std::to_string(in_.pos()) + ": "
                              + (depth == 0 ? "its header declares " : "a nested table declares ")
                              + std::to_string(count) + " rows, more than the " + std::to_string(in_.remaining())
                              + " bytes left can hold");
        // The byte test alone is not enough: a blank cell costs two bits in the file but a whole
        // Cell in memory. Nested tables draw on the same budget.
        budget_.take(std::size_t{count} * fields.size());
        std::vector<StoredRow> rows;
        rows.reserve(count);
        for (std::uint32_t r = 0; r < count; ++r) {
            // Nested rows leave the number alone, so a message names the outermost row.
            if (depth == 0)
                in_.place.row = r + 1;
            in_.place.field = nullptr;
            StoredRow row;
            row.status = in_.u8();
            const std::string_view bitmap = in_.take(bitmapBytes);
            row.cells.resize(fields.size());
            for (std::size_t f = 0; f < fields.size(); ++f) {
                // Field 0 has the lowest two bits of the first byte. Field 5 is in byte 1, shifted
                // right by 2. Here 0 means a value follows, 2 that the cell is unchanged, and 1 or
                // 3 leave it blank.
                const unsigned bits = static_cast<unsigned char>(bitmap[f / 4]) >> (f % 4 * 2) & 3;
                if (bits == 0) {
                    row.cells[f] = readValue(fields[f], depth);
                } else if (bits & 2 && !(bits & 1)) {
                    // Allocated at the first unchanged cell; an empty vector therefore means that
                    // the row has none.
                    if (row.unchanged.empty())
                        row.unchanged.assign(fields.size(), false);
                    row.unchanged[f] = true;
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Takes exactly the bytes of one value. One byte too many or too few would shift all that
    // follows, since values have no separators. Sizes were checked when the descriptor was read.
    Cell readValue(const Field& f, int depth)
    {
        in_.place.field = &f.name;
        switch (f.type) {
        case FieldType::Integer:
            return Cell::integer(signExtend(in_.uint(f.size), f.size));
        case FieldType::Unsigned:
            return Cell::unsignedInteger(in_.uint(f.size));
        case FieldType::Boolean:
            return Cell::boolean(in_.uint(f.size) != 0);
        case FieldType::Float:
            if (f.size == 10)
                return Cell::real(extendedToDouble(in_.take(10)));
            return Cell::real(bitsToDouble(in_.u64()));
        case FieldType::Single:
            if (f.size == 8)
                return Cell::real(bitsToDouble(in_.u64()));
            {
                const std::uint32_t bits = in_.u32();
                float v;
                std::memcpy(&v, &bits, sizeof v);
                return Cell::real(v);
            }
        case FieldType::Bcd:
        case FieldType::FmtBcd:
            // Every BCD value takes 18 bytes, whatever the descriptor's size says.
            if (std::optional<std::string> text = decodeBcd(in_.take(kBcdBytes), in_, f.name))
                return Cell::decimal(std::move(*text));
            return Cell();
        case FieldType::Date:
            return Cell::date(static_cast<std::int32_t>(in_.u32()));
        case FieldType::Time:
            return Cell::time(static_cast<std::int32_t>(in_.u32()));
        case FieldType::Timestamp:
            return Cell::timestamp(bitsToDouble(in_.u64()));
        case FieldType::SqlTimestamp:
        case FieldType::SqlTimestampOffset: {
            SqlTimestamp t;
            t.year = static_cast<std::int16_t>(in_.u16());
            t.month = in_.u16();
            t.day = in_.u16();
            t.hour = in_.u16();
            t.minute = in_.u16();
            t.second = in_.u16();
            t.fraction = in_.u32();
            // The offset adds four bytes to the 16 read so far, the 20 that typeProblem() asks
            // for.
            if (f.type == FieldType::SqlTimestampOffset) {
                t.offsetHour = static_cast<std::int16_t>(in_.u16());
                t.offsetMinute = static_cast<std::int16_t>(in_.u16());
            }
            return Cell::sqlTimestamp(t);
        }
        case FieldType::String: {
            std::string_view v = readVarying(f);
            // A fixed field is padded, so its text ends at the first NUL; without one, the whole
            // field is the text. A varying value has its own length and keeps its NULs.
            if (!f.varying)
                v = v.substr(0, v.find('\0'));
            return Cell::text(std::string(v));
        }
        case FieldType::WideString: {
            std::string_view v = readVarying(f);
            // UTF-16 units take two bytes, so an odd count cannot be split into them.
            if (v.size() % 2)
                in_.fail("field " + quoted(f.name) + " holds UTF-16 text of an odd byte count "
                         + std::to_string(v.size()));
            std::u16string text = utf16FromLittleEndian(v);
            if (!f.varying)
                text = text.substr(0, text.find(u'\0'));
            return Cell::wideText(std::move(text));
        }
        case FieldType::Bytes: {
            std::string_view v = readVarying(f);
            if (equalsIgnoringAsciiCase(f.subtype, "Text"))
                return Cell::text(std::string(v));
            // Data of an odd length cannot be UTF-16 and, unlike a WideString, is not refused: it
            // is kept as plain bytes.
            if (equalsIgnoringAsciiCase(f.subtype, "WideText") && v.size() % 2 == 0)
                return Cell::wideText(utf16FromLittleEndian(v));
            return Cell::bytes(std::string(v));
        }
        case FieldType::BigDecimal:
            return Cell::bytes(std::string(readVarying(f)));
        case FieldType::Adt:
        case FieldType::Array:
            return Cell(); // no bytes: the children are columns of their own
        case FieldType::Nested:
        case FieldType::Reference: {
            if (depth + 1 > kMaxNesting)
                in_.fail("nests tables more than " + std::to_string(kMaxNesting) + " levels deep");
            // A nested table has its own row count in front and its rows follow at once, inside
            // the outer row.
            const std::uint32_t count = in_.u32();
            std::vector<StoredRow> stored = readRows(f.children, count, depth + 1);
            return Cell::table(resolveRows(std::move(stored), {}, f.children.size(), in_.name()));
        }
        }
        // Each case above returns or throws; this ends the function for a type that none of them
        // names.
        in_.fail("field " + quoted(f.name) + " has a type this reader cannot hold");
    }

    // Returns the bytes of a fixed or a varying value as a view into the input, which callers
    // copy. With a prefix of 2 bytes, 03 00 41 42 43 gives the three bytes "ABC".
    std::string_view readVarying(const Field& f)
    {
        if (!f.varying)
            return in_.take(f.size);
        const std::uint64_t length = in_.uint(f.size);
        if (length > in_.remaining())
            in_.truncated(static_cast<std::size_t>(length));
        return in_.take(static_cast<std::size_t>(length));
    }

    ByteReader in_;
    CellBudget budget_;
    std::uint32_t columnCount_ = 0;
    std::uint32_t rowCount_ = 0;
    // Counts across all levels of nesting, to be held against columnCount_.
    std::uint32_t descriptorsRead_ = 0;
    // Names the messages point at; kept alive while reading.
    std::vector<std::unique_ptr<std::string>> fieldNames_;
};

// ---------------------------------------------------------------------------------------------

class ByteWriter {
public:
    std::string out;
    void u8(unsigned v) { out.push_back(static_cast<char>(v & 0xFF)); }
    // Writes the low n bytes, lowest first, as ByteReader::le() reads them. Higher bytes are
    // dropped without a word, so the range has to be checked by the caller.
    void uint(std::uint64_t v, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    void u16(unsigned v) { uint(v, 2); }
    void u32(std::uint64_t v) { uint(v, 4); }
    void bytes(std::string_view b) { out.append(b); }
    // Overwrites bytes that are already there and does not extend the buffer, so at + n must not
    // exceed its size.
    void patch(std::size_t at, std::uint64_t v, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    }
};

// Writes a packet in the order BinaryReader expects. The checks are made along the way and end in
// an exception, so a caller never gets half a file. write() moves the buffer out, so an object
// serves for one call. The packet and the name are held by reference and must outlive it.
class BinaryWriter {
public:
    BinaryWriter(const Packet& packet, const std::string& name) : packet_(packet), name_(name) {}

    std::string write()
    {
        // Counts the children of nested tables as well, as the reader does. It runs first, so
        // tables nested too deep are refused before the other recursive steps meet them.
        const std::size_t columns = countDescriptors(packet_.fields, 0);
        if (columns > kMaxPacketFields)
            fail(name_, "cannot write " + std::to_string(columns) + " fields; a packet holds at most "
                            + std::to_string(kMaxPacketFields));
        if (packet_.rows.size() > std::numeric_limits<std::uint32_t>::max())
            fail(name_, "cannot write more than 4294967295 rows");
        w_.u32(kMagic);
        w_.u16(usesVersion2(packet_.fields) ? 2 : 1);
        w_.u16(0);
        w_.u32(kHeaderSize);
        w_.u16(static_cast<unsigned>(columns));
        w_.u32(packet_.rows.size());
        // The lowest bit tells the reader that descriptors follow. The flags and the data offset
        // after them are written for now and patched once the metadata's length is known.
        w_.u32(3);
        w_.u16(0);
        for (const Field& f : packet_.fields)
            writeDescriptor(f);
        std::vector<Property> props;
        if (packet_.lcid)
            props.push_back(Property::ofInteger("LCID", *packet_.lcid));
        // LCID has been added from packet_.lcid, so a second one is left out. A change log would
        // describe stored rows with their states, and writeRows() gives each row the status 0.
        for (const Property& p : packet_.properties)
            if (p.name != "LCID" && p.name != "CHANGE_LOG")
                props.push_back(p);
        writeProperties(props, "the dataset");
        // The header's data offset has 16 bits; past that the reader must parse the metadata.
        const std::size_t dataOffset = w_.out.size();
        // Offset 22 is the data offset and 18 the flags, after fields of 4, 2, 2, 4, 2 and 4
        // bytes. When the offset does not fit, it stays 0 and the flags go from 3 to 1, which
        // keeps the descriptor bit.
        if (dataOffset <= 65535)
            w_.patch(22, dataOffset, 2);
        else
            w_.patch(18, 1, 4);
        writeRows(packet_.fields, packet_.rows, 0);
        return std::move(w_.out);
    }

private:
    std::size_t countDescriptors(const std::vector<Field>& fields, int depth)
    {
        if (depth > kMaxNesting)
            fail(name_, "cannot write tables nested more than " + std::to_string(kMaxNesting) + " levels deep");
        std::size_t n = 0;
        // A table with two plain children counts 3: itself and both children.
        for (const Field& f : fields)
            n += 1 + (isNestedType(f.type) ? countDescriptors(f.children, depth + 1) : 0);
        return n;
    }

    // A single type code above 11 is enough, at whatever level it stands.
    static bool usesVersion2(const std::vector<Field>& fields)
    {
        for (const Field& f : fields)
            if (static_cast<unsigned>(f.type) > 11 || usesVersion2(f.children))
                return true;
        return false;
    }

    void writeDescriptor(const Field& f)
    {
        // Stricter than the reader, which takes names as long as the length byte allows.
        if (f.name.empty() || f.name.size() > 31)
            fail(name_, "cannot write field " + quoted(f.name) + ": a field name takes 1 to 31 bytes");
        if (!isNestedType(f.type))
            if (const std::string problem = typeProblem(f.type, f.size, f.varying); !problem.empty())
                fail(name_, "cannot write field " + quoted(f.name) + ": " + problem);
        if (f.width < 0 || f.width > 65535 || f.decimals < 0 || f.decimals > 65535)
            fail(name_, "cannot write field " + quoted(f.name) + ": WIDTH and DECIMALS take 0 to 65535");
        w_.u8(static_cast<unsigned>(f.name.size()));
        w_.bytes(f.name);
        std::uint32_t word = static_cast<std::uint32_t>(f.type) << 16;
        switch (f.type) {
        case FieldType::Nested:
        case FieldType::Reference:
            // The low bits hold the number of children, from which readDescriptor() knows how many
            // descriptors follow.
            word |= kPseudo | kEmbedded | static_cast<std::uint32_t>(f.children.size());
            break;
        case FieldType::Adt:
            word |= kPseudo | f.size;
            break;
        case FieldType::Array:
            word |= kPseudo | kCompressed | f.size;
            break;
        default:
            word |= f.size | (f.varying ? kVarying : 0);
        }
        w_.u32(word);
        w_.u16(f.attributes);
        std::vector<Property> props;
        // In WIDTH and DECIMALS 0 stands for not given, so neither is written then.
        if (f.width > 0)
            props.push_back(Property::ofInteger("WIDTH", f.width));
        if (f.decimals > 0)
            props.push_back(Property::ofInteger("DECIMALS", f.decimals));
        if (!f.subtype.empty())
            props.push_back(Property::ofText("SUBTYPE", f.subtype));
        // These three have been added from the field's members; a second copy would reach the
        // reader after the first and replace it.
        for (const Property& p : f.properties)
            if (p.name != "WIDTH" && p.name != "DECIMALS" && p.name != "SUBTYPE")
                props.push_back(p);
        writeProperties(props, "field " + quoted(f.name));
        if (isNestedType(f.type)) {
            for (const Field& child : f.children)
                writeDescriptor(child);
            // Written even when empty, because the reader expects a count here after the children.
            writeProperties(f.childProperties, "field " + quoted(f.name));
        }
    }

    void writeProperties(const std::vector<Property>& props, const std::string& owner)
    {
        if (props.size() > 65535)
            fail(name_, "cannot write " + owner + ": more than 65535 properties");
        w_.u16(static_cast<unsigned>(props.size()));
        for (const Property& p : props)
            writeProperty(p, owner);
    }

    void writeProperty(const Property& p, const std::string& owner)
    {
        if (p.name.size() > 255)
            fail(name_, "cannot write a property of " + owner + ": its name is longer than 255 bytes");
        w_.u8(static_cast<unsigned>(p.name.size()));
        w_.bytes(p.name);
        const std::uint32_t rt = p.roundTrip ? kRoundTrip : 0;
        // Meaningful for the kind Integer only, which is the one case that uses it.
        const bool fitsInt32 = p.integer >= std::numeric_limits<std::int32_t>::min()
                               && p.integer <= std::numeric_limits<std::int32_t>::max();
        switch (p.kind) {
        case Property::Kind::Integer:
            if ((p.name == "WIDTH" || p.name == "DECIMALS") && p.integer >= 0 && p.integer <= 65535) {
                w_.u32(rt | 0x00020002); // UINT16, as the platform writes them
                w_.u16(static_cast<unsigned>(p.integer));
            } else if (fitsInt32) {
                // The type word is code 1 with size 4, a signed integer. Values outside 32 bits
                // take the same code with size 8.
                w_.u32(rt | 0x00010004);
                w_.u32(static_cast<std::uint32_t>(p.integer));
            } else {
                w_.u32(rt | 0x00010008);
                w_.uint(static_cast<std::uint64_t>(p.integer), 8);
            }
            break;
        case Property::Kind::Boolean:
            w_.u32(rt | 0x00030002);
            w_.u16(p.integer != 0 ? 1 : 0);
            break;
        case Property::Kind::Float:
            w_.u32(rt | 0x00040008);
            w_.uint(doubleToBits(p.real), 8);
            break;
        case Property::Kind::Text:
            // The length has 16 bits and includes the closing NUL, so the text itself may have
            // 65534 bytes.
            if (p.text.size() + 1 > 65535)
                fail(name_, "cannot write property " + quoted(p.name) + " of " + owner + ": text too long");
            // readProperty() strips NULs from the end, so a text ending in one would not come back
            // as it was.
            if (p.text.find('\0') != std::string::npos)
                fail(name_, "cannot write property " + quoted(p.name) + " of " + owner + ": text holds a NUL");
            w_.u32(rt | 0x00490002);
            w_.u16(static_cast<unsigned>(p.text.size() + 1));
            w_.bytes(p.text);
            w_.u8(0);
            break;
        case Property::Kind::IntegerList: {
            if (p.list.size() > std::numeric_limits<std::uint32_t>::max())
                fail(name_, "cannot write property " + quoted(p.name) + " of " + owner + ": list too long");
            // One element size serves the whole list, the narrowest that holds all its values. For
            // 1 and 70000, two bytes are too few, so both take four. An empty list keeps both
            // flags true and is written as two-byte elements with count 0.
            bool u16 = true, i32 = true;
            for (std::int64_t v : p.list) {
                u16 = u16 && v >= 0 && v <= 65535;
                i32 = i32 && v >= std::numeric_limits<std::int32_t>::min()
                      && v <= std::numeric_limits<std::int32_t>::max();
            }
            const std::size_t size = u16 ? 2 : i32 ? 4 : 8;
            w_.u32(rt | kArray | (u16 ? 0x00020000u : 0x00010000u) | size);
            w_.u32(p.list.size());
            // The cast keeps the two's complement bits, so the low `size` bytes of a negative
            // value are what signExtend() restores.
            for (std::int64_t v : p.list)
                w_.uint(static_cast<std::uint64_t>(v), size);
            break;
        }
        }
    }

    // The counterpart of readRows(), called again by writeValue() for nested tables. Each row must
    // have one cell per field, since the bitmap and the values are matched by position.
    void writeRows(const std::vector<Field>& fields, const std::vector<Row>& rows, int depth)
    {
        const std::size_t bitmapBytes = (fields.size() + 3) / 4;
        std::size_t number = 0;
        for (const Row& row : rows) {
            ++number;
            // Messages name the outermost row, so nested rows do not touch row_.
            if (depth == 0)
                row_ = number;
            if (row.size() != fields.size())
                fail(name_, "cannot write row " + std::to_string(row_) + ": it has " + std::to_string(row.size())
                                + " cells for " + std::to_string(fields.size()) + " fields");
            w_.u8(0);
            // An offset and not a pointer, because the buffer may move as values are appended. The
            // bitmap starts as zeros, meaning that all values follow, and gets its marks field by
            // field.
            const std::size_t bitmapAt = w_.out.size();
            w_.out.append(bitmapBytes, '\0');
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (row[f].isNull() || fields[f].type == FieldType::Adt || fields[f].type == FieldType::Array) {
                    if (!row[f].isNull())
                        cannot(fields[f], "a field of type " + std::string(typeName(fields[f].type))
                                              + " holds no value of its own");
                    // Sets the two bits to 1, for a blank. Field 5 gets 1 << 2 in byte 1. No value
                    // bytes follow for it.
                    w_.out[bitmapAt + f / 4] = static_cast<char>(w_.out[bitmapAt + f / 4] | 1 << (f % 4 * 2));
                    continue;
                }
                try {
                    writeValue(fields[f], row[f], depth);
                } catch (const ValueProblem& p) {
                    cannot(fields[f], p.why);
                }
            }
        }
    }

    [[noreturn]] void cannot(const Field& f, const std::string& why) const
    {
        fail(name_, "cannot write field " + quoted(f.name) + " of row " + std::to_string(row_) + ": " + why);
    }

    [[noreturn]] void mismatch(const Field& f, const Cell& c) const
    {
        cannot(f, std::string("a ") + kindName(c.kind()) + " value does not go in a field of type "
                      + typeName(f.type));
    }

    // Made at the first text that needs converting, then kept. A packet without such text
    // therefore does not depend on a usable code page, and a failure is reported under the name of
    // the output.
    const data::TextCodec& codec()
    {
        if (!codec_) {
            try {
                codec_ = std::make_unique<data::TextCodec>(textCodePage(packet_));
            } catch (const std::exception& e) {
                fail(name_, e.what());
            }
        }
        return *codec_;
    }

    // Writes one value in the layout readValue() takes apart, so the two have to change together.
    // Blank cells do not get here, as writeRows() marks them in the bitmap. A cell of an
    // unsuitable kind throws and is not converted by guesswork.
    void writeValue(const Field& f, const Cell& c, int depth)
    {
        switch (f.type) {
        case FieldType::Integer:
            w_.uint(static_cast<std::uint64_t>(signedNumber(f, c)), f.size);
            return;
        case FieldType::Boolean:
            w_.uint(wholeNumber(f, c) != 0 ? 1 : 0, f.size);
            return;
        case FieldType::Unsigned:
            w_.uint(unsignedNumber(f, c), f.size);
            return;
        case FieldType::Float:
        case FieldType::Single: {
            const double v = floatNumber(f, c);
            if (f.size == 10) {
                w_.bytes(doubleToExtended(v));
            } else if (f.size == 4) {
                // A four-byte field has room for a float only, so the value is rounded to its
                // precision.
                const float single = static_cast<float>(v);
                std::uint32_t bits;
                std::memcpy(&bits, &single, sizeof bits);
                w_.u32(bits);
            } else {
                w_.uint(doubleToBits(v), 8);
            }
            return;
        }
        case FieldType::Bcd:
        case FieldType::FmtBcd:
            writeBcd(f, c);
            return;
        case FieldType::Date:
        case FieldType::Time:
            // The two kinds are stored alike, as 32-bit numbers, so a mix-up would show up nowhere
            // but here.
            if (c.kind() != (f.type == FieldType::Date ? Cell::Kind::Date : Cell::Kind::Time))
                mismatch(f, c);
            w_.u32(static_cast<std::uint32_t>(c.integer()));
            return;
        case FieldType::Timestamp:
            if (c.kind() != Cell::Kind::Timestamp)
                mismatch(f, c);
            w_.uint(doubleToBits(c.real()), 8);
            return;
        case FieldType::SqlTimestamp:
        // Same order and widths as in readValue(): six fields of two bytes and one of four, then
        // four more bytes for the offset.
        case FieldType::SqlTimestampOffset: {
            if (c.kind() != Cell::Kind::SqlTimestamp)
                mismatch(f, c);
            const SqlTimestamp& t = c.sqlTimestamp();
            w_.u16(static_cast<std::uint16_t>(t.year));
            w_.u16(t.month);
            w_.u16(t.day);
            w_.u16(t.hour);
            w_.u16(t.minute);
            w_.u16(t.second);
            w_.u32(t.fraction);
            if (f.type == FieldType::SqlTimestampOffset) {
                w_.u16(static_cast<std::uint16_t>(t.offsetHour));
                w_.u16(static_cast<std::uint16_t>(t.offsetMinute));
            }
            return;
        }
        case FieldType::String: {
            std::string bytes;
            if (c.kind() == Cell::Kind::Text)
                bytes = c.bytes();
            else if (c.kind() == Cell::Kind::WideText)
                bytes = codec().encode(QStringView(c.wideText()));
            else
                mismatch(f, c);
            writeVarying(f, bytes, true);
            return;
        }
        case FieldType::WideString: {
            std::u16string text;
            if (c.kind() == Cell::Kind::WideText)
                text = c.wideText();
            else if (c.kind() == Cell::Kind::Text)
                text = codec().decode(c.bytes()).toStdU16String();
            else
                mismatch(f, c);
            // The width is compared with the byte count, which is two for each UTF-16 unit.
            writeVarying(f, utf16ToLittleEndian(text), true);
            return;
        }
        case FieldType::Bytes:
            // The width is not checked for this type; the field's size or its length prefix is the
            // limit.
            if (c.kind() == Cell::Kind::WideText)
                writeVarying(f, utf16ToLittleEndian(c.wideText()), false);
            else if (c.kind() == Cell::Kind::Text || c.kind() == Cell::Kind::Bytes)
                writeVarying(f, c.bytes(), false);
            else
                mismatch(f, c);
            return;
        case FieldType::BigDecimal:
            if (c.kind() != Cell::Kind::Bytes)
                mismatch(f, c);
            writeVarying(f, c.bytes(), false);
            return;
        case FieldType::Nested:
        case FieldType::Reference: {
            if (c.kind() != Cell::Kind::Table)
                mismatch(f, c);
            if (c.table().size() > std::numeric_limits<std::uint32_t>::max())
                cannot(f, "too many nested rows");
            // The count comes first, then the rows in the same form as the outer ones, with the
            // bitmap sized for the children.
            w_.u32(c.table().size());
            writeRows(f.children, c.table(), depth + 1);
            return;
        }
        // writeRows() handles these two types itself and does not pass them on.
        case FieldType::Adt:
        case FieldType::Array:
            return;
        }
    }

    void writeVarying(const Field& f, const std::string& bytes, bool checkWidth)
    {
        if (checkWidth && f.width > 0 && bytes.size() > static_cast<std::size_t>(f.width))
            cannot(f, "its value of " + std::to_string(bytes.size()) + " bytes is longer than the field's width "
                          + std::to_string(f.width));
        if (!f.varying) {
            if (bytes.size() > f.size)
                cannot(f, "its value of " + std::to_string(bytes.size()) + " bytes is longer than the field's "
                              + std::to_string(f.size));
            w_.bytes(bytes);
            // The rest of a fixed field is filled with NULs, at which readValue() cuts the text
            // off again.
            w_.out.append(f.size - bytes.size(), '\0');
            return;
        }
        // Shifting by the prefix's bits leaves what does not fit: with one byte, 255 >> 8 is 0 and
        // passes, 300 >> 8 is 1 and is refused. The test of f.size comes first because a shift by
        // 64 bits is undefined.
        if (f.size < 8 && std::uint64_t{bytes.size()} >> (8 * f.size) != 0)
            cannot(f, "its value of " + std::to_string(bytes.size()) + " bytes does not fit a length prefix of "
                          + std::to_string(f.size) + (f.size == 1 ? " byte" : " bytes"));
        w_.uint(bytes.size(), f.size);
        w_.bytes(bytes);
    }

    // Brings a decimal or an integer to the field's scale and precision and packs its digits.
    // Digits that do not fit lead to an error; nothing is rounded.
    void writeBcd(const Field& f, const Cell& c)
    {
        std::string text;
        if (c.kind() == Cell::Kind::Decimal)
            text = c.bytes();
        else if (c.kind() == Cell::Kind::Integer)
            text = std::to_string(c.integer());
        else
            mismatch(f, c);
        bool negative = false;
        std::string whole, fraction;
        if (!parseDecimal(text, negative, whole, fraction))
            cannot(f, "'" + text + "' is not a decimal number");
        // Without declared decimals the value's own are used. With two declared, 1.5 becomes 1.50
        // and 1.500 loses a zero, but 1.505 keeps three digits and is refused.
        std::size_t scale = f.decimals > 0 ? static_cast<std::size_t>(f.decimals) : fraction.size();
        while (fraction.size() > scale && fraction.back() == '0')
            fraction.pop_back();
        if (fraction.size() > scale)
            cannot(f, text + " has more than the field's " + std::to_string(scale) + " decimals");
        fraction.append(scale - fraction.size(), '0');
        const std::size_t nz = whole.find_first_not_of('0');
        // Leading zeros must not count against the precision. A whole part of zeros becomes empty
        // here.
        whole = nz == std::string::npos ? "" : whole.substr(nz);
        // At least 1, so that a plain 0 still has a digit to store.
        std::size_t precision = f.width > 0 ? static_cast<std::size_t>(f.width) : std::max<std::size_t>(1, whole.size() + scale);
        // Once this has passed, precision - scale - whole.size() cannot wrap below zero, and the
        // digits fit the 16 bytes.
        if (precision > 32 || scale > 63 || scale > precision || whole.size() + scale > precision)
            cannot(f, text + " does not fit a BCD value of precision " + std::to_string(precision) + " and scale "
                          + std::to_string(scale));
        // Zeros in front fill the number up to the precision. With width 6 and decimals 2, -12.34
        // gives the digits 001234 and the bytes 06 82 00 12 34, where 82 is the sign bit with
        // scale 2; the remaining bytes stay 0.
        const std::string digits = std::string(precision - scale - whole.size(), '0') + whole + fraction;
        std::string out(kBcdBytes, '\0');
        out[0] = static_cast<char>(precision);
        const bool zero = digits.find_first_not_of('0') == std::string::npos;
        out[1] = static_cast<char>(scale | (negative && !zero ? 0x80 : 0));
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const unsigned d = static_cast<unsigned>(digits[i] - '0');
            out[2 + i / 2] = static_cast<char>(out[2 + i / 2] | (i % 2 == 0 ? d << 4 : d));
        }
        w_.bytes(out);
    }

    const Packet& packet_;
    const std::string& name_;
    ByteWriter w_;
    // The 1-based number of the outermost row being written, for messages.
    std::size_t row_ = 0;
    std::unique_ptr<data::TextCodec> codec_;
};

} // namespace

// Returns an empty string when the type can have this size, or else the reason why not. Reader and
// writer both ask here, so a field the writer lets through has a size the reader accepts.
std::string typeProblem(FieldType type, std::uint16_t size, bool varying)
{
    // For types of fixed width: even a listed size is refused when the value is varying.
    const auto sizes = [&](std::initializer_list<unsigned> allowed) {
        for (unsigned s : allowed)
            if (s == size && !varying)
                return std::string();
        return std::string("a ") + typeName(type) + " value of " + (varying ? "varying " : "") + "size "
               + std::to_string(size) + " is not supported";
    };
    switch (type) {
    case FieldType::Integer:
    case FieldType::Unsigned: return sizes({1, 2, 4, 8});
    case FieldType::Boolean: return sizes({1, 2, 4});
    case FieldType::Float: return sizes({8, 10});
    case FieldType::Single: return sizes({4, 8});
    case FieldType::Date:
    case FieldType::Time: return sizes({4});
    case FieldType::Timestamp: return sizes({8});
    case FieldType::SqlTimestamp: return sizes({16});
    case FieldType::SqlTimestampOffset: return sizes({20});
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        // The size is not looked at, since a BCD value takes 18 bytes in the rows in any case.
        return varying ? "a BCD value cannot be of varying size" : "";
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Bytes:
    case FieldType::BigDecimal:
        if (varying && !isPrefix(size))
            return "a length prefix of " + std::to_string(size) + " bytes is not supported";
        // A BigDecimal needs its length prefix; the other three types here may be of either form.
        if (!varying && type == FieldType::BigDecimal)
            return "a bigdecimal value must be of varying size";
        return "";
    // Nothing to check: for tables the size is a number of children, and the other two have no
    // bytes in the rows.
    case FieldType::Adt:
    case FieldType::Array:
    case FieldType::Nested:
    case FieldType::Reference:
        return "";
    }
    return "unknown type";
}

// `name` appears in messages only; the bytes must stay valid during the call.
Packet readBinary(std::string_view bytes, const std::string& name)
{
    return BinaryReader(bytes, name).read();
}

std::string writeBinary(const Packet& packet, const std::string& name)
{
    return BinaryWriter(packet, name).write();
}

} // namespace varnok::cds::detail
