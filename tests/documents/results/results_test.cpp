// Counted quantities and differences of a count document, on a real embedded database.
#include "documents/results/counts.h"
#include "documents/results/review.h"
#include "documents/results/scan.h"
#include "documents/results/terminalcounts.h"
#include "tests/documents/results/resultsfixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace varnok;
using namespace varnok::documents;
using namespace varnok::documents::results;
using test::b5;
using test::key;
using test::val;

namespace {

const std::string kDoc = "202612220001";

// GoogleTest builds a new Results for each test, so each starts with its own database, no lines
// loaded and nothing pending. SetUp makes only the empty document. A test adds its lines through
// db and then calls load(), because db.line() writes to the database and does not touch the lines
// in memory.
class Results : public ::testing::Test {
protected:
    test::ResultsDb db;
    ResultLines lines;
    PendingCounts pending;

    void SetUp() override { db.document(kDoc); }
    void load() { lines.load(db.connection, kDoc); }
    // The list of entries set aside by the server is dropped here, so a test that expects one
    // calls saveCounts itself. A refusal of the whole save still comes through as an exception.
    void save() { saveCounts(db.connection, kDoc, "U01", pending, &lines); }
    // PT_QTY and ER_QTY of the lines of a product, in the server's order.
    std::vector<std::pair<std::optional<double>, std::optional<double>>> stored(const QString& product)
    {
        // Null becomes an empty optional, which keeps a line that was not counted apart from one
        // counted as 0.
        std::vector<std::pair<std::optional<double>, std::optional<double>>> out;
        for (auto& r : db.rows("select PT_QTY, ER_QTY from PT_SUB where MASTERBILLID = ? and PROD_ID = ?",
                               {data::Value::fromBytes(kDoc), val(product)}))
            out.emplace_back(r[0].isNull() ? std::nullopt : std::optional<double>(r[0].toDouble()),
                             r[1].isNull() ? std::nullopt : std::optional<double>(r[1].toDouble()));
        return out;
    }
    // Counts the entries of the whole database, not those of one document or product.
    std::int64_t entries() { return db.rows("select count(*) from PT_COUNT")[0][0].toInt(); }
};

using Stored = std::vector<std::pair<std::optional<double>, std::optional<double>>>;

TEST_F(Results, NotCountedKeepsBothNullAndCountedAsNoneIsZero)
{
    db.line(kDoc, "P1", 10);
    db.line(kDoc, "P2", 10);
    // With no quantity on hand the difference is taken against 0, so counting 4 gives a difference
    // of 4.
    db.line(kDoc, "P3", std::nullopt);
    load();
    // A typed 0 is a count like any other: 0 - 10 gives the difference -10. P2 is left untouched
    // and must keep both nulls.
    pending.typed(key("P1"), std::nullopt, 0.0);
    pending.typed(key("P3"), std::nullopt, 4.0);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{0.0, -10.0}}));
    EXPECT_EQ(stored("P2"), (Stored{{std::nullopt, std::nullopt}}));
    EXPECT_EQ(stored("P3"), (Stored{{4.0, 4.0}}));
    // One entry each for P1 and P3; the uncounted P2 leaves none.
    EXPECT_EQ(entries(), 2);
    EXPECT_TRUE(pending.empty());
}

TEST_F(Results, TypingMovesTheCountFromWhatWasShownAndEmptyTakesItBack)
{
    db.line(kDoc, "P1", 2);
    load();
    pending.typed(key("P1"), std::nullopt, 1.5);
    // The second argument is the value on screen before typing, here the 1.5 from the line above.
    // The two moves join into one from nothing to -0.5.
    pending.typed(key("P1"), 1.5, -0.5); // typed twice before a save: one entry
    EXPECT_EQ(pending.size(), 1);
    save();
    // The difference is -0.5 - 2 = -2.5; a typed count may be negative.
    EXPECT_EQ(stored("P1"), (Stored{{-0.5, -2.5}}));
    // An empty new value takes the count back, so the line returns to two nulls instead of showing
    // 0.
    pending.typed(key("P1"), -0.5, std::nullopt);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{std::nullopt, std::nullopt}}));
    auto log = entriesOf(db.connection, kDoc, key("P1"));
    // One entry for each of the two saves, in the order they were made. Clearing adds an entry of
    // its own and leaves the earlier one in the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, CountKind::Typed);
    EXPECT_EQ(log[0].qty, -0.5);
    EXPECT_EQ(log[0].user, "U01");
    EXPECT_EQ(log[1].kind, CountKind::Cleared);
}

TEST_F(Results, TwoLinesOfOneProductAndWarehouseAreCountedOnce)
{
    // Two quantity rows of one product make two lines of one key.
    db.line(kDoc, "P1", 3);
    db.line(kDoc, "P1", 5);
    load();
    // Both lines have product P1, warehouse W01 and location A01, so one key stands for two rows.
    ASSERT_EQ(lines.rowsOfKey(key("P1")).size(), 2u);
    pending.typed(key("P1"), std::nullopt, 7.0);
    save();
    const Stored s = stored("P1");
    // How the 7 is divided between the two lines is left open; just the sums are fixed. The lines
    // hold 3 + 5 = 8, so the differences must add up to 7 - 8 = -1, and counting 7 on each line
    // would show up here.
    double counted = 0, diff = 0;
    for (auto& [pt, er] : s) {
        ASSERT_TRUE(pt && er);
        counted += *pt;
        diff += *er;
    }
    EXPECT_EQ(counted, 7);
    EXPECT_EQ(diff, -1);
}

// A line is marked with the other open documents that list its product in its warehouse, a line
// without a warehouse of its own in its document's.
TEST_F(Results, ALineNamesTheOtherOpenDocumentsOfItsProductAndWarehouse)
{
    db.line(kDoc, "P1", 1);
    db.line(kDoc, "P2", 1);
    db.line(kDoc, "P3", 1);
    // Without a warehouse of its own, P2 falls back to W01 of its document and so still meets the
    // P2 line of D4.
    db.exec("update PT_SUB set STOCK_ID = null where PROD_ID = 'P2'");
    for (const char* d : {"D2", "D3", "D4"})
        db.document(d);
    // D5 belongs to W02, so its P3 line, once its own warehouse is emptied below, must not mark
    // the P3 line in W01.
    db.document("D5", "W02");
    db.line("D2", "P1", 1);
    db.line("D3", "P1", 1); // adjusted: no longer open
    db.line("D4", "P1", 1);
    db.line("D4", "P1", 2); // twice: named once
    db.line("D4", "P2", 1);
    db.line("D5", "P3", 1);
    db.exec("update PT_SUB set STOCK_ID = null where MASTERBILLID = 'D5'"); // in D5's W02
    // The PT_APPLY row is what makes D3 an adjusted document, so its P1 line no longer marks ours.
    db.exec("insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLIED_AT, MOVEMENTS) values ('D3', '2026/12/22', "
            "CURRENT_TIMESTAMP, 1)");
    // Looking each line up in the open documents, and reading their lines instead.
    for (std::size_t lookUps : {std::size_t(1000), std::size_t(0)}) {
        SCOPED_TRACE(lookUps ? "looked up" : "read");
        lines.setLookUpsAtMost(lookUps);
        load();
        // Keying by product loses nothing, since the document has one line for each of its three
        // products.
        std::map<std::string, std::vector<std::string>> marks;
        for (const LineView l : lines)
            marks[std::string(l.product())] = l.otherOpen();
        EXPECT_EQ(marks,
                  (std::map<std::string, std::vector<std::string>>{{"P1", {"D2", "D4"}}, {"P2", {"D4"}}, {"P3", {}}}));
    }
}

TEST(ResultLinesIndex, EveryCodeFindsItsRowsInLineOrderAsTheLinesGrow)
{
    // Enough lines to grow the indexes several times; each product on three shelves, every
    // third line of a product with a bar code of its own.
    ResultLines lines;
    constexpr int kProducts = 700;
    // The outer loop runs over the shelves, so product p is at row shelf * 700 + p. P5, for
    // example, has rows 5, 705 and 1405.
    for (int shelf = 0; shelf < 3; ++shelf)
        for (int p = 0; p < kProducts; ++p) {
            ResultLine l;
            l.product = "P" + std::to_string(p);
            l.warehouse = p % 2 ? "W01" : "W02";
            l.putIt = "S" + std::to_string(shelf);
            if (shelf == 1)
                l.barcode = "471" + std::to_string(p);
            l.name = std::string(300, 'n'); // a cell longer than a short one
            // Only the lines of shelf S2 are counted, with p as the quantity, so a value read from
            // the wrong row can be noticed.
            l.ptQty = shelf == 2 ? std::optional<double>(p) : std::nullopt;
            lines.append(l);
        }
    ASSERT_EQ(lines.size(), 3 * kProducts);
    for (int p = 0; p < kProducts; ++p) {
        const std::string product = "P" + std::to_string(p);
        const std::string warehouse = p % 2 ? "W01" : "W02";
        // The product code finds its three rows in ascending order, although 699 other lines lie
        // between one and the next.
        EXPECT_EQ(lines.rowsOfCode(product), (std::vector<int>{p, kProducts + p, 2 * kProducts + p})) << product;
        // The bar code was given on shelf S1 alone, so it leads to that single row and not to the
        // product's other shelves.
        EXPECT_EQ(lines.rowsOfCode("471" + std::to_string(p)), std::vector<int>{kProducts + p});
        EXPECT_EQ(lines.rowsOfKey({product, warehouse, "S2"}), std::vector<int>{2 * kProducts + p});
        // Row p is on shelf S0; the product's other two lines differ in location and so have other
        // keys.
        EXPECT_EQ(lines.rowsOfSameKey(p), std::vector<int>{p});
        EXPECT_TRUE(lines.hasProduct(product, warehouse));
        EXPECT_FALSE(lines.hasProduct(product, "W09"));
    }
    // "P" begins every product code here but equals none of them: a code has to match as a whole.
    EXPECT_TRUE(lines.rowsOfCode("P").empty());
    // Two thirds of the lines were given no bar code; an empty code must not find them.
    EXPECT_TRUE(lines.rowsOfCode("").empty());
    // P1 has an odd number and therefore lies in W01, so the same product and shelf under W02 is
    // another key.
    EXPECT_TRUE(lines.rowsOfKey({"P1", "W02", "S0"}).empty());
    // Row 1405 is P5 on shelf S2, which was counted as 5.
    const LineView l = lines.at(2 * kProducts + 5);
    EXPECT_EQ(l.name().size(), 300u);
    EXPECT_EQ(l.ptQty(), 5.0);
    EXPECT_EQ(l.location(), "S2");
    EXPECT_EQ(lines.at(5).ptQty(), std::nullopt);
    // setCount must renew the difference together with the count, or erQty() would no longer agree
    // with ptQty().
    lines.setCount(5, 3.0);
    EXPECT_EQ(lines.at(5).ptQty(), 3.0);
    EXPECT_EQ(lines.at(5).erQty(), 3.0) << "no quantity on hand counts as 0";
    // The rows run from 0 to 2099, so 2100 is the first one out of range.
    EXPECT_THROW(lines.at(3 * kProducts), std::out_of_range);
}

TEST_F(Results, SetTheUncountedLinesToZero)
{
    db.line(kDoc, "P1", 3);
    db.line(kDoc, "P2", 4);
    db.line(kDoc, "P2", 1, "B02");
    load();
    pending.typed(key("P1"), std::nullopt, 3.0);
    save();
    load();
    // P1 was counted and must not be set to zero. The two P2 lines differ in location, so they are
    // two keys and give two entries.
    for (const CountEntry& e : uncountedToZero(lines))
        pending.add(e);
    EXPECT_EQ(pending.size(), 2);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{3.0, 0.0}}));
    // The differences become 0 - 4 and 0 - 1: a line set to zero shows its whole quantity on hand
    // as missing.
    EXPECT_EQ(stored("P2"), (Stored{{0.0, -4.0}, {0.0, -1.0}}));
}

TEST_F(Results, ScansFindTheirLineByIdOrBarcodeInTheCurrentLocationFirst)
{
    db.line(kDoc, "P1", 3, "A01");
    db.line(kDoc, "P1", 1, "B02");
    load();
    ScanContext at{kDoc, "W01", b5("B02"), "20261222-100000005"};
    // The fixture gives each line the bar code 471 plus its product code, so this finds P1. Both
    // lines match, and the current location B02 picks row 1.
    ScanResult r = scanCode(db.connection, at, lines, pending, *parseScan("471P1"));
    EXPECT_EQ(r.outcome, ScanResult::Outcome::Counted);
    EXPECT_EQ(r.row, 1);
    // The number after the asterisk is the quantity. It is added to the 1 scanned before, so the
    // message must show 3.5 although nothing has been saved yet.
    r = scanCode(db.connection, at, lines, pending, *parseScan("P1*2.5"));
    EXPECT_EQ(r.row, 1);
    EXPECT_TRUE(r.message.contains(QStringLiteral("+2.5"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("盤點數 3.5"))) << r.message.toStdString();
    // Without a current location the first line of the product takes the scan.
    at.location.clear();
    r = scanCode(db.connection, at, lines, pending, *parseScan("P1"));
    EXPECT_EQ(r.row, 0);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{1.0, -2.0}, {3.5, 2.5}}));
    // Three scans leave three entries, even though two of them are for the same line; typed values
    // for one key join before a save, scans do not.
    EXPECT_EQ(entries(), 3);
}

TEST_F(Results, ANegativeScanTakesBackAtMostWhatTheLineWasCounted)
{
    db.line(kDoc, "P1", 3, "A01");
    db.line(kDoc, "P1", 1, "B02");
    load();
    ScanContext at{kDoc, "W01", b5("A01"), "t"};
    // This count stays pending during the test's later scans, so the limit for a correction has to
    // include counts not yet saved.
    scanCode(db.connection, at, lines, pending, *parseScan("P1*3"));
    // The key's count is what a correction may take back, across the key's lines.
    ScanResult r = scanCode(db.connection, at, lines, pending, *parseScan("P1*-3.5"));
    EXPECT_EQ(r.outcome, ScanResult::Outcome::Refused);
    EXPECT_EQ(r.message, QStringLiteral("P1 盤點數 3，不能再減 3.5，未盤點"));
    EXPECT_EQ(pending.size(), 1) << "a refused correction is no entry";
    // Taking back exactly what was counted is allowed. It leaves the line counted as 0 with a
    // difference of -3, not uncounted.
    r = scanCode(db.connection, at, lines, pending, *parseScan("P1*-3"));
    EXPECT_EQ(r.outcome, ScanResult::Outcome::Counted);
    // A code the document lacks has nothing to take back, and gets no found line.
    r = scanCode(db.connection, at, lines, pending, *parseScan("ZZ-404*-1"));
    EXPECT_EQ(r.outcome, ScanResult::Outcome::Refused);
    // A refused scan must not leave a new line behind, neither for the unknown code nor for P1.
    EXPECT_EQ(lines.size(), 2);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{0.0, -3.0}, {std::nullopt, std::nullopt}}));
}

TEST_F(Results, AScanOfACodeNoLineHasBecomesAFoundLine)
{
    // M1 is in the product master but not in the document, so its scan has to be answered from the
    // database.
    db.product("M1", "4719999", 6.0);
    db.line(kDoc, "P1", 3);
    load();
    ScanContext at{kDoc, "W01", b5("C03"), "20261222-100000005"};
    ScanResult fromMaster = scanCode(db.connection, at, lines, pending, *parseScan("4719999"));
    EXPECT_EQ(fromMaster.outcome, ScanResult::Outcome::FoundInMaster);
    ScanResult unknown = scanCode(db.connection, at, lines, pending, *parseScan("ZZ-404*2"));
    EXPECT_EQ(unknown.outcome, ScanResult::Outcome::FoundUnknown);
    EXPECT_TRUE(unknown.message.contains(QStringLiteral("ZZ-404"))) << unknown.message.toStdString();
    // Found lines are inserted by the save, ahead of their counts, so the rows can be read back
    // only after it.
    save();
    auto m = db.rows("select PROD_NAME, NOW_QTY, PT_QTY, ER_QTY, PUT_ID, STOCK_ID, REMARK from PT_SUB where PROD_ID = 'M1'");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(data::fromBig5(m[0][0].bytes()), QStringLiteral("商品M1"));
    // The found line takes its quantity on hand from the store, 6, so one piece scanned gives 1 -
    // 6 = -5.
    EXPECT_EQ(m[0][1].toDouble(), 6);
    EXPECT_EQ(m[0][2].toDouble(), 1);
    EXPECT_EQ(m[0][3].toDouble(), -5);
    // PUT_ID holds the place where the scan was made, C03, although the master has the product at
    // A01.
    EXPECT_EQ(std::string(m[0][4].bytes()), "C03");
    EXPECT_EQ(std::string(m[0][5].bytes()), "W01");
    EXPECT_EQ(data::fromBig5(m[0][6].bytes()), foundRemark());
    auto u = db.rows("select NOW_QTY, PT_QTY, REMARK from PT_SUB where PROD_ID = 'ZZ-404'");
    ASSERT_EQ(u.size(), 1u);
    // For a code that the master does not know there is no quantity on hand, so the column stays
    // null and not 0.
    EXPECT_TRUE(u[0][0].isNull());
    EXPECT_EQ(u[0][1].toDouble(), 2);
    EXPECT_EQ(data::fromBig5(u[0][2].bytes()), unknownRemark());
}

TEST_F(Results, AScanInAnotherLocationCountsTheProductsOwnLine)
{
    db.product("P1", "471P1", 3.0);
    db.line(kDoc, "P1", 3, "A01");
    load();
    // P1 has no line at C03. The scan goes to its line at A01 instead of adding a found line,
    // which would split the count of one product.
    ScanContext at{kDoc, "W01", b5("C03"), "t"};
    ScanResult r = scanCode(db.connection, at, lines, pending, *parseScan("P1"));
    EXPECT_EQ(r.outcome, ScanResult::Outcome::Counted);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(lines.size(), 1);
}

TEST(ScanInputs, ParseCodeAndQuantity)
{
    // A case without a code is one that must be refused, and its qty is not compared. An empty
    // refusal means the text of the refusal is not checked. The cases show that surrounding blanks
    // are dropped, that the quantity is 1 without an asterisk, and that 999999999 is the limit in
    // both directions.
    struct Case {
        QString text;
        std::optional<std::string> code;
        double qty;
        QString refusal = {};
    } cases[] = {
        {"4710001", "4710001", 1}, {" 4710001*12 ", "4710001", 12}, {"A1*-2", "A1", -2},
        {"A1*0.5", "A1", 0.5},     {"A1*x", std::nullopt, 0},       {"", std::nullopt, 0},
        {"*3", std::nullopt, 0},
        // Never read as another number, and a scan of nothing is no scan.
        {"A1*nan", std::nullopt, 0, "數量「nan」不是數字"},
        {"A1*-inf", std::nullopt, 0, "數量「-inf」不是數字"},
        {"A1*1e308", std::nullopt, 0, "數量「1e308」不可用指數寫法"},
        {"A1*99999999999", std::nullopt, 0, "數量「99999999999」超過 999999999"},
        {"A1*1,5", std::nullopt, 0, "數量「1,5」不可有逗號，小數請用小數點"},
        {"A1*0", std::nullopt, 0, "數量不可為 0"},
        {"A1*-0", std::nullopt, 0, "數量不可為 0"},
        {"A1*2.00001", std::nullopt, 0, "數量「2.00001」最多 4 位小數"},
        {"A1*-999999999", "A1", -999999999},
    };
    for (const Case& c : cases) {
        QString refusal;
        std::optional<ScanInput> s = parseScan(c.text, &refusal);
        // This has to be an ASSERT: the checks below dereference c.code whenever a scan was
        // parsed.
        ASSERT_EQ(s.has_value(), c.code.has_value()) << c.text.toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(refusal, c.refusal) << c.text.toStdString();
        }
        if (s) {
            EXPECT_EQ(s->code, *c.code);
            EXPECT_EQ(s->qty, c.qty);
        }
    }
}

TEST_F(Results, TerminalQuantitiesAreSummedPerProductAndLocationAddedOrReplacing)
{
    db.line(kDoc, "P1", 10, "A01");
    db.line(kDoc, "P2", 10, "A01");
    load();
    const std::vector<TerminalRecord> records = {
        {2, "P1", "A01", "4"}, {3, "P1", "A01", "2.5"}, {4, "", "A01", "1"},
        {5, "P2", "A01", "x"}, {6, "P2", "A01", ""},    {7, "P1", "B02", "1"},
    };
    TerminalSummary sum = sumTerminalRecords(records);
    ASSERT_EQ(sum.counts.size(), 3u);
    EXPECT_EQ(sum.counts[0].qty, 6.5);
    EXPECT_EQ(sum.counts[1].product, "P2");
    EXPECT_EQ(sum.counts[1].qty, 1);
    // The same product at another location is a sum of its own.
    EXPECT_EQ(sum.counts[2].location, "B02");
    ASSERT_EQ(sum.problems.size(), 2u);
    EXPECT_EQ(sum.problems[0].line, 4);
    EXPECT_EQ(sum.problems[1].line, 5);

    pending.typed(key("P1"), std::nullopt, 1.0);
    ScanContext ctx{kDoc, "W01", {}, "t"};
    // With false the terminal's 6.5 is added to the pending 1, giving 7.5 and a difference of
    // -2.5.
    takeTerminalCounts(db.connection, ctx, lines, pending, {sum.counts[0]}, false);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{7.5, -2.5}}));
    load();
    // With true the 6.5 replaces the stored 7.5, so the same records can be taken again without
    // counting twice.
    takeTerminalCounts(db.connection, ctx, lines, pending, {sum.counts[0]}, true);
    save();
    EXPECT_EQ(stored("P1"), (Stored{{6.5, -3.5}}));
}

TEST(TerminalQuantities, ARecordWhoseQuantityIsNoQuantityIsAProblemNotAnotherNumber)
{
    const std::vector<TerminalRecord> records = {
        {2, "P1", "A01", "nan"},        {3, "P1", "A01", "inf"},  {4, "P1", "A01", "1e308"},
        {5, "P1", "A01", "99999999999"}, {6, "P1", "A01", "1,5"}, {7, "P1", "A01", "-2"},
        {8, "P2", "A01", "999999999"},  {9, "P2", "A01", "1"},    {10, "P1", "A01", "2"},
    };
    const TerminalSummary sum = sumTerminalRecords(records);
    ASSERT_EQ(sum.counts.size(), 2u);
    EXPECT_EQ(sum.counts[0].product, "P2");
    EXPECT_EQ(sum.counts[0].qty, 999999999);
    EXPECT_EQ(sum.counts[1].qty, 2);
    const std::vector<std::pair<int, QString>> expected = {
        {2, "數量「nan」不是數字"},
        {3, "數量「inf」不是數字"},
        {4, "數量「1e308」不可用指數寫法"},
        {5, "數量「99999999999」超過 999999999"},
        {6, "數量「1,5」不可有逗號，小數請用小數點"},
        {7, "數量「-2」不可為負數"},
        {9, "P2 累計數量超過 999999999"},
    };
    // Stops here when the sizes differ, since the loop below indexes both lists.
    ASSERT_EQ(sum.problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sum.problems[i].line, expected[i].first);
        EXPECT_EQ(sum.problems[i].reason, expected[i].second);
    }
}

// A refusal by the database of one entry, or of one found line, sets it aside with its
// failure; the other entries of the save are stored and the next save is not blocked.
TEST_F(Results, AnEntryOrAFoundLineTheServerRefusesIsSetAsideAndTheRestIsSaved)
{
    db.line(kDoc, "P1", 1);
    db.line(kDoc, "P2", 2);
    db.line(kDoc, "P3", 3);
    db.exec("create exception E_TEST_NO_P2 'P2 is not counted here'");
    // The trigger makes the server refuse any PT_COUNT row for P2, while the entries for P1 and P3
    // go through.
    db.exec("create trigger T_TEST_NO_P2 for PT_COUNT before insert as begin "
            "if (new.PROD_ID = 'P2') then exception E_TEST_NO_P2; end");
    load();
    pending.typed(key("P1"), std::nullopt, 1.0);
    pending.typed(key("P2"), std::nullopt, 5.0);
    pending.typed(key("P3"), std::nullopt, 3.0);
    // A found line whose location PUT_ID cannot hold: the server cuts nothing, it refuses.
    ScanContext at{kDoc, "W01", std::string(12, 'L'), "t"};
    scanCode(db.connection, at, lines, pending, *parseScan("ZZ-404*2"));
    // Three typed counts and the scan; the found line itself is not an entry.
    ASSERT_EQ(pending.size(), 4);

    std::vector<SetAside> aside = saveCounts(db.connection, kDoc, "U01", pending, &lines);
    ASSERT_EQ(aside.size(), 3u);
    // An empty entry means that the line itself was refused; with an entry present, it is the
    // count that was refused.
    EXPECT_FALSE(aside[0].entry) << "the found line first";
    EXPECT_EQ(aside[0].key.product, "ZZ-404");
    EXPECT_EQ(aside[0].failure.kind(), data::FailureKind::Truncation);
    ASSERT_TRUE(aside[1].entry);
    EXPECT_EQ(aside[1].key.product, "P2");
    EXPECT_EQ(aside[1].entry->qty, 5.0);
    EXPECT_EQ(aside[1].failure.kind(), data::FailureKind::Refused);
    EXPECT_EQ(aside[1].failure.failure().exceptionName, "E_TEST_NO_P2");
    ASSERT_TRUE(aside[2].entry) << "the found line's count goes with it";
    EXPECT_EQ(aside[2].key.product, "ZZ-404");
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(stored("P1"), (Stored{{1.0, 0.0}}));
    EXPECT_EQ(stored("P2"), (Stored{{std::nullopt, std::nullopt}})) << "nothing of a refused entry is stored";
    EXPECT_EQ(stored("P3"), (Stored{{3.0, 0.0}}));
    EXPECT_EQ(stored("ZZ-404"), Stored{});
    // Only the entries of P1 and P3 reached the table.
    EXPECT_EQ(entries(), 2);

    // The next save is not blocked by what was set aside.
    load();
    pending.typed(key("P3"), 3.0, 4.0);
    EXPECT_TRUE(saveCounts(db.connection, kDoc, "U01", pending, &lines).empty());
    EXPECT_EQ(stored("P3"), (Stored{{4.0, 1.0}}));
}

TEST_F(Results, ACountOfALineThatIsGoneIsRefusedAndKept)
{
    db.line(kDoc, "P1", 1);
    load();
    pending.typed(key("P1"), std::nullopt, 1.0);
    // The lines in memory still hold P1, so the missing row is discovered only when the save
    // reaches the database.
    db.exec("delete from PT_SUB");
    // Here the whole save is refused by an exception, unlike an entry set aside: the count stays
    // pending and no entry is stored.
    EXPECT_THROW(save(), CountsRefused);
    EXPECT_EQ(pending.size(), 1);
    EXPECT_EQ(entries(), 0);
}

TEST_F(Results, TotalsFiltersAndTolerance)
{
    db.line(kDoc, "P1", 100, "A01", 2);  // -3: 3 %, value -6
    db.line(kDoc, "P2", 10, "A01", 50);  // +1: 10 %, value 50
    db.line(kDoc, "P3", 0, "A01", 1);    // +1 against nothing on hand
    db.line(kDoc, "P4", 5, "A01", 1);    // counted right
    db.line(kDoc, "P5", 5, "A01", 1);    // not counted
    load();
    pending.typed(key("P1"), std::nullopt, 97.0);
    pending.typed(key("P2"), std::nullopt, 11.0);
    pending.typed(key("P3"), std::nullopt, 1.0);
    pending.typed(key("P4"), std::nullopt, 5.0);
    save();
    load();
    Totals t = totals(lines);
    EXPECT_EQ(t.lines, 5);
    EXPECT_EQ(t.counted, 4);
    EXPECT_EQ(t.uncounted, 1);
    EXPECT_EQ(t.differing, 3);
    // The differences are -3, +1 and +1. At their costs they are worth -6, +50 and +1, so the net
    // value is 45, with a gain of 51 and a loss given as a positive 6.
    EXPECT_EQ(t.differenceQty, -1);
    EXPECT_EQ(t.differenceValue, 45);
    EXPECT_EQ(t.gainValue, 51);
    EXPECT_EQ(t.lossValue, 6);

    // Joins the matching products in line order, each followed by a blank, so one string
    // comparison checks both choice and order.
    auto products = [&](LineFilter f, const Tolerance& tol) {
        std::string out;
        for (const LineView l : lines)
            if (matches(l, f, tol))
                out += std::string(l.product()) + " ";
        return out;
    };
    EXPECT_EQ(products(LineFilter::Differences, {}), "P1 P2 P3 ");
    EXPECT_EQ(products(LineFilter::Uncounted, {}), "P5 ");
    // P1 is off by 3 % and stays within 5 %, P2 by 10 % does not. P3 has nothing on hand to take a
    // percentage of, and any difference there counts as beyond.
    EXPECT_EQ(products(LineFilter::BeyondTolerance, {5.0, std::nullopt}), "P2 P3 ");
    // With a value limit alone, the 6 of P1 and the 50 of P2 exceed 5, while the 1 of P3 does not.
    EXPECT_EQ(products(LineFilter::BeyondTolerance, {std::nullopt, 5.0}), "P1 P2 ");
    // Passing either limit is enough: P2 is within 50 % but its value of 50 exceeds 40.
    EXPECT_EQ(products(LineFilter::BeyondTolerance, {50.0, 40.0}), "P2 P3 ");

    saveTolerance(db.connection, kDoc, {5.0, std::nullopt});
    Tolerance back = loadTolerance(db.connection, kDoc);
    EXPECT_EQ(back.percent, 5.0);
    // A limit that was not set must come back as not set; as 0 it would put every valued
    // difference beyond tolerance.
    EXPECT_EQ(back.value, std::nullopt);

    // The marks are written to the database, so the lines have to be loaded again before the
    // Recount filter can see them.
    markRecount(db.connection, kDoc, keysBeyond(lines, back), true, "U02");
    load();
    EXPECT_EQ(products(LineFilter::Recount, {}), "P2 P3 ");
    // Removing the mark from P2 must leave the one on P3 in place.
    markRecount(db.connection, kDoc, {key("P2")}, false, "U02");
    load();
    EXPECT_EQ(products(LineFilter::Recount, {}), "P3 ");
}

} // namespace
