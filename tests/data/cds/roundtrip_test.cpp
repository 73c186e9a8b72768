// What our writers write, our reader reads back the same, in both forms.

#include "data/cds/datetime.h"
#include "data/cds/io.h"
#include "data/textcodec.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace varnok::cds {
namespace {

// Cell::text and the field names take code page bytes, so Chinese literals go through here first,
// while Cell::wideText takes the UTF-16 literal as it is.
std::string big5(const char16_t* text) { return data::toBig5(QString::fromUtf16(text)); }

// The result is dereferenced unchecked, so callers must pass a date that exists in the calendar.
std::int32_t day(int y, int m, int d) { return *dayNumberFromCivil(y, m, d); }

// Starts from a signed 4-byte integer field and changes its type alone, so the size stays 4 and a
// value such as 4000000000, above the signed maximum of 2147483647, has its place.
Field unsignedField(std::string name)
{
    Field f = Field::integer(std::move(name), 4);
    f.type = FieldType::Unsigned;
    return f;
}

// One column of every type the writers know, and three rows: values, nulls, edge values.
Packet everyType()
{
    // Cells are matched to fields by position. A column added here needs a cell at the same place
    // in the first and third rows; the null row takes its length from the field list.
    Packet p;
    p.lcid = 1028;
    p.fields = {Field::text("PROD_ID", 20),
                Field::text("NAME", 40),
                Field::integer("QTY"),
                Field::integer("SMALL", 2),
                Field::integer("BIG", 8),
                unsignedField("COUNT"),
                Field::real("PRICE"),
                Field::boolean("OK"),
                Field::bcd("AMOUNT", 16, 2),
                Field::date("DAY"),
                Field::time("AT"),
                Field::timestamp("STAMP"),
                Field::sqlTimestamp("SQLSTAMP"),
                Field::wideText("WIDE", 20),
                Field::blob("PIC"),
                Field::memo("NOTE")};
    // The second row leaves this required column null and is still expected back unchanged, so the
    // attribute is carried as metadata and does not make the writers refuse the row.
    p.fields[0].attributes = attr::kRequired;
    p.fields[2].attributes = attr::kReadOnly | attr::kHidden;
    // All 256 byte values, zero included, go into the blob, so neither form can depend on a
    // terminator or on the bytes being valid text.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    SqlTimestamp sql;
    sql.year = 2024;
    sql.month = 2;
    sql.day = 29;
    sql.hour = 23;
    sql.minute = 59;
    sql.second = 58;
    sql.fraction = 250;
    // STAMP is a count of milliseconds held in a double: day number times kMsPerDay plus the time
    // of day, here 3903000 ms or 01:05:03. The day is widened to 64 bits before multiplying
    // because the product is far beyond 32 bits.
    p.rows.push_back({Cell::text("P001"),
                      // 許 and 功 end in 0x5C, the byte of '\'.
                      Cell::text(big5(u"許功蓋 五號")),
                      Cell::integer(12), Cell::integer(-7), Cell::integer(1234567890123LL),
                      Cell::unsignedInteger(4000000000u), Cell::real(12.5), Cell::boolean(true),
                      Cell::decimal("1234.50"), Cell::date(day(2023, 12, 31)), Cell::time(36000123),
                      Cell::timestamp(double(std::int64_t{day(1995, 2, 2)} * kMsPerDay + 3903000)),
                      Cell::sqlTimestamp(sql), Cell::wideText(u"中文ABC"), Cell::bytes(allBytes),
                      Cell::text(big5(u"第一行\r\n第二行\t<&>\"'\\"))});
    // Default-constructed cells are null, one for each field.
    p.rows.push_back(Row(p.fields.size()));
    // The lower limits of the 4-byte and 8-byte integers and the upper limit of the 2-byte one
    // must survive. So must -0.1, which has no exact binary value and needs enough digits in text
    // form to give the same double. The empty text, wide text and blob stand against the nulls of
    // the row above, as the two must not be confused.
    p.rows.push_back({Cell::text(""), Cell::text("<a href=\"x\">&amp;'\\</a>"),
                      Cell::integer(std::numeric_limits<std::int32_t>::min()), Cell::integer(32767),
                      Cell::integer(std::numeric_limits<std::int64_t>::min()), Cell::unsignedInteger(0),
                      Cell::real(-0.1), Cell::boolean(false), Cell::decimal("-0.05"), Cell::date(1),
                      Cell::time(0), Cell::timestamp(double(std::int64_t{day(9999, 12, 31)} * kMsPerDay)),
                      Cell(), Cell::wideText(u""), Cell::bytes(""), Cell::text("")});
    return p;
}

// ASSERT_EQ needs a function returning void, and it leaves this helper alone: the calling test
// goes on after a failure here. The count check comes first because the loop indexes both field
// lists with one index.
void expectSameShape(const Packet& a, const Packet& b)
{
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        SCOPED_TRACE(a.fields[i].name);
        EXPECT_EQ(a.fields[i].name, b.fields[i].name);
        EXPECT_EQ(a.fields[i].type, b.fields[i].type);
        EXPECT_EQ(a.fields[i].width, b.fields[i].width);
        EXPECT_EQ(a.fields[i].decimals, b.fields[i].decimals);
        EXPECT_EQ(a.fields[i].subtype, b.fields[i].subtype);
        // Just the low four attribute bits are compared; a difference in higher bits does not fail
        // the test.
        EXPECT_EQ(a.fields[i].attributes & 0x0F, b.fields[i].attributes & 0x0F);
    }
    EXPECT_EQ(a.lcid, b.lcid);
    EXPECT_EQ(a.rows, b.rows);
}

enum class Form { Binary, Xml };

std::string write(const Packet& p, Form form) { return form == Form::Binary ? writeBinary(p) : writeXml(p); }

// Each TEST_P below runs once per Form, taking it from GetParam(), so a check that holds for one
// form alone has to sit behind a test of the parameter.
class CdsRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(CdsRoundTrip, EveryTypeWithBig5TextAndNulls)
{
    const Packet p = everyType();
    const std::string bytes = write(p, GetParam());
    // The form is recognised from the bytes themselves; readPacket below is not told which one it
    // gets.
    EXPECT_EQ(detectForm(bytes), GetParam() == Form::Binary ? PacketForm::Binary : PacketForm::Xml);
    expectSameShape(readPacket(bytes, "everytype"), p);
}

TEST_P(CdsRoundTrip, NumbersThatDoNotFitTheirFieldAreRefusedByName)
{
    // Field::integer makes signed fields, so the type is changed by hand to get a 2-byte unsigned
    // one, with a range of 0 to 65535.
    Field u = Field::integer("U", 2);
    u.type = FieldType::Unsigned;
    struct Case {
        Field field;
        Cell cell;
        const char* why;
    };
    // The values lie outside what the field can hold: 40000 is above 32767, -32769 is one below
    // the 2-byte minimum, 70000 is above 65535, and the largest unsigned 64-bit number is above
    // the signed 8-byte maximum. The last case is a mismatch of kind, not of range: text in a real
    // field.
    const Case cases[] = {
        {Field::integer("SMALL", 2), Cell::integer(40000), "40000 does not fit in 2 bytes"},
        {Field::integer("SMALL", 2), Cell::integer(-32769), "-32769 does not fit in 2 bytes"},
        {u, Cell::integer(-1), "-1 is negative"},
        {u, Cell::unsignedInteger(70000), "70000 does not fit in 2 bytes"},
        {Field::integer("BIG", 8), Cell::unsignedInteger(~std::uint64_t{0}), "18446744073709551615 does not fit"},
        {Field::real("R"), Cell::text("1"), "value does not go in a field of type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Packet p;
        p.fields.push_back(c.field);
        p.rows.push_back({c.cell});
        try {
            write(p, GetParam());
            // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << "written";
        } catch (const FormatError& e) {
            const std::string what = e.what();
            // The message has to give both the reason and the field's name, since a packet may
            // have many columns.
            EXPECT_NE(what.find(c.why), std::string::npos) << what;
            EXPECT_NE(what.find(c.field.name), std::string::npos) << what;
        }
    }
}

TEST_P(CdsRoundTrip, NestedTables)
{
    // LOTS is nested inside LINES, and AFTER follows the nested field, so a reader that consumed
    // too much or too little of the inner tables would get the wrong value for AFTER.
    Packet p;
    p.fields = {Field::text("BILLID", 12),
                Field::nested("LINES", {Field::text("PROD_ID", 20), Field::integer("QTY"),
                                        Field::nested("LOTS", {Field::text("LOT", 8)})}),
                Field::integer("AFTER")};
    const Cell lots = Cell::table({{Cell::text("L1")}, {Cell()}});
    // The second line of B1 holds an empty LOTS table and B2 holds a null LINES cell. The row
    // comparison at the end covers both.
    p.rows.push_back({Cell::text("B1"),
                      Cell::table({{Cell::text(big5(u"許")), Cell::integer(3), lots},
                                   {Cell::text("X"), Cell(), Cell::table({})}}),
                      Cell::integer(9)});
    p.rows.push_back({Cell::text("B2"), Cell(), Cell::integer(10)});
    const Packet back = readPacket(write(p, GetParam()), "nested");
    ASSERT_EQ(back.fields.size(), 3u);
    ASSERT_EQ(back.fields[1].children.size(), 3u);
    EXPECT_EQ(back.fields[1].children[2].children[0].name, "LOT");
    EXPECT_EQ(back.rows, p.rows);
}

// A text column switches from a one-byte to a two-byte length prefix at width 255.
TEST_P(CdsRoundTrip, WidthPrefixSwitchAt255)
{
    Packet p;
    p.fields = {Field::text("W254", 254), Field::text("W255", 255)};
    // 127 characters of two bytes each make exactly 254 bytes, the full width of W254; the added
    // "A" fills W255 to 255.
    std::string chars;
    for (int i = 0; i < 127; ++i)
        chars += big5(u"許");
    p.rows.push_back({Cell::text(chars), Cell::text(chars + "A")});
    const std::string bytes = write(p, GetParam());
    const Packet back = readPacket(bytes, "prefix");
    EXPECT_EQ(back.rows, p.rows);
    // For a text field, size is the number of bytes in the length prefix, not the width of the
    // text.
    EXPECT_EQ(back.fields[0].size, 1);
    EXPECT_EQ(back.fields[1].size, 2);
    // The pattern is the name's length byte, the name, then the little-endian prefix size and type
    // word, 1 + 4 + 4 = 9 bytes. The length is passed explicitly because the literal contains zero
    // bytes, which would otherwise end the string early.
    if (GetParam() == Form::Binary) {
        EXPECT_NE(bytes.find(std::string("\x04W254\x01\x00\x49\x00", 9)), std::string::npos);
        EXPECT_NE(bytes.find(std::string("\x04W255\x02\x00\x49\x00", 9)), std::string::npos);
    }

    // 255 bytes still fit in a one-byte length prefix, so this value has to be refused for
    // exceeding the width of 254, not for overflowing the prefix.
    p.rows[0][0] = Cell::text(chars + "A");
    try {
        write(p, GetParam());
        FAIL() << "a value longer than its width was written";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("'W254'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("width 254"), std::string::npos) << e.what();
    }
}

// Past 65535 bytes of metadata the header has no data offset, and the reader finds the rows
// by parsing the descriptors.
TEST_P(CdsRoundTrip, MetadataOver65535Bytes)
{
    Packet p;
    Row row;
    // A descriptor here takes about 30 bytes in the binary form: 10 for the name with its length,
    // 8 for type, attributes and property count, and 12 for the WIDTH property. 3000 of them come
    // to about 90000 bytes, well past 65535.
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIELD%04d", i);
        p.fields.push_back(Field::text(name, 10));
        // Each third cell, starting with the first, is null, so values and nulls mix across the
        // whole row.
        row.push_back(i % 3 ? Cell::text(std::to_string(i)) : Cell());
    }
    p.rows = {row, row};
    const std::string bytes = write(p, GetParam());
    if (GetParam() == Form::Binary) {
        ASSERT_GT(bytes.size(), 65535u);
        // Byte 18 is the low byte of the 32-bit flags, and bytes 22 and 23 are the data offset
        // that closes the header; Bytes::header below lays out the same fields.
        EXPECT_EQ(bytes[18], '\x01') << "flags must say the data offset is not valid";
        EXPECT_EQ(bytes.substr(22, 2), std::string(2, '\0'));
    }
    const Packet back = readPacket(bytes, "wide");
    EXPECT_EQ(back.fields.size(), 3000u);
    EXPECT_EQ(back.rows, p.rows);
}

TEST_P(CdsRoundTrip, FilesAreReplacedWholeAndKeepTheirPermissions)
{
    test::TempDir dir;
    const std::string path = (dir / "Power.dat").string();
    test::writeFile(path, "old");
    // The mode is set explicitly so that the umask plays no part in what the later comparison
    // expects.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const Packet p = everyType();
    if (GetParam() == Form::Binary)
        writeBinaryFile(p, path);
    else
        writeXmlFile(p, path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    expectSameShape(readPacketFile(path), p);
    // The folder held just Power.dat before the write, so one entry afterwards means that nothing
    // else was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a temporary file was left";
}

// The lambda gives the test names a readable ending in place of an index; googletest wants these
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, CdsRoundTrip, ::testing::Values(Form::Binary, Form::Xml),
                         [](const auto& info) { return info.param == Form::Binary ? "Binary" : "Xml"; });

// A small binary packet assembled byte by byte, for what our writer never produces.
struct Bytes {
    // The methods append and return the object, so a packet reads as one chain in file order.
    // Numbers go in low byte first: u16(0x0102) appends 02 01, and u32 is two u16 calls, low half
    // first. name() puts a one-byte length before the text, so a name may have at most 255 bytes.
    std::string b;
    Bytes& u8(unsigned v) { b.push_back(static_cast<char>(v)); return *this; }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& str(std::string_view s) { b.append(s); return *this; }
    Bytes& name(std::string_view s) { return u8(static_cast<unsigned>(s.size())).str(s); }
    // The caller must append as many descriptors and rows as it announces here. The closing u16 is
    // the data offset, left at 0, so the rows are found by parsing the descriptors.
    Bytes& header(unsigned columns, std::uint32_t rows) { return u32(0xBDE01996).u16(1).u16(0).u32(24).u16(columns).u32(rows).u32(3).u16(0); }
};

// Three fields: ID INT/4, NAME string WIDTH 10, BLOB bytes.
Bytes changeLogPacket()
{
    // A row is a state byte, a status byte with two bits per column starting from the lowest, then
    // the values. Status 0x20 marks BLOB and 0x08 marks NAME; a column marked so has no bytes in
    // the row. In an inserted row the mark means never assigned, and in a replacing row it means
    // taken from the row replaced.
    Bytes p;
    // Five stored rows are announced, though just two of them are current once the log is applied.
    p.header(3, 5);
    // After the name come the type word, the attributes and the number of properties; NAME has one
    // property, WIDTH, which follows its descriptor directly.
    p.name("ID").u32(0x00010004).u16(0).u16(0);
    p.name("NAME").u32(0x00490001).u16(0).u16(1).name("WIDTH").u32(0x00020002).u16(10);
    p.name("BLOB").u32(0x004B0004).u16(0).u16(0);
    // Six triples of row number, row replaced (0 for none) and kind: 4 for inserted, 8 for
    // modified, 2 for deleted. Thus 3 1 8 says that row 3 replaces row 1, and 2 0 2 says that row
    // 2 is deleted. Rows count from 1.
    const std::uint32_t log[] = {1, 0, 4, 2, 0, 4, 3, 1, 8, 2, 0, 2, 4, 0, 4, 5, 4, 8};
    p.u16(1).name("CHANGE_LOG").u32(0x00820004).u32(18);
    for (std::uint32_t v : log)
        p.u32(v);
    // 1: inserted, then replaced by 3.
    p.u8(0x05).u8(0x00).u32(1).name("a").u32(3).str("IMG");
    // 2: inserted, then deleted.
    p.u8(0x06).u8(0x00).u32(2).name("b").u32(0);
    // 3: the new version of 1; BLOB "not changed", so it is still 1's.
    p.u8(0x0C).u8(0x20).u32(1).name("a2");
    // 4: inserted with NAME never assigned, then replaced by 5.
    p.u8(0x05).u8(0x08).u32(4).u32(0);
    // 5: the new version of 4; NAME still never assigned: null.
    p.u8(0x0C).u8(0x08).u32(44).u32(1).str("Z");
    return p;
}

TEST(CdsChangeLog, CurrentRowsInheritUnchangedCellsAndKeepTheirFirstPlace)
{
    // Row 3 takes the place of row 1 and keeps its IMG, row 2 is gone, and row 5 takes the place
    // of row 4, whose null NAME it inherits.
    const std::vector<Row> expected = {{Cell::integer(1), Cell::text("a2"), Cell::bytes("IMG")},
                                       {Cell::integer(44), Cell(), Cell::bytes("Z")}};
    EXPECT_EQ(readPacket(changeLogPacket().b, "log.cds").rows, expected);

    // The XML twin, with the stray end tag some platform versions write after <PARAMS/>.
    const std::string xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"BLOB\" fieldtype=\"bin.hex\"/></FIELDS>"
        "<PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 1 8 2 0 2 4 0 4 5 4 8\"/></PARAMS></METADATA><ROWDATA>"
        "<ROW RowState=\"5\" ID=\"1\" NAME=\"a\" BLOB=\"SU1H\"/><ROW RowState=\"6\" ID=\"2\" NAME=\"b\" BLOB=\"\"/>"
        "<ROW RowState=\"12\" ID=\"1\" NAME=\"a2\"/><ROW RowState=\"5\" ID=\"4\" BLOB=\"\"/>"
        "<ROW RowState=\"12\" ID=\"44\" BLOB=\"Wg==\"/></ROWDATA></DATAPACKET>";
    // The XML form marks an unchanged or unassigned cell by leaving its attribute out, as BLOB in
    // the third row. Blobs are base64: SU1H is IMG and Wg== is Z, so the same expected rows serve
    // both forms.
    EXPECT_EQ(readPacket(xml, "log.xml").rows, expected);
}

} // namespace
} // namespace varnok::cds

namespace varnok::cds {
namespace {

// Third-party writers produce UTF-8 XML; its names become code page bytes (from the LCID) and
// its text stays Unicode until something writes it in a code page.
TEST(CdsXmlUtf8, ReadsUtf8PacketsAndWritesThemInTheCodePage)
{
    // The packet starts with a UTF-8 byte order mark. Its first field has two names: attrname is
    // the attribute used in ROW, fieldname the one the field must end up with. The reference
    // &#33995; is 蓋, so references and raw characters meet in one value.
    const std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\">"
                            "<METADATA><FIELDS><FIELD fieldname=\"品號\" attrname=\"xF1\" fieldtype=\"string\" WIDTH=\"20\"/>"
                            "<FIELD attrname=\"PUT_ID\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS>"
                            "<PARAMS LCID=\"1028\"/></METADATA><ROWDATA>"
                            "<ROW xF1=\"許功&#33995;\" PUT_ID=\"A&amp;1\"/></ROWDATA></DATAPACKET>";
    const Packet p = readPacket(xml, "utf8.xml");
    ASSERT_EQ(p.fields.size(), 2u);
    EXPECT_EQ(p.fields[0].name, big5(u"品號"));
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0][0], Cell::wideText(u"許功蓋"));
    EXPECT_EQ(p.rows[0][1], Cell::wideText(u"A&1"));

    // Writing turns the wide cells into code page text, so the rows read back differ in kind from
    // those of p and are checked against Cell::text instead.
    const Packet back = readPacket(writeBinary(p), "written");
    EXPECT_EQ(back.rows[0][0], Cell::text(big5(u"許功蓋")));
    EXPECT_EQ(back.fields[0].name, big5(u"品號"));
}

} // namespace
} // namespace varnok::cds
