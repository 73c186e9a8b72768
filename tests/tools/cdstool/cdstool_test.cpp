// The tool run as an administrator runs it, on real files.

#include "data/cds/io.h"
#include "data/textcodec.h"
#include "tests/data/cds/sourceroot.h"
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace varnok {
namespace {

// What one run of the tool left behind; exitCode is -1 until a run fills it in.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built tool to its end and collects its output. The wait is checked with EXPECT because
// GoogleTest's ASSERT macros cannot be used in a function that returns a value.
ToolRun cdstool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CDSTOOL_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Splits at newlines and drops whatever follows the last one, so "a\nb\n" gives two lines and
// "a\nb" just one.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// Terminal columns of a UTF-8 line up to `needle`, double-width characters counting two.
int column(const std::string& line, const std::string& needle)
{
    // Returns -1 when the needle is absent. The text before its first occurrence is what gets
    // measured.
    const std::size_t at = line.find(needle);
    if (at == std::string::npos)
        return -1;
    int col = 0;
    // Counts code points and not bytes: 許功蓋 is nine bytes of UTF-8 but three characters, six
    // columns wide.
    for (char32_t c : QString::fromStdString(line.substr(0, at)).toUcs4())
        col += (c >= 0x2E80 && c <= 0x9FFF) ? 2 : 1;
    return col;
}

TEST(CdsTool, DumpsFieldsAndAnAlignedTable)
{
    VARNOK_NEED_CDS_SAMPLES();
    const ToolRun r = cdstool({"dump", q(test::cdsSamples() / "country.cds")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("5 fields, 18 rows, LCID 2057"), std::string::npos) << r.out;
    const std::vector<std::string> lines = linesOf(r.out);
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Name "); });
    ASSERT_NE(header, lines.end()) << r.out;
    const auto row = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Argentina"); });
    ASSERT_NE(row, lines.end()) << r.out;
    EXPECT_EQ(column(*header, "Capital"), column(*row, "Buenos Aires"));
    // Numbers are right-aligned under their heading.
    EXPECT_EQ(column(*header, "Population") + 10, column(*row, "32300003") + 8);
}

// Takes one table from CSV to binary, to XML and back to CSV, and expects the first text again
// byte for byte. Each step reads the file the one before it wrote, so an early loss shows up in
// the later checks too.
TEST(CdsTool, CsvToPacketAndBackWithBig5Text)
{
    test::TempDir dir;
    // Ids with leading zeros stay text; a column of whole numbers becomes an integer field.
    const std::string csv = "Form_name,S_INSERT,PROD_ID,NOTE\n"
                            "FormVarnok,1,007,\"盤點, \"\"轉入\"\"\"\n"
                            "許功蓋,,12,\n"
                            "Other,-1,A-1,\"two\nlines\"\n";
    test::writeFile(dir / "power.csv", csv);

    ToolRun r = cdstool({"convert", q(dir / "power.csv"), q(dir / "Power.dat"), "--to", "binary"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const cds::Packet p = cds::readPacketFile((dir / "Power.dat").string());
    ASSERT_EQ(p.fields.size(), 4u);
    EXPECT_EQ(p.fields[0].type, cds::FieldType::String);
    EXPECT_EQ(p.fields[0].width, 10); // FormVarnok; 許功蓋 is six bytes of Big5
    // 1, blank and -1 are whole numbers or nothing, so the column is an integer field. PROD_ID
    // stays text because of 007 and A-1; as a number, 007 would lose its zeros.
    EXPECT_EQ(p.fields[1].type, cds::FieldType::Integer);
    EXPECT_EQ(p.fields[2].type, cds::FieldType::String);
    EXPECT_EQ(p.lcid, 1028);
    EXPECT_EQ(p.rows[1][0], cds::Cell::text(data::toBig5(u"許功蓋")));
    // The blank S_INSERT cell becomes a null, not a zero or an empty text.
    EXPECT_EQ(p.rows[1][1], cds::Cell());
    EXPECT_EQ(p.rows[2][1], cds::Cell::integer(-1));
    EXPECT_EQ(p.rows[0][2], cds::Cell::text("007"));

    r = cdstool({"convert", q(dir / "Power.dat"), q(dir / "power.xml"), "--to", "xml"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The XML form must hold the same cells, nulls and line breaks within a cell included.
    EXPECT_EQ(cds::readPacketFile((dir / "power.xml").string()).rows, p.rows);

    r = cdstool({"convert", q(dir / "power.xml"), q(dir / "back.csv"), "--to", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Exact equality also covers the quoting: the comma, the doubled quotes and the line break
    // inside a cell must be written as they came.
    EXPECT_EQ(test::readFile(dir / "back.csv"), csv);

    r = cdstool({"dump", q(dir / "Power.dat")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    const auto big5 = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("許功蓋"); });
    const auto plain = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("FormVarnok"); });
    ASSERT_NE(big5, lines.end()) << r.out;
    ASSERT_NE(plain, lines.end()) << r.out;
    // 許功蓋 fills six columns and FormVarnok ten, so the next columns line up only if the padding
    // goes by display width; counting bytes or characters would shift them.
    EXPECT_EQ(column(*big5, "12"), column(*plain, "007"));
}

// Separates two kinds of failure by exit code: 1 when a file cannot be used, with its path in the
// message, and 2 when the command line is wrong.
TEST(CdsTool, ErrorsNameTheFileAndMisuseShowsUsage)
{
    test::TempDir dir;
    // The length is given because the bytes end in a zero, where a string built from the pointer
    // alone would stop.
    test::writeFile(dir / "broken.dat", std::string("\x96\x19\xE0\xBD\x01\x00", 6));
    test::writeFile(dir / "ragged.csv", "A,B\n1,2,3\n");
    // One byte over the limit, and sparse: refused by its size, not after reading it.
    test::writeFile(dir / "huge.cds", "");
    std::filesystem::resize_file(dir / "huge.cds", cds::kMaxPacketFileBytes + 1);
    std::string wide = "A";
    // One A and 99999 more make 100000 fields, above the 65535 a packet can hold.
    for (int i = 1; i < 100000; ++i)
        wide += ",A";
    test::writeFile(dir / "wide.csv", wide + "\n");
    // The arguments, the exit code and a fragment of stderr. The two huge.cds rows show that dump
    // and convert both apply the size limit.
    const struct {
        QStringList args;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"dump", q(dir / "broken.dat")}, 1, (dir / "broken.dat").string() + " is truncated at byte"},
        {{"dump", q(dir / "none.dat")}, 1, (dir / "none.dat").string() + ": No such file or directory"},
        {{"convert", q(dir / "ragged.csv"), q(dir / "out.dat"), "--to", "binary"}, 1,
         (dir / "ragged.csv").string() + ": line 2: has 3 values where the header names 2 fields"},
        {{"dump", q(dir / "huge.cds")}, 1,
         (dir / "huge.cds").string() + ": it is 268435457 bytes, larger than the 268435456 allowed"},
        {{"convert", q(dir / "huge.cds"), q(dir / "out.dat"), "--to", "xml"}, 1, "it is 268435457 bytes"},
        {{"convert", q(dir / "wide.csv"), q(dir / "out.dat"), "--to", "binary"}, 1,
         (dir / "wide.csv").string() + ": line 1: names 100000 fields; a packet holds at most 65535"},
        {{"convert", q(dir / "broken.dat"), q(dir / "out.dat")}, 2, "--to binary"},
        {{"dump", q(dir / "broken.dat"), "--codepage", "x"}, 2, "--codepage"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    // The checks are EXPECTs, so one failing case does not hide the rest.
    for (const auto& c : cases) {
        const ToolRun r = cdstool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The failed conversions all name out.dat as their target, so a single check at the end shows
    // that none of them left a file there.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
}

} // namespace
} // namespace varnok
