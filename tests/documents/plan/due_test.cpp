// The due list: the cycle at the day's edges, out of stock, the seeded sample, the narrowing;
// and the last counts and class settings read from a real embedded database.
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "documents/core/clock.h"
#include "documents/core/overlap.h"
#include "documents/plan/due.h"
#include "schema/schema.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"
#include "tools/hostkit/hostkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace varnok;
using namespace varnok::documents::plan;

namespace {

// The day each test in this file takes as today. Dates are counted back from it with addDays, or
// chosen to fit it, so no result here depends on the machine's clock.
const QDate kToday(2026, 12, 22);

// The defaults describe a product that only its class and last count can make due: one on hand, in
// location A01 and subclass S1. An empty last means never counted; an empty onHand means no
// quantity row, which is not the same input as 0.
StockValue product(std::string id, ValueClass c, std::optional<QDate> last, std::optional<double> onHand = 1,
                   std::string location = "A01", std::string subclass = "S1")
{
    StockValue v{std::move(id)};
    v.valueClass = c;
    v.lastCounted = last;
    v.onHand = onHand;
    v.location = std::move(location);
    v.subclass = std::move(subclass);
    return v;
}

// "product:reason" in the order listed.
std::vector<std::string> listed(const std::vector<DueProduct>& due)
{
    std::vector<std::string> out;
    for (const DueProduct& d : due)
        out.push_back(d.product.product + ":" + reasonText(d.reason));
    return out;
}

// Products that neither the cycle nor the stock rule takes: class C, counted yesterday, one on
// hand. Only the sample can list them. The codes run from P1000 in equal width, so their text
// order is their number order.
std::vector<StockValue> manyCountedLately(int n)
{
    std::vector<StockValue> values;
    for (int i = 0; i < n; ++i)
        values.push_back(product("P" + std::to_string(1000 + i), ValueClass::C, kToday.addDays(-1)));
    return values;
}

} // namespace

// The cases sit in pairs on both sides of each interval. Exactly 365 days at once a year is not
// yet due, so the comparison is strict; at 365 a year the interval is one day, and yesterday's
// count is still in time.
TEST(DueRule, ALastCountIsDueTheDayAfterItsClassesIntervalEnds)
{
    struct Case {
        int perYear;
        int daysAgo;
        bool due;
    };
    // 365 / 12 = 30.4 days, 365 / 4 = 91.25, 365 / 1 = 365: due once more days than that passed.
    const Case cases[] = {{12, 30, false}, {12, 31, true}, {4, 91, false}, {4, 92, true},
                          {1, 365, false}, {1, 366, true}, {365, 0, false}, {365, 1, false}, {365, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.perYear) + " a year, " + std::to_string(c.daysAgo) + " days ago");
        EXPECT_EQ(cycleDue(kToday.addDays(-c.daysAgo), c.perYear, kToday), c.due);
    }
    // Without a last count a product is due even at the lowest frequency, once a year.
    EXPECT_TRUE(cycleDue(std::nullopt, 1, kToday));
}

TEST(DueList, NeverCountedFirstThenOverdueOldestFirstThenOutOfStockThenTheSample)
{
    // The products are not in the order expected back: P0 stands last and comes out first, and P3
    // comes out before P1. This way the test sees the sorting and not the input order.
    const std::vector<StockValue> values{
        product("P1", ValueClass::A, kToday.addDays(-31)),      // A overdue
        product("P2", ValueClass::A, kToday.addDays(-30)),      // A in time
        product("P3", ValueClass::C, kToday.addDays(-400)),     // C overdue, older
        product("P4", ValueClass::B, std::nullopt),             // never
        product("P5", ValueClass::C, kToday.addDays(-10), 0),   // none left
        product("P6", ValueClass::C, kToday.addDays(-10), -2),  // below zero
        product("P7", ValueClass::C, kToday.addDays(-10), std::nullopt), // no row on hand: 0
        product("P0", ValueClass::B, std::nullopt, -5),         // never, and below zero: never
    };
    // The sample is switched off because it would add P2, the one product here that no other rule
    // takes, to every list below.
    DueFilters none;
    none.sample = false;
    // Each group has its own order. The never counted go by code, P0 before P4; the overdue by
    // age, P3 at 400 days before P1 at 31. P0 also has -5 on hand but is listed once, under the
    // first reason that fits.
    EXPECT_EQ(listed(dueList(values, {}, none, kToday)),
              (std::vector<std::string>{"P0:從未盤點", "P4:從未盤點", "P3:逾期未盤", "P1:逾期未盤", "P5:庫存為零或負數",
                                        "P6:庫存為零或負數", "P7:庫存為零或負數"}));
    DueFilters cycleOnly = none;
    cycleOnly.noStock = false;
    EXPECT_EQ(listed(dueList(values, {}, cycleOnly, kToday)),
              (std::vector<std::string>{"P0:從未盤點", "P4:從未盤點", "P3:逾期未盤", "P1:逾期未盤"}));
    // With the cycle rule off, P0 changes its reason: never counted no longer claims it, so its -5
    // on hand does. P4, never counted but with one on hand, drops out.
    DueFilters stockOnly = none;
    stockOnly.cycle = false;
    EXPECT_EQ(listed(dueList(values, {}, stockOnly, kToday)),
              (std::vector<std::string>{"P0:庫存為零或負數", "P5:庫存為零或負數", "P6:庫存為零或負數",
                                        "P7:庫存為零或負數"}));
    // A counted once a year: P1 is no longer due; C's P3 still is.
    EXPECT_EQ(listed(dueList(values, {1, 4, 1}, cycleOnly, kToday)),
              (std::vector<std::string>{"P0:從未盤點", "P4:從未盤點", "P3:逾期未盤"}));
    // The sample comes from what is left: P2 alone.
    DueFilters all;
    // The sample may ask for more than there is. Seven of the eight products are taken by the
    // other rules, so a size of 5 yields P2 alone, at the end of the list.
    all.sampleSize = 5;
    EXPECT_EQ(listed(dueList(values, {}, all, kToday)).back(), "P2:隨機抽樣");
}

TEST(DueList, TheSameSeedDrawsTheSameProductsWhateverTheOrderAndANewSeedOthers)
{
    // Since no other rule takes these 200 products, the length of the list is the size of the
    // sample, and the filters can stay at their defaults.
    std::vector<StockValue> values = manyCountedLately(200);
    DueFilters f;
    f.sampleSize = 10;
    f.seed = 20261222;
    const std::vector<std::string> first = listed(dueList(values, {}, f, kToday));
    ASSERT_EQ(first.size(), 10u);
    // The same products in reverse must give the same draw, so the draw cannot depend on the order
    // in which the caller hands them over.
    std::reverse(values.begin(), values.end());
    EXPECT_EQ(listed(dueList(values, {}, f, kToday)), first);
    f.seed = 20261223;
    const std::vector<std::string> other = listed(dueList(values, {}, f, kToday));
    ASSERT_EQ(other.size(), 10u);
    // The two draws may share products; only the lists as a whole must differ.
    EXPECT_NE(other, first);
    // The draw is our own generator's: these products on every build.
    f.seed = 1;
    f.sampleSize = 3;
    EXPECT_EQ(listed(dueList(values, {}, f, kToday)),
              (std::vector<std::string>{"P1113:隨機抽樣", "P1149:隨機抽樣", "P1194:隨機抽樣"}));
    // No more than there are, each once.
    f.sampleSize = 500;
    const std::vector<std::string> everyone = listed(dueList(values, {}, f, kToday));
    // The set folds repeats, so a size of 200 means that each of the 200 products was reached by a
    // sample size of 500.
    EXPECT_EQ(std::set<std::string>(everyone.begin(), everyone.end()).size(), 200u);
}

// Five calls in a row check the step from one state to the next as well as the mixing. A change to
// the generator would make a stored seed draw other products than it did before.
TEST(DueList, TheGeneratorIsSplitmix64AsPublished)
{
    SplitMix64 g(1234567);
    std::vector<std::uint64_t> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(g.next());
    EXPECT_EQ(got, (std::vector<std::uint64_t>{6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                               4593380528125082431ULL, 16408922859458223821ULL}));
    // Seed 0 is a case of its own: the state is advanced before it is mixed, so the first value is
    // not 0.
    EXPECT_EQ(SplitMix64(0).next(), 0xe220a8397b1dcdafULL);
}

TEST(DueList, SubclassesAndLocationsNarrowEveryPart)
{
    // P4 was counted today and has 5 on hand, so only the sample can list it. P3 is never counted
    // and has none left, and keeps the first of these reasons.
    const std::vector<StockValue> values{
        product("P1", ValueClass::A, std::nullopt, 1, "A01", "S1"),
        product("P2", ValueClass::A, std::nullopt, 1, "B02", "S1"),
        product("P3", ValueClass::A, std::nullopt, 0, "A01", "S2"),
        product("P4", ValueClass::A, kToday, 5, "A01", "S1"),
    };
    DueFilters f;
    // P2 is never counted and would be due, but it lies in B02. The location is applied before any
    // rule, the sample included.
    f.locations = {"A01"};
    EXPECT_EQ(listed(dueList(values, {}, f, kToday)),
              (std::vector<std::string>{"P1:從未盤點", "P3:從未盤點", "P4:隨機抽樣"}));
    // Both filters must hold at once: P3 is in A01 but in subclass S2 and goes. P4 passes both and
    // goes only because the sample is now off.
    f.subclasses = {"S1"};
    f.sample = false;
    EXPECT_EQ(listed(dueList(values, {}, f, kToday)), (std::vector<std::string>{"P1:從未盤點"}));
}

TEST(DuePlan, LeavesOutWhatOpenDocumentsListAndNamesThoseThatWouldBeDue)
{
    std::vector<StockValue> values = manyCountedLately(40);
    values.push_back(product("P1", ValueClass::A, std::nullopt));
    values.push_back(product("P2", ValueClass::A, std::nullopt));          // never counted, on D9
    values.push_back(product("P3", ValueClass::C, kToday.addDays(-1), 0)); // out of stock, on D8 and D9
    values.push_back(product("P4", ValueClass::A, std::nullopt, 1, "B02")); // narrowed away, on D9
    // Product to the open documents that list it. P1005 and P1020 are ordinary sample candidates,
    // so they test that being on a document alone does not get a product named.
    const std::map<std::string, std::vector<std::string>> open{
        {"P2", {"D9"}}, {"P3", {"D8", "D9"}}, {"P4", {"D9"}}, {"P1005", {"D9"}}, {"P1020", {"D9"}}};
    DueFilters f;
    // As many as the candidates before the open documents are considered, so all that remain are
    // drawn.
    f.sampleSize = 40;
    f.seed = 5;
    f.locations = {"A01"};
    const DuePlan plan = duePlan(values, {}, f, kToday, open);

    // The sample draws from the rest without the listed ones: as if they were not there.
    std::vector<StockValue> free;
    // The expected plan is built independently: the listed products are removed first, then the
    // plain due list is made with the same filters and seed.
    for (const StockValue& v : values)
        if (!open.count(v.product))
            free.push_back(v);
    EXPECT_EQ(listed(plan.due), listed(dueList(free, {}, f, kToday)));
    EXPECT_EQ(listed(plan.due).front(), "P1:從未盤點");
    // P1, then the 40 candidates less P1005 and P1020. P2 and P3 are on open documents, and P4 is
    // in another location.
    EXPECT_EQ(plan.due.size(), 1u + 38u);

    // The sampled ones on D9 are not due by their own rule, and P4 is not in the locations asked.
    std::vector<std::string> onOpen;
    for (const OnOpenDocuments& o : plan.onOpen)
        onOpen.push_back(o.product.product.product + ":" + reasonText(o.product.reason) + " " +
                         documents::onOpenDocumentsNote(o.documents).toStdString());
    EXPECT_EQ(onOpen, (std::vector<std::string>{"P2:從未盤點 已在盤點單 D9 中", "P3:庫存為零或負數 已在盤點單 D8、D9 中"}));
}

TEST(ClassSettings, DefaultsUntilSetThenKeptPerWarehouseAndBadOnesRefused)
{
    test::TempDir dir{"varnok-plan"};
    const std::string database = test::freshDatabase("plan-settings");
    // Cleared so that the connection is found through the file written below, in the host folder
    // set here. The override outlasts this block, so the test takes it back at its end.
    unsetenv("VARNOK_CONNECTIONS");
    settings::overrideHostFolderForTesting(dir.withSeparator());
    hostkit::writeConnections((dir / "dbxconnections.ini").string(), database);
    {
        data::Connection c;
        c.open(settings::namedConnection("Tolmar"));
        ClassSettings s = classSettings(c, "W01");
        EXPECT_EQ((std::vector<int>{s.counts.a, s.counts.b, s.counts.c}), (std::vector<int>{12, 4, 1}));
        EXPECT_EQ((std::vector<double>{s.bounds.a, s.bounds.b}), (std::vector<double>{80, 15}));
        // Saved twice with only the second bound changed, 20 to 25: the first save has no stored
        // settings to meet, the second must replace those of the first.
        saveClassSettings(c, "W01", {{70, 20}, {24, 6, 2}});
        saveClassSettings(c, "W01", {{70, 25}, {24, 6, 2}});
        s = classSettings(c, "W01");
        EXPECT_EQ((std::vector<int>{s.counts.a, s.counts.b, s.counts.c}), (std::vector<int>{24, 6, 2}));
        EXPECT_EQ((std::vector<double>{s.bounds.a, s.bounds.b}), (std::vector<double>{70, 25}));
        // W02 has nothing stored and still gets the default, so W01's settings do not leak into
        // it.
        EXPECT_EQ(classSettings(c, "W02").counts.a, 12);
        try {
            // A is valid and B is 0, which would leave no interval to divide the year into. The
            // message names the class, the value and the range.
            saveClassSettings(c, "W01", {{80, 15}, {12, 0, 1}});
            FAIL();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "B 類每年盤點次數 0 須在 1 到 365 之間..!");
        }
        // The refused save changed nothing: B is still 6, from the save before.
        EXPECT_EQ(classSettings(c, "W01").counts.b, 6);
    }
    settings::overrideHostFolderForTesting({});
}

TEST(LastCounted, TheAdjustmentDayOfTheLatestAdjustedDocumentThatCountedItInThisWarehouse)
{
    test::TempDir dir{"varnok-plan"};
    const std::string database = test::freshDatabase("plan-last");
    unsetenv("VARNOK_CONNECTIONS");
    settings::overrideHostFolderForTesting(dir.withSeparator());
    hostkit::writeConnections((dir / "dbxconnections.ini").string(), database);
    {
        fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
        // No quantity rows are stored for these products, and the list read below still has all
        // four.
        for (const char* p : {"P1", "P2", "P3", "P4"})
            db.executeImmediate(std::string("INSERT INTO PRODUCT (PROD_ID, FLAG, STOCK_QTY, AVG_COST) VALUES ('") + p +
                                "', '\xb0\xd3\xab\x7e', 'Y', 1)");
        // Document, warehouse, adjusted on; its lines: product, line warehouse, counted.
        db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D1', 'W01')");
        db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D2', 'W01')");
        db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D3', 'W01')");
        db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D4', 'W02')");
        // An empty line warehouse stands for the document's own, and a NULL quantity for a line
        // not counted. P1 and P2 are each on D1 and D2, so the later adjustment wins only where D2
        // really counted the product.
        for (const char* line : {"'D1', 'P1', 'W01', 1", "'D2', 'P1', '', 2", "'D1', 'P2', 'W01', 3",
                                 "'D2', 'P2', 'W01', NULL", "'D3', 'P3', 'W01', 4", "'D4', 'P4', 'W02', 5"})
            db.executeImmediate(std::string("INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, PT_QTY) VALUES (") +
                                line + ")");
        // D3 is counted and not adjusted; D4 counted P4 in another warehouse.
        for (const char* apply : {"'D1', '2026/03/01'", "'D2', '2026/11/30'", "'D4', '2026/12/01'"})
            db.executeImmediate(std::string("INSERT INTO PT_APPLY (MASTERBILLID, APPLY_DATE, APPLIED_AT, MOVEMENTS) "
                                            "VALUES (") + apply + ", CURRENT_TIMESTAMP, 1)");
        db.detach();
    }
    {
        data::Connection c;
        c.open(settings::namedConnection("Tolmar"));
        std::vector<std::string> got;
        for (const StockValue& v : stockValues(c, "W01", {}))
            got.push_back(v.product + " " + (v.lastCounted ? v.lastCounted->toString("yyyy/MM/dd").toStdString() : "never"));
        // Sorted because the order of the rows is not what is tested here.
        std::sort(got.begin(), got.end());
        // P1: D2's line of the document's own warehouse; P2: D2 did not count it; P3: D3 not
        // adjusted; P4: counted in W02 only.
        EXPECT_EQ(got, (std::vector<std::string>{"P1 2026/11/30", "P2 2026/03/01", "P3 never", "P4 never"}));
    }
    settings::overrideHostFolderForTesting({});
}

// The demo's main warehouse after a year of counts before its day: each class has products
// counted lately, overdue and never counted; stock at zero and below is there; every past
// document was adjusted on its own day and is numbered by it.
TEST(DemoCounts, AYearOfPastCountsShowsEveryKindOfDueProduct)
{
    test::TempDir dir{"varnok-plan"};
    const std::string database = test::freshDatabase("plan-demo");
    unsetenv("VARNOK_CONNECTIONS");
    settings::overrideHostFolderForTesting(dir.withSeparator());
    hostkit::writeConnections((dir / "dbxconnections.ini").string(), database);
    {
        fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
        // The demo data is laid out around the day it is given, so the same kToday must be used
        // for the ages checked below.
        schema::loadDemoData(db, kToday);
        // The sum adds 1 for a document that meets all three conditions, so it equals the count
        // only if every adjusted document does. A bill date of 2026/03/01 asks for a number
        // starting with 20260301.
        const std::vector<std::vector<data::Value>> past =
            test::rows(db, "select count(*), sum(iif(P.APPLY_DATE = M.BILL_DATE and M.MASTERBILLID starting with "
                           "replace(M.BILL_DATE, '/', '') and M.STOCK_ID = 'W01', 1, 0)) from PT_MASTER M "
                           "join PT_APPLY P on P.MASTERBILLID = M.MASTERBILLID");
        EXPECT_GT(past.at(0).at(0).toInt(), 10);
        EXPECT_EQ(past.at(0).at(1).toInt(), past.at(0).at(0).toInt());
        db.detach();
    }
    data::Connection c;
    c.open(settings::namedConnection("Tolmar"));
    const std::vector<StockValue> values = stockValues(c, "W01", {});
    const CountsPerYear counts;
    std::map<std::string, int> kinds; // "A lately", "A overdue", "A never"...
    int belowZero = 0, zero = 0;
    for (const StockValue& v : values) {
        // Never is asked first because cycleDue also says true for a product without a last count,
        // which would then pass for overdue.
        const std::string kind = !v.lastCounted ? "never"
                                 : cycleDue(v.lastCounted, counts.of(v.valueClass), kToday) ? "overdue"
                                                                                             : "lately";
        ++kinds[std::string(letterOf(v.valueClass)) + " " + kind];
        if (v.lastCounted) {
            EXPECT_LE(*v.lastCounted, kToday.addDays(-5)) << v.product;
            EXPECT_GE(*v.lastCounted, kToday.addDays(-400)) << v.product;
        }
        // A product without a quantity row is counted neither here nor as zero, though the due
        // list treats it as 0.
        belowZero += v.onHand && *v.onHand < 0;
        zero += v.onHand && *v.onHand == 0;
    }
    for (const char* k : {"A lately", "A overdue", "A never", "B lately", "B overdue", "B never", "C lately",
                          "C overdue", "C never"})
        EXPECT_GT(kinds[k], 0) << k;
    EXPECT_GT(belowZero, 0);
    EXPECT_GT(zero, 0);

    DueFilters filters;
    // A fixed seed keeps the sample the same on every run.
    filters.seed = 7;
    std::set<DueReason> reasons;
    for (const DueProduct& d : dueList(values, counts, filters, kToday))
        reasons.insert(d.reason);
    EXPECT_EQ(reasons, (std::set<DueReason>{DueReason::Never, DueReason::Overdue, DueReason::NoStock, DueReason::Sample}));

    c.close();
    settings::overrideHostFolderForTesting({});
}
