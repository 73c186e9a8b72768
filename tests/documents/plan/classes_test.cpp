// Value classes: the pure ranking, and the stock values read from a real embedded database.
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "documents/plan/classes.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"
#include "tools/hostkit/hostkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace varnok;
using documents::plan::ClassBounds;
using documents::plan::StockValue;

namespace {

// "product:class" in the order ranked.
std::vector<std::string> ranked(std::vector<StockValue> values, const ClassBounds& bounds = {})
{
    // classify sorts the list in place and sets each class. The list was taken by value, so the
    // caller's table is left as it was.
    documents::plan::classify(values, bounds);
    std::vector<std::string> out;
    for (const StockValue& v : values)
        out.push_back(v.product + ":" + documents::plan::letterOf(v.valueClass));
    return out;
}

} // namespace

// Checks the order and the class of each product. The order is by falling value, with equal values
// by product number, so the input rows are deliberately out of order.
TEST(ValueClasses, PartTheValueAtTheBoundsTiesZeroAndEmpty)
{
    struct Case {
        const char* what;
        std::vector<StockValue> values;
        // Empty bounds behave as 80 and 15: A up to 80 % of the value, B up to 95 %, C the rest.
        ClassBounds bounds;
        std::vector<std::string> expected;
    };
    // A product's class depends on the share reached before it. With 70, 20, 6 and 4, P2 starts at
    // 70 % and is A, P3 starts at 90 % and is B, and P4 starts at 96 % and is C. Equal values
    // follow the first of their run: P6 starts at 95 % but stays in B with P3, which started at 80
    // %. A value of zero is C whatever the share, which also settles a total of zero.
    const Case cases[] = {
        {"80/15/5 exactly", {{"P3", 5}, {"P1", 80}, {"P2", 15}}, {}, {"P1:A", "P2:B", "P3:C"}},
        // P1 alone is 70 %: P2 crosses 80 % and stays in A, as does nothing after it.
        {"the product crossing a bound stays in the higher class",
         {{"P1", 70}, {"P2", 20}, {"P3", 6}, {"P4", 4}}, {}, {"P1:A", "P2:A", "P3:B", "P4:C"}},
        // 50 + 30 reaches 80 %: the next run of equal values starts in B and stays there whole.
        {"equal values share the class of the first of them",
         {{"P1", 50}, {"P2", 30}, {"P4", 5}, {"P3", 5}, {"P5", 5}, {"P6", 5}}, {},
         {"P1:A", "P2:A", "P3:B", "P4:B", "P5:B", "P6:B"}},
        {"equal values in A drag none of the next into it", {{"Q2", 45}, {"Q1", 45}, {"Q3", 10}}, {},
         {"Q1:A", "Q2:A", "Q3:B"}},
        {"no value is C, even in A's share", {{"P1", 0}, {"P2", 100}, {"P3", 0}}, {}, {"P2:A", "P1:C", "P3:C"}},
        {"a warehouse of no value is all C", {{"P2", 0}, {"P1", 0}}, {}, {"P1:C", "P2:C"}},
        {"nothing to class", {}, {}, {}},
        {"bounds set: 50 and 30", {{"P1", 50}, {"P2", 30}, {"P3", 20}}, {50, 30}, {"P1:A", "P2:B", "P3:C"}},
        {"no B at all", {{"P1", 60}, {"P2", 30}, {"P3", 10}}, {90, 0}, {"P1:A", "P2:A", "P3:C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ranked(c.values, c.bounds), c.expected);
    }
}

TEST(ValueClasses, BoundsThatDoNotPartTheValueAreRefused)
{
    // A must be above 0, B must not be negative, and the two together must not pass 100: 90 and 15
    // make 105. B may be 0, as the "no B at all" case above shows.
    for (const ClassBounds& b : {ClassBounds{0, 15}, ClassBounds{90, 15}, ClassBounds{80, -1}, ClassBounds{-5, 50}}) {
        SCOPED_TRACE(std::to_string(b.a) + " " + std::to_string(b.b));
        std::vector<StockValue> values{{"P1", 1}};
        EXPECT_THROW(documents::plan::classify(values, b), std::invalid_argument);
    }
    // EXPECT_THROW does not give access to the message, so it is caught by hand here. FAIL is
    // reached only if nothing was thrown.
    try {
        documents::plan::checkBounds({90, 15});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A 類 90% 加 B 類 15% 須在 0 到 100% 之間..!");
    }
}

// Fills PRODUCT and STORE_QTY through a direct attachment, then reads the values back for one
// warehouse through the application's own named connection. Each row stands for one rule on cost,
// quantity or which products belong in the list.
TEST(ValueClasses, StockValuesSumTheRowsOnHandTakeTheirSizeAndTheCostThereIs)
{
    test::TempDir dir{"varnok-plan"};
    const std::string database = test::freshDatabase("plan-classes");
    // Cleared so that a setting left in the environment can't replace the connections file written
    // into the temporary folder below.
    unsetenv("VARNOK_CONNECTIONS");
    settings::overrideHostFolderForTesting(dir.withSeparator());
    hostkit::writeConnections((dir / "dbxconnections.ini").string(), database);
    {
        fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
        // The bytes are written as escapes because FLAG must hold Big5, while the Chinese text in
        // this source is UTF-8.
        const std::string goods = "'\xb0\xd3\xab\x7e'"; // 商品 in Big5
        for (const char* row : {
                 // product, AVG_COST, STD_COST, FLAG, STOCK_QTY
                 "'P1', 10, 99, G, 'Y'",   // two rows on hand, 3 + 2, at the average cost: 50
                 "'P2', 0, 4, G, 'Y'",     // an average of 0: the standard cost, |-10| x 4 = 40
                 "'P3', NULL, NULL, G, 'Y'", // no cost at all: 0
                 "'P4', 1, 1, G, 'N'",     // no stock kept: not lined up
                 "'P5', 2, 2, G, 'Y'",     // on hand in another warehouse only: 0 here
                 "'P6', 1, 1, 'X', 'Y'",   // not goods
             }) {
            std::string values = row;
            // G in a row stands for the quoted goods flag, and the replacement puts back the
            // commas it takes out. The row of P6 has no G and keeps its 'X'.
            if (const auto g = values.find(", G,"); g != std::string::npos)
                values.replace(g, 4, ", " + goods + ",");
            db.executeImmediate("INSERT INTO PRODUCT (PROD_ID, AVG_COST, STD_COST, FLAG, STOCK_QTY) VALUES (" +
                                       values + ")");
        }
        // P1 has two rows to be summed, P2 a negative quantity that counts by its size, and P5
        // stock only in W02. P4 and P6 have stock here too, so their absence from the result comes
        // from their product rows.
        for (const char* row : {"'P1', 'W01', 3", "'P1', 'W01', 2", "'P2', 'W01', -10", "'P3', 'W01', 5",
                                "'P4', 'W01', 9", "'P5', 'W02', 7", "'P6', 'W01', 8"})
            db.executeImmediate(std::string("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (") + row + ")");
        db.detach();
    }
    {
        data::Connection connection;
        connection.open(settings::namedConnection("Tolmar"));
        // The total is 90. P1 with 50 starts at 0 % and P2 with 40 at about 56 %, both below 80 %,
        // so both are A. P3 and P5 are worth 0 and therefore C, but they are still listed.
        const std::vector<StockValue> values = documents::plan::stockValues(connection, "W01", {});
        std::vector<std::pair<std::string, double>> got;
        for (const StockValue& v : values)
            got.emplace_back(v.product + ":" + documents::plan::letterOf(v.valueClass), v.value);
        EXPECT_EQ(got, (std::vector<std::pair<std::string, double>>{
                           {"P1:A", 50}, {"P2:A", 40}, {"P3:C", 0}, {"P5:C", 0}}));
    }
    // The override is process-wide and points into a folder that goes away with this test, so it
    // is taken back here.
    settings::overrideHostFolderForTesting({});
}
