// The stock adjustment of a count document, on a real embedded database.
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "documents/results/review.h"
#include "schema/schema.h"
#include "settings/namedconnection.h"
#include "tests/documents/results/resultsfixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

using namespace varnok;
using namespace varnok::documents;
using namespace varnok::documents::results;
using test::key;
using test::val;

namespace {

const std::string kDoc = "202612220001";

// Each test has a database with one empty count document, to which it adds its own products and
// lines.
class Adjustment : public ::testing::Test {
protected:
    test::ResultsDb db;
    ResultLines lines;
    PendingCounts pending;

    void SetUp() override { db.document(kDoc); }
    // Counts a product as a clerk would: loads the lines anew, types over an empty count and
    // saves. A line of that product and location must exist beforehand.
    void count(const QString& product, double qty, const QString& location = QStringLiteral("A01"))
    {
        lines.load(db.connection, kDoc);
        pending.typed(key(product, location), std::nullopt, qty);
        saveCounts(db.connection, kDoc, "U01", pending, &lines);
    }
    // Every quantity row, summed per product, in W01.
    std::map<std::string, double> stock()
    {
        // Summing makes the two rows of P5 one figure, so the tests do not depend on which of the
        // rows a movement changes.
        std::map<std::string, double> out;
        for (auto& r : db.rows("select PROD_ID, sum(NOW_QTY) from STORE_QTY where STOCK_ID = 'W01' group by 1"))
            out[std::string(r[0].bytes())] = r[1].toDouble();
        return out;
    }
};

TEST_F(Adjustment, MovesTheStockByExactlyTheDifferences)
{
    db.product("P1", "1", 10.0);
    db.product("P2", "2", 2.5);
    db.product("P3", "3", std::nullopt); // no quantity row: one is made
    db.product("P4", "4", 7.0);          // not counted: left alone
    db.product("P5", "5", 3.0);          // two quantity rows: two lines
    db.exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values ('P5', 'W01', 5)");
    db.line(kDoc, "P1", 10);
    db.line(kDoc, "P2", 2.5);
    db.line(kDoc, "P3", std::nullopt);
    db.line(kDoc, "P4", 7);
    db.line(kDoc, "P5", 3);
    db.line(kDoc, "P5", 5);
    count("P1", 12);
    count("P2", 0.75);
    count("P3", -1); // a negative count is a count too
    count("P5", 7);
    const std::map<std::string, double> before = stock();

    // P5 has two lines with 3 and 5 on hand and a count of 7, which makes one movement of -1 for
    // the product. P4 was not counted and has none, so four movements remain.
    AdjustmentPreview preview = previewAdjustment(db.connection, kDoc);
    ASSERT_EQ(preview.movements.size(), 4u);
    std::map<std::string, double> differences;
    for (const Movement& m : preview.movements)
        differences[m.product] = m.difference;
    EXPECT_EQ(differences, (std::map<std::string, double>{{"P1", 2}, {"P2", -1.75}, {"P3", -1}, {"P5", -1}}));

    EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), 4);
    std::map<std::string, double> after = stock();
    // P4 is missing from the differences, and the map gives 0 for it, so the same check shows that
    // its stock did not move.
    for (auto& [product, qty] : before)
        EXPECT_DOUBLE_EQ(after[product], qty + differences[product]) << product;
    // P3 had no quantity row and is not in the map from before, so its new row is checked apart.
    // With it there are five products.
    EXPECT_DOUBLE_EQ(after["P3"], -1);
    EXPECT_EQ(after.size(), 5u);
    auto applied = db.rows("select APPLY_DATE, APPLY_USER, MOVEMENTS from PT_APPLY where MASTERBILLID = ?",
                           {data::Value::fromBytes(kDoc)});
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(std::string(applied[0][0].bytes()), "2026/12/22");
    EXPECT_EQ(std::string(applied[0][1].bytes()), "MGR");
    EXPECT_EQ(applied[0][2].toInt(), 4);
}

// A store counts while it sells: the difference is the count less the book when the product
// was first counted, added to the stock as it is at the adjustment.
TEST_F(Adjustment, ASaleBeforeTheCountIsSubtractedOnceAndASaleAfterItIsKept)
{
    struct Case {
        const char* what;
        std::optional<double> nowQty; // on the sheet
        double soldBefore;
        double counted;
        double soldAfter;
        double after;
    };
    const Case cases[] = {
        {"no sale", 10, 0, 9, 0, 9},
        {"2 sold before the count", 10, 2, 8, 0, 8},
        {"2 sold after the count", 10, 0, 10, 2, 8},
        {"3 sold before, 1 after", 10, 3, 6, 1, 5},
        // The terminal import makes lines without a quantity on the sheet.
        {"an imported line without NOW_QTY", std::nullopt, 0, 16, 0, 16},
        {"an imported line, 4 sold before", std::nullopt, 4, 12, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResultsDb fresh;
        fresh.document(kDoc);
        fresh.product("P1", "1", 10.0);
        fresh.line(kDoc, "P1", c.nowQty);
        fresh.exec("update STORE_QTY set NOW_QTY = NOW_QTY - ?", {val(c.soldBefore)});
        ResultLines l;
        l.load(fresh.connection, kDoc);
        PendingCounts p;
        p.typed(key("P1"), std::nullopt, c.counted);
        saveCounts(fresh.connection, kDoc, "U01", p, &l);
        fresh.exec("update STORE_QTY set NOW_QTY = NOW_QTY - ?", {val(c.soldAfter)});
        const double before = *fresh.storeQty("P1");
        AdjustmentPreview preview = previewAdjustment(fresh.connection, kDoc);
        EXPECT_FALSE(!preview.movements.empty() && preview.movements[0].bookChanged);
        adjustStock(fresh.connection, kDoc, "MGR", "2026/12/22");
        EXPECT_EQ(fresh.storeQty("P1"), c.after);
        // Against the ledger alone: the count less the book the server stamped on it.
        EXPECT_EQ(*fresh.storeQty("P1"),
                  before + *fresh.number("select sum(QTY) - min(BOOK_QTY) from PT_COUNT where PROD_ID = 'P1'"));
    }
}

// The book moved between a product's first and last count (counted on two shelves, a sale
// between): flagged, and the manager adjusts it as it stands or leaves it out.
TEST_F(Adjustment, ABookThatMovedDuringAProductsCountIsFlaggedAndMayBeLeftOut)
{
    for (bool leaveOut : {false, true}) {
        SCOPED_TRACE(leaveOut ? "left out" : "adjusted as it stands");
        test::ResultsDb fresh;
        fresh.document(kDoc);
        fresh.product("P1", "1", 10.0);
        fresh.product("P2", "2", 5.0);
        fresh.line(kDoc, "P1", 10, QStringLiteral("A01"));
        fresh.line(kDoc, "P1", 10, QStringLiteral("B01"));
        fresh.line(kDoc, "P2", 5);
        ResultLines l;
        l.load(fresh.connection, kDoc);
        PendingCounts p;
        p.typed(key("P1", QStringLiteral("A01")), std::nullopt, 4);
        p.typed(key("P2"), std::nullopt, 6);
        saveCounts(fresh.connection, kDoc, "U01", p, &l);
        fresh.exec("update STORE_QTY set NOW_QTY = NOW_QTY - 1 where PROD_ID = 'P1'");
        p.typed(key("P1", QStringLiteral("B01")), std::nullopt, 5);
        saveCounts(fresh.connection, kDoc, "U01", p, &l);
        AdjustmentPreview preview = previewAdjustment(fresh.connection, kDoc);
        ASSERT_EQ(preview.movements.size(), 2u);
        const Movement& p1 = preview.movements[0].product == "P1" ? preview.movements[0] : preview.movements[1];
        const Movement& p2 = preview.movements[0].product == "P1" ? preview.movements[1] : preview.movements[0];
        EXPECT_TRUE(p1.bookChanged);
        EXPECT_EQ(p1.bookAtCount, 10.0);
        EXPECT_EQ(p1.difference, -1.0); // 4 + 5 counted against the book at the first count
        EXPECT_FALSE(p2.bookChanged);
        EXPECT_EQ(adjustStock(fresh.connection, kDoc, "MGR", "2026/12/22", {}, leaveOut), leaveOut ? 1 : 2);
        EXPECT_EQ(fresh.storeQty("P1"), leaveOut ? 9.0 : 8.0);
        EXPECT_EQ(fresh.storeQty("P2"), 6.0);
    }
}

// Counts stored by a version before the ledger's stamps have no book: the lines' quantities on
// the sheet stand in for it.
TEST_F(Adjustment, CountsStoredBeforeTheBookWasStampedAreCountedAgainstTheSheet)
{
    db.product("P1", "1", 7.0);
    db.line(kDoc, "P1", 10);
    db.exec("alter trigger PT_COUNT_BI_STAMP inactive");
    count("P1", 9);
    db.exec("alter trigger PT_COUNT_BI_STAMP active");
    ASSERT_EQ(db.number("select BOOK_QTY from PT_COUNT"), std::nullopt);
    adjustStock(db.connection, kDoc, "MGR", "2026/12/22");
    EXPECT_EQ(db.storeQty("P1"), 6.0); // 7 + (9 - 10)
}

// A product flagged for a recount is taken back and counted again: its count is then against
// the book of the recount, and the flag goes.
TEST_F(Adjustment, ARecountIsCountedAgainstTheBookOfTheRecount)
{
    db.product("P1", "1", 10.0);
    db.line(kDoc, "P1", 10, QStringLiteral("A01"));
    db.line(kDoc, "P1", 10, QStringLiteral("B01"));
    count("P1", 4, QStringLiteral("A01"));
    db.exec("update STORE_QTY set NOW_QTY = NOW_QTY - 1"); // a sale between the shelves
    count("P1", 5, QStringLiteral("B01"));
    lines.load(db.connection, kDoc);
    EXPECT_TRUE(lines.at(0).bookChanged());
    EXPECT_EQ(lines.at(0).bookAtCount(), 10.0);
    for (const char* shelf : {"A01", "B01"})
        pending.add({key("P1", QString::fromLatin1(shelf)), CountKind::Cleared, std::nullopt});
    pending.add({key("P1", QStringLiteral("A01")), CountKind::Scanned, 4.0});
    pending.add({key("P1", QStringLiteral("B01")), CountKind::Scanned, 6.0});
    saveCounts(db.connection, kDoc, "U01", pending, &lines);
    lines.load(db.connection, kDoc);
    EXPECT_FALSE(lines.at(0).bookChanged());
    EXPECT_EQ(lines.at(1).bookAtCount(), 9.0);
    const AdjustmentPreview preview = previewAdjustment(db.connection, kDoc);
    ASSERT_EQ(preview.movements.size(), 1u);
    EXPECT_FALSE(preview.movements[0].bookChanged);
    EXPECT_EQ(preview.movements[0].difference, 1.0); // 4 + 6 against 9
    adjustStock(db.connection, kDoc, "MGR", "2026/12/22");
    EXPECT_EQ(db.storeQty("P1"), 10.0);
}

// Two documents count one shelf of P1. The second to be adjusted finds the stock moved since its
// own count by the first, and moves only its other products.
TEST_F(Adjustment, AProductAnotherDocumentAdjustedSinceItsCountIsNotMovedTwice)
{
    const std::string other = "202612220002";
    db.document(other);
    db.product("P1", "1", 10.0);
    db.product("P2", "2", 5.0);
    db.line(kDoc, "P1", 10);
    db.line(kDoc, "P2", 5);
    db.line(other, "P1", 10);
    count("P1", 8);
    count("P2", 6);
    lines.load(db.connection, other);
    pending.typed(key("P1"), std::nullopt, 7);
    saveCounts(db.connection, other, "U02", pending, &lines);

    // Both open: each names the other.
    AdjustmentPreview preview = previewAdjustment(db.connection, kDoc);
    ASSERT_EQ(preview.movements.size(), 2u);
    EXPECT_EQ(preview.movements[0].otherOpen, std::vector<std::string>{other});
    EXPECT_FALSE(preview.movements[0].adjustedMeanwhile);
    EXPECT_TRUE(preview.movements[1].otherOpen.empty());

    EXPECT_EQ(adjustStock(db.connection, other, "MGR", "2026/12/23"), 1);
    const std::map<std::string, double> afterOther = stock();
    preview = previewAdjustment(db.connection, kDoc);
    ASSERT_EQ(preview.movements.size(), 2u);
    const Movement& p1 = preview.movements[0];
    EXPECT_EQ(p1.product, "P1");
    ASSERT_TRUE(p1.adjustedMeanwhile);
    EXPECT_EQ(p1.adjustedMeanwhile->document, other);
    EXPECT_EQ(p1.adjustedMeanwhile->date, "2026/12/23");
    EXPECT_TRUE(p1.otherOpen.empty()); // adjusted: no longer open
    EXPECT_FALSE(preview.movements[1].adjustedMeanwhile);

    EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/23"), 1);
    // P1 moved once, by the other document's count; P2 by this one's.
    EXPECT_EQ(stock(), (std::map<std::string, double>{{"P1", 10 + (7 - 10)}, {"P2", 5 + (6 - 5)}}));
    EXPECT_EQ(stock().at("P1"), afterOther.at("P1"));
    EXPECT_EQ(db.number("select MOVEMENTS from PT_APPLY where MASTERBILLID = ?", {data::Value::fromBytes(kDoc)}), 1.0);
}

// The first count that counts is what the rule looks at: a count taken after the other adjustment
// is against the stock it left, and moves; a count typed over an older one is no recount.
TEST_F(Adjustment, ACountTakenAfterTheOtherAdjustmentMovesTheProduct)
{
    struct Case {
        const char* what;
        bool countedBefore; // this document counted P1 (9) before the other was adjusted
        bool recount;       // then took the count back and counted 6 again
        std::optional<double> typedOver; // or typed this over its count
        double after;
    };
    const Case cases[] = {
        {"counted after", false, false, std::nullopt, 10 + (8 - 10) + (6 - 8)},
        {"recounted after", true, true, std::nullopt, 10 + (8 - 10) + (6 - 8)},
        {"typed over after", true, false, 6.0, 10 + (8 - 10)},
    };
    const std::string other = "202612220002";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResultsDb fresh;
        fresh.document(kDoc);
        fresh.document(other);
        fresh.product("P1", "1", 10.0);
        fresh.line(kDoc, "P1", 10);
        fresh.line(other, "P1", 10);
        auto save = [&](const std::string& document, std::optional<double> shown, std::optional<double> typed) {
            ResultLines l;
            l.load(fresh.connection, document);
            PendingCounts p;
            p.typed(key("P1"), shown, typed);
            saveCounts(fresh.connection, document, "U01", p, &l);
        };
        if (c.countedBefore)
            save(kDoc, std::nullopt, 9.0);
        save(other, std::nullopt, 8.0);
        adjustStock(fresh.connection, other, "MGR", "2026/12/23");
        // What follows is stamped after the other adjustment by the server's clock.
        while (fresh.rows("select 1 from PT_APPLY where APPLIED_AT < CURRENT_TIMESTAMP").empty()) {
        }
        if (!c.countedBefore)
            save(kDoc, std::nullopt, 6.0);
        if (c.recount) {
            save(kDoc, 9.0, std::nullopt);
            save(kDoc, std::nullopt, 6.0);
        }
        if (c.typedOver)
            save(kDoc, 9.0, *c.typedOver);
        const AdjustmentPreview preview = previewAdjustment(fresh.connection, kDoc);
        ASSERT_EQ(preview.movements.size(), 1u);
        EXPECT_EQ(preview.movements[0].adjustedMeanwhile.has_value(), c.typedOver.has_value());
        adjustStock(fresh.connection, kDoc, "MGR", "2026/12/23");
        EXPECT_EQ(fresh.storeQty("P1"), c.after);
    }
}

// Two workstations adjust two documents that counted P1 at once: the second waits for P1's stock
// row, loses its turn when the first commits, and in its next turn finds P1 adjusted and leaves it.
// Two workstations adjust two documents that counted P1 at once, also when P1 has no stock row
// to wait on and when they are the first adjustments of the database: the second takes its turn
// after the first commits and leaves P1.
TEST(Adjustments, TwoAdjustmentsAtOnceMoveAProductOnce)
{
    for (bool stockRow : {true, false}) {
        SCOPED_TRACE(stockRow ? "with a stock row, the first adjustments" : "without one, after an adjustment");
        test::ResultsDb db;
        db.document(kDoc);
        const std::string other = "202612220002";
        db.document(other);
        db.product("P1", "1", stockRow ? std::optional<double>(10.0) : std::nullopt);
        db.product("P2", "2", 5.0);
        db.line(kDoc, "P1", 10);
        db.line(kDoc, "P2", 5);
        db.line(other, "P1", 10);
        auto count = [&](const std::string& document, const char* product, double qty) {
            ResultLines lines;
            lines.load(db.connection, document);
            PendingCounts pending;
            pending.typed(test::key(product), std::nullopt, qty);
            saveCounts(db.connection, document, "U01", pending, &lines);
        };
        count(kDoc, "P1", 8);
        count(kDoc, "P2", 6);
        count(other, "P1", 7);
        if (!stockRow) {
            db.document("202612220009");
            EXPECT_EQ(adjustStock(db.connection, "202612220009", "MGR", "2026/12/23"), 0);
        }

        data::Connection first;
        first.open(settings::namedConnection("Tolmar"));
        first.startTransaction();
        EXPECT_EQ(adjustStock(first, other, "MGR", "2026/12/23"), 1); // not committed yet: the turn is held
        int moved = -1;
        std::thread second([&] { moved = adjustStock(db.connection, kDoc, "MGR", "2026/12/23"); });
        // The second waits for its turn before the first commits.
        fb::Attachment monitor = fb::Attachment::connect(db.params());
        for (int i = 0; i < 3000; ++i) {
            fb::Transaction t(monitor);
            if (!test::rows(monitor, t,
                            "select 1 from MON$STATEMENTS where MON$STATE = 1 and (MON$SQL_TEXT starting with "
                            "'update PT_ADJUST_TURN' or MON$SQL_TEXT starting with 'insert into PT_ADJUST_TURN')")
                     .empty())
                break;
            t.commit();
        }
        first.commit();
        second.join();
        EXPECT_EQ(moved, 1);
        fb::Transaction t(monitor);
        const auto stock = test::rows(monitor, t, "select PROD_ID, sum(NOW_QTY) from STORE_QTY group by 1 order by 1");
        t.commit();
        ASSERT_EQ(stock.size(), 2u);
        // P1 moved once, by the first document: from 10 by 7 - 10, or from no row (a book of 0) to 7.
        EXPECT_EQ(stock[0][1].toDouble(), stockRow ? 10 + (7 - 10) : 7);
        EXPECT_EQ(stock[1][1].toDouble(), 5 + (6 - 5));
        monitor.detach();
    }
}

// A suite database made elsewhere may keep the master and the stock without an index: the
// preview reads each of them once, not once per movement.
TEST_F(Adjustment, ThePreviewOfManyMovementsReadsAMasterWithoutIndexesOnce)
{
    constexpr int kProducts = 20000;
    db.exec("execute block as declare i int = 0; declare p varchar(20); begin while (i < " + std::to_string(kProducts) +
            ") do begin p = 'Q' || lpad(i, 6, '0'); "
            "insert into PRODUCT (PROD_ID, PROD_NAME) values (:p, 'N' || :p); "
            "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (:p, 'W01', 5); "
            "insert into PT_SUB (MASTERBILLID, PROD_ID, NOW_QTY, PUT_IT, STOCK_ID) values ('" + kDoc +
            "', :p, 5, 'A01', 'W01'); "
            "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, ENTERED_AT) values "
            "(GEN_ID(GEN_PT_COUNT, 1), '" + kDoc + "', :p, 'W01', 'A01', 5 + mod(:i, 3), 'T', CURRENT_TIMESTAMP); "
            "i = i + 1; end end");
    db.exec("alter table PRODUCT drop constraint PK_PRODUCT");
    db.exec("drop index IX_STORE_QTY_PROD_STOCK");
    const AdjustmentPreview preview = previewAdjustment(db.connection, kDoc);
    ASSERT_EQ(preview.movements.size(), static_cast<std::size_t>(kProducts - (kProducts + 2) / 3));
    const Movement& first = preview.movements.front(); // Q000001: counted 6 against 5
    EXPECT_EQ(first.product, "Q000001");
    EXPECT_EQ(first.name, "NQ000001");
    EXPECT_EQ(first.onHand, 5.0);
    EXPECT_EQ(first.difference, 1.0);
    EXPECT_TRUE(preview.unknownProducts.empty());
}

// On a suite database whose STORE_QTY and PRODUCT have no index, the adjustment reads the stock
// once for all its movements: a statement per movement would read the whole table each time.
// Every hundredth product keeps two quantity rows (one takes the movement), every hundredth
// has none (one is made), and every hundredth code is counted but has no product (it moves
// nothing).
// The stock moves by one statement that looks each movement up through the indexes where the
// master and the stock have them, and hashes both tables where they have none: both ways move it
// as the ledger says, with two quantity rows of a product, none, or no master row.
TEST(Adjustments, ManyMovementsMoveTheStockAsTheLedgerSaysWithIndexesOrWithout)
{
    for (bool bare : {true, false}) {
        SCOPED_TRACE(bare ? "without indexes" : "with them");
        test::ResultsDb db;
        db.document(kDoc);
        auto stock = [&] {
            std::map<std::string, double> out;
            for (auto& r : db.rows("select PROD_ID, sum(NOW_QTY) from STORE_QTY where STOCK_ID = 'W01' group by 1"))
                out[std::string(r[0].bytes())] = r[1].toDouble();
            return out;
        };
        constexpr int kProducts = 20000;
        db.exec("execute block as declare i int = 0; declare p varchar(20); begin while (i < " +
                std::to_string(kProducts) +
                ") do begin p = 'Q' || lpad(i, 6, '0'); "
                "if (mod(i, 100) <> 70) then insert into PRODUCT (PROD_ID, PROD_NAME) values (:p, 'N' || :p); "
                "if (mod(i, 100) <> 50) then insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (:p, 'W01', 5); "
                "if (mod(i, 100) = 0) then insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (:p, 'W01', 20); "
                "insert into PT_SUB (MASTERBILLID, PROD_ID, NOW_QTY, PUT_IT, STOCK_ID) values ('" + kDoc +
                "', :p, 5, 'A01', 'W01'); "
                "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, ENTERED_AT) values "
                "(GEN_ID(GEN_PT_COUNT, 1), '" + kDoc + "', :p, 'W01', 'A01', 30 + mod(:i, 3), 'T', CURRENT_TIMESTAMP); "
                "i = i + 1; end end");
        if (bare) {
            db.exec("alter table PRODUCT drop constraint PK_PRODUCT");
            db.exec("drop index IX_STORE_QTY_PROD_STOCK");
        }
        const std::map<std::string, double> before = stock();
        // What the ledger says each product of the master moves by: its counts less the book stamped
        // on the first.
        std::set<std::string> master;
        for (auto& r : db.rows("select PROD_ID from PRODUCT"))
            master.insert(std::string(r[0].bytes()));
        std::map<std::string, double> expected = before;
        for (auto& r : db.rows("select PROD_ID, sum(QTY) - min(BOOK_QTY) from PT_COUNT group by 1"))
            if (master.count(std::string(r[0].bytes())))
                expected[std::string(r[0].bytes())] += r[1].toDouble();
        constexpr int kMoved = kProducts - kProducts / 100;

        std::size_t told = 0;
        EXPECT_EQ(
            adjustStock(db.connection, kDoc, "MGR", "2026/12/22", [&](std::size_t made) { told = made; }), kMoved);
        EXPECT_EQ(told, static_cast<std::size_t>(kProducts));
        EXPECT_EQ(stock(), expected);
        EXPECT_EQ(db.number("select count(*) from STORE_QTY"), kProducts + kProducts / 100);
        // Of the two rows of a product, one took the movement and the other kept its quantity; the
        // codes without a product kept theirs.
        EXPECT_EQ(db.number("select count(*) from STORE_QTY where NOW_QTY in (5, 20)"), 2 * kProducts / 100);
        EXPECT_EQ(db.number("select MOVEMENTS from PT_APPLY"), kMoved);
    }
}

// Of several quantity rows of a product and warehouse, the first stored takes the whole movement,
// with the indexes and without: enough rows that a later one is stored on another page.
TEST(Adjustments, TheFirstStoredOfAProductsQuantityRowsTakesTheMovement)
{
    for (bool bare : {true, false}) {
        SCOPED_TRACE(bare ? "without indexes" : "with them");
        test::ResultsDb db;
        db.document(kDoc);
        db.product("P1", "1", std::nullopt);
        // Rows 0 to 299, stored in that order.
        db.exec("execute block as declare i int = 0; begin while (i < 300) do begin insert into STORE_QTY (PROD_ID, "
                "STOCK_ID, NOW_QTY) values ('P1', 'W01', :i); i = i + 1; end end");
        db.line(kDoc, "P1", 44850);
        if (bare) {
            db.exec("alter table PRODUCT drop constraint PK_PRODUCT");
            db.exec("drop index IX_STORE_QTY_PROD_STOCK");
        }
        ResultLines lines;
        PendingCounts pending;
        lines.load(db.connection, kDoc);
        pending.typed(key("P1"), std::nullopt, 45850); // the book, 0 + 1 + ... + 299, and 1000
        saveCounts(db.connection, kDoc, "U01", pending, &lines);
        EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), 1);
        EXPECT_EQ(db.number("select count(*) from STORE_QTY where NOW_QTY = 1000"), 1) << "row 0 took it";
        EXPECT_EQ(db.number("select count(*) from STORE_QTY where NOW_QTY = 0"), 0);
        EXPECT_EQ(db.number("select sum(NOW_QTY) from STORE_QTY"), 45850);
    }
}

TEST_F(Adjustment, ASecondAdjustmentAndLaterCountsAreRefused)
{
    db.product("P1", "1", 10.0);
    db.line(kDoc, "P1", 10);
    count("P1", 8);
    adjustStock(db.connection, kDoc, "MGR", "2026/12/22");
    try {
        adjustStock(db.connection, kDoc, "MGR2", "2026/12/23");
        FAIL() << "a second adjustment went through";
    } catch (const CountsRefused& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("盤點單 202612220001 已於 2026/12/22 由 MGR 調整過庫存，不能再次調整。"));
    }
    EXPECT_EQ(db.storeQty("P1"), 8.0);
    EXPECT_TRUE(adjustmentOf(db.connection, kDoc).has_value());

    lines.load(db.connection, kDoc);
    pending.typed(key("P1"), 8.0, 9.0);
    try {
        saveCounts(db.connection, kDoc, "U01", pending, &lines);
        FAIL() << "a count after the adjustment went through";
    } catch (const CountsRefused& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), adjustedMessage(QStringLiteral("202612220001")));
    }
    EXPECT_EQ(pending.size(), 1);
    EXPECT_THROW(markRecount(db.connection, kDoc, {key("P1")}, true, "U01"), CountsRefused);
    EXPECT_EQ(db.number("select PT_QTY from PT_SUB"), 8.0);
}

// A code without a PRODUCT row is reported in unknownProducts instead of being moved, and no
// quantity row is made for it.
TEST_F(Adjustment, FoundLinesOfUnknownCodesMoveNoStock)
{
    db.exec("insert into PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, PT_QTY, ER_QTY) values (?, 'NOSUCH', 'W01', 2, 2)",
            {data::Value::fromBytes(kDoc)});
    AdjustmentPreview preview = previewAdjustment(db.connection, kDoc);
    EXPECT_TRUE(preview.movements.empty());
    ASSERT_EQ(preview.unknownProducts.size(), 1u);
    // Zero movements is still a valid result and no refusal.
    EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), 0);
    EXPECT_TRUE(db.rows("select * from STORE_QTY").empty());
}

TEST_F(Adjustment, ALineWithoutWarehouseMovesTheDocumentsWarehouse)
{
    db.product("P1", "1", 4.0);
    db.exec("insert into PT_SUB (MASTERBILLID, PROD_ID, PUT_IT) values (?, 'P1', 'A01')", {data::Value::fromBytes(kDoc)});
    lines.load(db.connection, kDoc);
    pending.typed({"P1", "", "A01"}, std::nullopt, 3.0);
    saveCounts(db.connection, kDoc, "U01", pending, &lines);
    adjustStock(db.connection, kDoc, "MGR", "2026/12/22");
    // The line has no quantity on the sheet: the count is against the document's warehouse's book.
    EXPECT_EQ(db.storeQty("P1"), 3.0);
}

TEST_F(Adjustment, AClerksAccountCountsAndOnlyAManagersAdjusts)
{
    db.product("P1", "1", 4.0);
    db.line(kDoc, "P1", 4);
    {
        // Rights are granted over the fixture's first account, before the connection changes to
        // the accounts under test.
        fb::Attachment att = fb::Attachment::connect(db.params());
        schema::grantResultsRights(att, "CLERK", false);
        schema::grantResultsRights(att, "MGR", true);
        // The account name must be a plain one: a name that carries further SQL is refused before
        // anything is granted.
        EXPECT_THROW(schema::grantResultsRights(att, "MGR; DROP TABLE PT_SUB", true), std::invalid_argument);
    }
    // The embedded engine checks an account's rights as a server does.
    db.reconnectAs("CLERK");
    count("P1", 5);
    EXPECT_EQ(db.number("select PT_QTY from PT_SUB"), 5.0);
    // The refusal is the engine's own for missing rights, hence DatabaseError and not
    // CountsRefused.
    EXPECT_THROW(adjustStock(db.connection, kDoc, "CLERK", "2026/12/22"), fb::DatabaseError);
    db.reconnectAs("MGR");
    // This succeeds because the clerk's failed attempt did not leave the document marked as
    // adjusted.
    EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), 1);
    EXPECT_EQ(db.storeQty("P1"), 5.0);
}

} // namespace
