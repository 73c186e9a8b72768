// Every real sample file reads to the rows its .expected.jsonl lists.

#include "jsonlines.h"

#include "data/cds/datetime.h"
#include "data/cds/io.h"
#include "data/textcodec.h"
#include "sourceroot.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace varnok::cds {
namespace {

using test::JsonValue;

std::filesystem::path samples() { return test::cdsSamples(); }

std::string utf8(const QString& s) { return s.toStdString(); }

// Brings a cell to the same JsonValue form that the expected file is parsed into, so that both
// sides can be printed by one function. Integer and Float cells stay different kinds, so a whole
// number read as a float does not pass for an integer.
JsonValue toJson(const Cell& c, const data::TextCodec& codec)
{
    JsonValue v;
    switch (c.kind()) {
    case Cell::Kind::Null: break;
    // Text cells hold code page bytes and need the codec; wide cells are already UTF-16 and are
    // converted to UTF-8 directly.
    case Cell::Kind::Text: v.kind = JsonValue::Kind::String; v.text = utf8(codec.decode(c.bytes())); break;
    case Cell::Kind::WideText:
        v.kind = JsonValue::Kind::String;
        v.text = utf8(QString::fromStdU16String(c.wideText()));
        break;
    case Cell::Kind::Integer: v.kind = JsonValue::Kind::Int; v.integer = c.integer(); break;
    case Cell::Kind::Boolean: v.kind = JsonValue::Kind::Bool; v.boolean = c.boolean(); break;
    case Cell::Kind::Float: v.kind = JsonValue::Kind::Float; v.real = c.real(); break;
    case Cell::Kind::Date: v.kind = JsonValue::Kind::String; v.text = formatDate(c.integer(), '-'); break;
    case Cell::Kind::Timestamp: {
        const auto t = splitTimestamp(c.real());
        EXPECT_TRUE(t);
        v.kind = JsonValue::Kind::String;
        // A timestamp is compared as text, date and time joined by "T", as the expected rows have
        // it.
        v.text = formatDate(t->day, '-') + "T" + formatTime(t->msOfDay, true);
        break;
    }
    default:
        // The value stays Null and the test goes on, so a sample with a new kind of cell needs its
        // own case here.
        ADD_FAILURE() << "a " << kindName(c.kind()) << " cell, which no sample holds";
    }
    return v;
}

// Rows are compared as text because JsonValue defines equality but no ordering, while change logs
// need sorting. The separator is added once s holds more than the opening bracket: two values give
// "[a, b]" and an empty row gives "[]".
std::string describe(const std::vector<JsonValue>& row)
{
    std::string s = "[";
    for (const JsonValue& v : row)
        s += (s.size() > 1 ? ", " : "") + test::describe(v);
    return s + "]";
}

struct Sample {
    const char* file;
    const char* expected;
    bool changeLog; // current rows of a change log have no established order
};

class CdsSamples : public ::testing::TestWithParam<Sample> {};

TEST_P(CdsSamples, ReadsTheExpectedRows)
{
    // The macro uses GTEST_SKIP, which returns from the function it stands in, so it has to be in
    // the test body, ahead of the first access to a sample.
    VARNOK_NEED_CDS_SAMPLES();
    const Sample& s = GetParam();
    const Packet packet = readPacketFile((samples() / s.file).string());
    // The samples are single-byte ANSI text of code page 1252.
    const data::TextCodec codec(1252);

    std::ifstream in(samples() / s.expected);
    ASSERT_TRUE(in) << s.expected;
    std::string line;
    // The first line of the expected file lists the column names; the lines after it are the rows.
    std::getline(in, line);
    const auto names = test::parseJsonArray(line);
    ASSERT_TRUE(names);
    // Equal counts are asserted before the loop, which indexes both lists. Field names are code
    // page bytes, so they are decoded before being compared with the UTF-8 of the file.
    ASSERT_EQ(packet.fields.size(), names->size());
    for (std::size_t i = 0; i < names->size(); ++i)
        EXPECT_EQ(utf8(codec.decode(packet.fields[i].name)), (*names)[i].text);

    std::vector<std::string> expected, actual;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto row = test::parseJsonArray(line);
        ASSERT_TRUE(row) << line;
        expected.push_back(describe(*row));
    }
    for (const Row& row : packet.rows) {
        std::vector<JsonValue> values;
        for (const Cell& c : row)
            values.push_back(toJson(c, codec));
        actual.push_back(describe(values));
    }
    // Both sides are sorted, so order stops mattering, but a missing, extra or duplicated row
    // still makes the lists differ.
    if (s.changeLog) {
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
    }
    EXPECT_EQ(actual, expected);
}

// The two forms of country and customer share one expected file. A test is named after its whole
// file name, since country.cds and country.xml differ in the extension alone; the dot becomes an
// underscore because googletest does not accept it in a name.
INSTANTIATE_TEST_SUITE_P(
    Files, CdsSamples,
    ::testing::Values(Sample{"country.cds", "country.expected.jsonl", false},
                      Sample{"country.xml", "country.expected.jsonl", false},
                      Sample{"employee.cds", "employee.expected.jsonl", false},
                      Sample{"customer.cds", "customer.expected.jsonl", false},
                      Sample{"customer.xml", "customer.expected.jsonl", false},
                      Sample{"products_changelog.cds", "products_changelog.expected.jsonl", true},
                      Sample{"clientes_changelog.cds", "clientes_changelog.expected.jsonl", true},
                      Sample{"eventlog_v2.cds", "eventlog_v2.expected.jsonl", false}),
    [](const auto& info) {
        std::string n = info.param.file;
        std::replace(n.begin(), n.end(), '.', '_');
        return n;
    });

TEST(CdsSamplesMetadata, KeepsWhatTheDescriptorsSay)
{
    VARNOK_NEED_CDS_SAMPLES();
    const Packet country = readPacketFile((samples() / "country.cds").string());
    EXPECT_EQ(country.lcid, 2057);
    EXPECT_EQ(country.fields[0].width, 24);
    // Asserted, not just expected, because the next line reads the first property.
    ASSERT_EQ(country.properties.size(), 2u);
    EXPECT_EQ(country.properties[0], Property::ofList("DEFAULT_ORDER", {1}));

    const Packet products = readPacketFile((samples() / "products_changelog.cds").string());
    EXPECT_TRUE(products.fields[0].readOnly());
    EXPECT_EQ(products.fields[0].subtype, "Autoinc");
    EXPECT_EQ(products.fields[1].width, 20);

    const Packet events = readPacketFile((samples() / "eventlog_v2.cds").string());
    EXPECT_EQ(events.fields[1].type, FieldType::SqlTimestamp);
    EXPECT_EQ(events.fields[1].subtype, "Formatted");
    EXPECT_FALSE(events.lcid);
}

// Both forms of a sample are the same data, and our writers keep it so.
TEST(CdsSamplesMetadata, BinaryAndXmlTwinsAgreeAndSurviveOurWriters)
{
    // The writers are applied crosswise: the packet read from binary is written as XML, and the
    // one read from XML is written as binary. Each result is compared with the rows of the binary
    // file, so a loss in either direction shows on its own line. The comparison covers rows, not
    // field metadata.
    VARNOK_NEED_CDS_SAMPLES();
    for (const char* stem : {"country", "customer"}) {
        SCOPED_TRACE(stem);
        const Packet binary = readPacketFile((samples() / (std::string(stem) + ".cds")).string());
        const Packet xml = readPacketFile((samples() / (std::string(stem) + ".xml")).string());
        EXPECT_EQ(binary.rows, xml.rows);
        EXPECT_EQ(readPacket(writeXml(binary), "written.xml").rows, binary.rows);
        EXPECT_EQ(readPacket(writeBinary(xml), "written.cds").rows, binary.rows);
    }
}

} // namespace
} // namespace varnok::cds
