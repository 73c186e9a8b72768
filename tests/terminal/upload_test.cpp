// Reading uploads: the line forms terminals and spreadsheets produce, and content that is no
// upload at all.
#include "terminal/upload.h"
#include "tests/terminal/terminaltest.h"

#include <gtest/gtest.h>

#include <random>

using namespace varnok;
using terminal::Delimiter;
using terminal::ReadOptions;

namespace {

// The class 2 layout reads location, product and quantity in that order. The delimiter and the
// header setting keep their defaults, so parseUpload judges both from the content.
ReadOptions classTwo()
{
    ReadOptions o;
    o.layout = terminal::layoutForClass(2);
    return o;
}

// Each record as "line:cell|cell|...", each reject as "line:reason".
std::vector<std::string> outcome(const terminal::Upload& u)
{
    // Records come first and rejects after them, whatever their line numbers, so expected lists
    // must be written in that order too.
    std::vector<std::string> out;
    for (const terminal::Record& r : u.records) {
        std::string s = std::to_string(r.line) + ":";
        for (std::size_t i = 0; i < r.cells.size(); ++i)
            s += (i ? "|" : "") + data::fromBig5(r.cells[i]).toStdString();
        out.push_back(s);
    }
    for (const terminal::Reject& r : u.rejects)
        out.push_back(std::to_string(r.line) + ":" + r.reason.toStdString());
    return out;
}

// The upload's raw bytes and the texts outcome() must give for them. bytes is a std::string so
// that it can hold a zero byte.
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
};

class LineForms : public testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(LineForms, AreTakenOrLeftOutWithTheirLineNumbers)
{
    terminal::Upload u = terminal::parseUpload(GetParam().bytes, "scan.csv", classTwo());
    EXPECT_EQ(outcome(u), GetParam().expected);
}

// 一二三四五 is five characters and ten bytes of Big5, just within the location's limit, and a sixth
// character makes twelve; the product likewise passes with 20 letters and fails with 21. A blank
// quantity is taken, but "1." and "1e3" are not numbers here. Inside quotes a comma is text and a
// doubled quote stands for one, so "A01""1" reads A01"1.
INSTANTIATE_TEST_SUITE_P(Uploads, LineForms, testing::Values(
    LineCase{"CarriageReturnsOnly", "A01-01,A010001,1\rA01-02,A010002,2\r", {"1:A01-01|A010001|1", "2:A01-02|A010002|2"}},
    LineCase{"DosEndOfFileMark", "A01-01,A010001,1\r\n\x1A", {"1:A01-01|A010001|1"}},
    LineCase{"BlankLinesKeepTheNumbering", "\n  \nA01-01,A010001,1\n\n", {"3:A01-01|A010001|1"}},
    LineCase{"QuotedCellsAndBlanks", " \"A01-01\" , A010001 ,\"1\"\n\"A01,02\",\"A01\"\"1\",2\n",
             {"1:A01-01|A010001|1", "2:A01,02|A01\"1|2"}},
    LineCase{"TextAfterAClosingQuote", "\"A01-01\"x,A010001,1\n", {"1:引號未成對"}},
    LineCase{"TrailingDelimiterIsOneMoreCell", "A01-01,A010001,1,\n", {"1:欄位數不符：應有 3 欄，實有 4 欄"}},
    LineCase{"NulAndControlCharacters", std::string("A01-01,A01") + '\0' + "0001,1\nA01-01,A01\x07,1\n",
             {"1:「商品編號」的文字無法辨識或無法以 Big5 表示", "2:「商品編號」的文字無法辨識或無法以 Big5 表示"}},
    LineCase{"QuantityForms", "A,P1,-2\nA,P2,1.5\nA,P3,\nA,P4,1.\nA,P5,1e3\n",
             {"1:A|P1|-2", "2:A|P2|1.5", "3:A|P3|", "4:數量不是數字", "5:數量不是數字"}},
    LineCase{"WidthsInBig5Bytes", test::big5("一二三四五,ABCDEFGHIJKLMNOPQRST,1\n一二三四五六,P,1\nA,ABCDEFGHIJKLMNOPQRSTU,1\n"),
             {"1:一二三四五|ABCDEFGHIJKLMNOPQRST|1", "2:「儲位」超過 10 位元組", "3:「商品編號」超過 20 位元組"}},
    LineCase{"AVeryLongLine", "A01-01,A010001,1\n" + std::string(5000, 'x') + "\n", {"1:A01-01|A010001|1", "2:資料行過長"}},
    LineCase{"HeaderOnly", "PUT_ID,PROD_ID,QTY\r\n", {}},
    LineCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Upload, TheDelimiterIsJudgedByTheFirstLine)
{
    ReadOptions o = classTwo();
    EXPECT_EQ(outcome(terminal::parseUpload("A01-01\tA010001\t1\n", "t", o)), std::vector<std::string>{"1:A01-01|A010001|1"});
    // A comma anywhere in the first line keeps commas, tabs then being blanks.
    EXPECT_EQ(outcome(terminal::parseUpload("A01-01,\tA010001,1\n", "t", o)), std::vector<std::string>{"1:A01-01|A010001|1"});
    // With the comma fixed, tabs no longer separate, so the whole line is one cell against the
    // layout's three.
    o.delimiter = Delimiter::Comma;
    EXPECT_EQ(outcome(terminal::parseUpload("A01-01\tA010001\t1\n", "t", o)),
              std::vector<std::string>{"1:欄位數不符：應有 3 欄，實有 1 欄"});
}

// Whatever the bytes, parsing ends, throws nothing but UploadError, and every record it takes
// fits the records file.
TEST(Upload, AnyContentIsReadSafely)
{
    // A small set rich in separators, quotes and line ends, so random text often forms odd lines.
    // It is a plain array and not a string literal, so sizeof counts exactly the listed bytes, the
    // zero included.
    const char alphabet[] = {',', '\t', '"', '\n', '\r', ' ', '\0', '\x1A', 'A', '0', '-',
                             '\xA4', '\x40', '\xA1', '\xFF', '\x80', '\xE4', '\xB8', '\xEF', '\xBB', '\xBF'};
    // A fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 rnd(600);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 399, so empty content is possible.
        std::string bytes(rnd() % 400, '\0');
        for (char& c : bytes)
            c = alphabet[rnd() % sizeof alphabet];
        ReadOptions o = classTwo();
        // The delimiter changes with each round and the header setting repeats every eight: true
        // in round 0, false in round 4, left unset in the rounds not divisible by four. Together
        // they go through their combinations every 24 rounds.
        o.delimiter = static_cast<Delimiter>(round % 3);
        if (round % 4 == 0)
            o.hasHeader = round % 8 == 0;
        // UploadError is an accepted outcome; another exception leaves the test body and
        // GoogleTest reports a failure.
        try {
            terminal::Upload u = terminal::parseUpload(bytes, "fuzz", o);
            for (const terminal::Record& r : u.records) {
                // Each record needs one cell per column before u.cell looks cells up by column.
                ASSERT_EQ(r.cells.size(), u.columns.size());
                ASSERT_FALSE(u.cell(r, u.productColumn).empty());
                // Sizes are in bytes of Big5, the unit of the field widths in the records file.
                ASSERT_LE(u.cell(r, u.productColumn).size(), terminal::kProductIdBytes);
                ASSERT_LE(u.cell(r, u.locationColumn).size(), terminal::kLocationBytes);
            }
        } catch (const terminal::UploadError&) {
        }
    }
}
