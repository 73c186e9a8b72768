/*
 * Checks that cells packed into a row come back with the same values, through both whole-row
 * unpacking and access by index. One shared table of cases feeds the tests: a builder is cleared,
 * given the cells in order and finished, and only then is its row read or copied out. The second
 * test keeps one builder for every case, so cells left over from an earlier row would show up in a
 * later one.
 */
#include "data/packedrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace varnok::data;

namespace {

Value bytes(std::string s) { return Value::fromBytes(s); }

struct Case {
    const char* name;
    std::vector<Value> cells;
};

const std::vector<Case>& cases()
{
    // The byte text is built with an explicit length of 4 because it holds a zero byte, where a
    // plain C string would end after two. The lengths 255 and 256 sit on either side of what fits
    // in one byte.
    static const std::vector<Case> c = {
        {"no cells", {}},
        {"null and empty text stay apart", {Value(), bytes(""), Value()}},
        {"numbers keep their kind", {Value::fromInt(std::numeric_limits<std::int64_t>::min()), Value::fromInt(0),
                                     Value::fromDouble(-0.0), Value::fromDouble(1e300), Value::fromDouble(12.5)}},
        {"bytes that are no characters", {bytes(std::string("\x81\xff\x00\xa4", 4)), bytes("P0001")}},
        {"texts either side of the short form", {bytes(std::string(255, 'a')), bytes(std::string(256, 'b')),
                                                 bytes(std::string(70000, 'c'))}},
        {"a text among numbers", {Value::fromInt(7), bytes("Oolong tea 600ml #12"), Value::fromDouble(3.25), Value()}},
    };
    return c;
}

// A builder holding the finished row of `cells`.
void pack(PackedRow::Builder& b, const std::vector<Value>& cells)
{
    b.clear();
    for (const Value& v : cells)
        b.value(v);
    b.finish();
}

TEST(PackedRow, EveryCellComesBackAsItWent)
{
    for (const Case& c : cases()) {
        PackedRow::Builder b;
        pack(b, c.cells);
        const PackedRow row = b.row();
        EXPECT_EQ(row.size(), c.cells.size()) << c.name;
        EXPECT_EQ(row.unpack(), c.cells) << c.name;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(row.at(i), c.cells[i]) << c.name << ", cell " << i;
            EXPECT_EQ(row.at(i).bytes(), c.cells[i].bytes()) << c.name << ", cell " << i;
        }
        // Reading one past the last cell must give null; for the case without cells that is index
        // 0.
        EXPECT_TRUE(row.at(c.cells.size()).isNull()) << c.name << ": past the end";
    }
}

TEST(PackedRow, ABuilderUsedForRowAfterRowLaysEachOutAlone)
{
    PackedRow::Builder b;
    std::vector<std::vector<unsigned char>> copies;
    std::vector<PackedRow> rows;
    for (const Case& c : cases()) {
        pack(b, c.cells);
        // Growing the outer vector moves the inner ones, which keep their heap buffers, so
        // addresses handed to earlier copies stay good.
        copies.emplace_back(b.bytes());
        rows.push_back(b.copyTo(copies.back().data()));
    }
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r].unpack(), cases()[r].cells) << cases()[r].name;
}

TEST(PackedRow, AnEmptyRowHasNoCells)
{
    const PackedRow row;
    EXPECT_TRUE(row.empty());
    EXPECT_EQ(row.size(), 0u);
    EXPECT_TRUE(row.unpack().empty());
    EXPECT_TRUE(row.at(0).isNull());
}

} // namespace
