// Cells to the dataset layer's values and back, and to what a person reads.

#include "data/cds/convert.h"
#include "data/cds/datetime.h"

#include <gtest/gtest.h>

namespace varnok::cds {
namespace {

using data::Value;

const data::TextCodec& big5() { return data::TextCodec::big5(); }

TEST(CdsConvert, CellsBecomeValuesWithBig5Text)
{
    const data::TextCodec cp1252(1252);
    // Widened to 64 bits before the multiplications below, because 32 bits hold less than 25 days
    // of milliseconds.
    const std::int32_t d = *dayNumberFromCivil(2024, 3, 5);
    // B3 5C and A5 5C end in the ASCII backslash, so code treating Big5 as single bytes would trip
    // over them. 3723000 ms is 3600 + 120 + 3 seconds, hence 01:02:03; the timestamp has 456 ms
    // more, which its value drops. The decimal -12 becomes an integer, 12.50 a double.
    struct Case {
        Cell cell;
        // Held by reference, so cp1252 must be declared before the table and outlive it.
        const data::TextCodec& codec;
        Value expected;
    } cases[] = {
        {Cell(), big5(), Value()},
        {Cell::text("\xB3\x5C"), big5(), Value::fromBytes("\xB3\x5C")},              // 許, as it is
        {Cell::text("\xB0\xD7"), cp1252, Value::fromBytes("\xA2\x58\xA1\xD1")}, // °×, recoded
        {Cell::wideText(u"許功"), big5(), Value::fromBytes("\xB3\x5C\xA5\x5C")},
        {Cell::integer(-5), big5(), Value::fromInt(-5)},
        {Cell::unsignedInteger(7), big5(), Value::fromInt(7)},
        {Cell::boolean(true), big5(), Value::fromInt(1)},
        {Cell::boolean(false), big5(), Value::fromInt(0)},
        {Cell::real(2.5), big5(), Value::fromDouble(2.5)},
        {Cell::decimal("-12"), big5(), Value::fromInt(-12)},
        {Cell::decimal("12.50"), big5(), Value::fromDouble(12.5)},
        {Cell::date(d), big5(), Value::fromBytes("2024/03/05")},
        {Cell::time(3723000), big5(), Value::fromBytes("01:02:03")},
        {Cell::timestamp(double(std::int64_t{d} * kMsPerDay + 3723456)), big5(), Value::fromBytes("2024/03/05 01:02:03")},
        {Cell::bytes(std::string("\x00\xFF", 2)), big5(), Value::fromBytes(std::string("\x00\xFF", 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cellToText(c.cell, c.codec).toStdString());
        EXPECT_EQ(toValue(c.cell, c.codec), c.expected);
    }
}

TEST(CdsConvert, ValuesBecomeCellsOfTheirField)
{
    const std::int32_t d = *dayNumberFromCivil(2024, 3, 5);
    // The field decides the cell's type, not the value: the integer 42 becomes text in a text
    // field, and " 12 " loses its blanks in an integer one. Empty text in a number field gives a
    // null cell, not zero. 1.5 is padded to the two decimals of its BCD field, and dates are taken
    // with slashes or dashes.
    struct Case {
        Value value;
        Field field;
        Cell expected;
    } cases[] = {
        {Value::fromBytes("A001"), Field::text("PROD_ID", 20), Cell::text("A001")},
        // Cut at the last whole character: 許功 is four bytes, three fit one.
        {Value::fromBytes("\xB3\x5C\xA5\x5C"), Field::text("NAME", 3), Cell::text("\xB3\x5C")},
        {Value::fromInt(42), Field::text("CODE", 10), Cell::text("42")},
        {Value::fromBytes(" 12 "), Field::integer("QTY"), Cell::integer(12)},
        {Value::fromBytes(""), Field::integer("QTY"), Cell()},
        {Value::fromDouble(3.0), Field::integer("QTY"), Cell::integer(3)},
        {Value::fromInt(1), Field::boolean("OK"), Cell::boolean(true)},
        {Value::fromBytes("2.25"), Field::real("PRICE"), Cell::real(2.25)},
        {Value::fromDouble(1.5), Field::bcd("AMOUNT", 10, 2), Cell::decimal("1.50")},
        {Value::fromBytes("2024/03/05"), Field::date("DAY"), Cell::date(d)},
        {Value::fromBytes("2024-03-05 01:02:03"), Field::timestamp("STAMP"),
         Cell::timestamp(double(std::int64_t{d} * kMsPerDay + 3723000))},
        {Value::fromBytes("\xB3\x5C"), Field::wideText("WIDE", 10), Cell::wideText(u"許")},
        {Value(), Field::integer("QTY"), Cell()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name);
        EXPECT_EQ(fromValue(c.value, c.field, big5()), c.expected);
    }
}

TEST(CdsConvert, RecodesTextForAFileOfAnotherCodePage)
{
    const data::TextCodec cp1252(1252);
    // The codec is that of the file, while the value is in Big5: the four bytes A2 58 A1 D1 shrink
    // to B0 D7.
    EXPECT_EQ(fromValue(Value::fromBytes(data::toBig5(u"°×")), Field::text("N", 10), cp1252), Cell::text("\xB0\xD7"));
}

TEST(CdsConvert, RefusesWhatDoesNotFitNamingTheField)
{
    // Each value comes close to fitting: 70000 exceeds the 32767 of a two-byte integer, 1.5 would
    // lose its fraction where 3.0 is accepted, and February 2024 has 29 days.
    struct Case {
        Value value;
        Field field;
    } cases[] = {
        {Value::fromBytes("12x"), Field::integer("QTY")},
        {Value::fromInt(70000), Field::integer("SMALL", 2)},
        {Value::fromDouble(1.5), Field::integer("QTY")},
        {Value::fromBytes("2024/02/30"), Field::date("DAY")},
        {Value::fromBytes("abc"), Field::real("PRICE")},
    };
    for (const Case& c : cases) {
        try {
            fromValue(c.value, c.field, big5());
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << c.field.name << " took a value it cannot hold";
        } catch (const std::invalid_argument& e) {
            // The quotes are part of the search, so a longer name that merely contains this one
            // does not pass.
            EXPECT_NE(std::string(e.what()).find("'" + c.field.name + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(CdsConvert, TextForPeople)
{
    const std::int32_t d = *dayNumberFromCivil(1988, 12, 28);
    EXPECT_EQ(cellToText(Cell::text("\xB3\x5C"), big5()), QString::fromUtf16(u"許"));
    // Seven digits, because formatting to six significant ones would turn this into an exponent.
    EXPECT_EQ(cellToText(Cell::real(2777815.0), big5()), "2777815");
    EXPECT_EQ(cellToText(Cell::timestamp(double(std::int64_t{d} * kMsPerDay)), big5()), "1988/12/28 00:00:00");
    // 1005 ms is one second and 5 ms, padded to .005; whole seconds, as above, show no fraction.
    // Unlike toValue, the text for people keeps the milliseconds.
    EXPECT_EQ(cellToText(Cell::timestamp(double(std::int64_t{d} * kMsPerDay + 1005)), big5()),
              "1988/12/28 00:00:01.005");
    // A person reads True where toValue gives 1.
    EXPECT_EQ(cellToText(Cell::boolean(true), big5()), "True");
    EXPECT_EQ(cellToText(Cell(), big5()), "");
}

TEST(CdsConvert, FieldDefsForTheDatasetLayer)
{
    EXPECT_EQ(toFieldDef(Field::text("Form_name", 30), big5()).size, 30);
    EXPECT_EQ(toFieldDef(Field::text("Form_name", 30), big5()).kind, data::FieldKind::Text);
    EXPECT_EQ(toFieldDef(Field::integer("S_INSERT"), big5()).kind, data::FieldKind::Integer);
    EXPECT_EQ(toFieldDef(Field::real("PRICE"), big5()).kind, data::FieldKind::Float);
}

} // namespace
} // namespace varnok::cds
