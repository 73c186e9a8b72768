// The open documents that list a product in a warehouse, on a real embedded database.
#include "documents/core/overlap.h"
#include "tests/documents/results/resultsfixture.h"

#include <gtest/gtest.h>

using namespace varnok;
using namespace varnok::documents;

namespace {

// D1 and D2 of W01 are open, D3 of W01 is adjusted, D4 of W02 is open. A line without a
// warehouse counts in its document's; D2's line of P3 names W02 itself.
class OpenDocuments : public ::testing::Test {
protected:
    test::ResultsDb db;

    void SetUp() override
    {
        db.document("D1");
        db.document("D2");
        db.document("D3");
        db.document("D4", "W02");
        line("D1", "P1", "W01");
        line("D1", "P1", "W01", "B02"); // a second location: one listing
        line("D1", "P2", nullptr);
        line("D2", "P1", nullptr);
        line("D2", "P3", "W02");
        line("D3", "P1", "W01");
        line("D4", "P2", "");
        db.exec("insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) values ('D3', "
                "'2026/12/22', 'MGR', CURRENT_TIMESTAMP, 1)");
    }
    void line(const char* document, const char* product, const char* warehouse, const char* putId = "A01")
    {
        db.exec("insert into PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID) values (?, ?, ?, ?)",
                {data::Value::fromBytes(document), data::Value::fromBytes(product),
                 warehouse ? data::Value::fromBytes(warehouse) : data::Value(), data::Value::fromBytes(putId)});
    }
};

TEST_F(OpenDocuments, ListEachProductAndWarehouseWithTheOpenDocumentsThatListIt)
{
    struct Case {
        const char* what;
        OpenScope scope;
        OpenListings expected;
    };
    const Case cases[] = {
        {"all",
         {},
         {{{"P1", "W01"}, {"D1", "D2"}}, {{"P2", "W01"}, {"D1"}}, {{"P2", "W02"}, {"D4"}}, {{"P3", "W02"}, {"D2"}}}},
        {"other than D1", {.except = "D1"}, {{{"P1", "W01"}, {"D2"}}, {{"P2", "W02"}, {"D4"}}, {{"P3", "W02"}, {"D2"}}}},
        // P2 of D4 is in another warehouse than D1's P2.
        {"D1's products on other documents", {.except = "D1", .productsOf = "D1"}, {{{"P1", "W01"}, {"D2"}}}},
        {"D2's products anywhere open",
         {.productsOf = "D2"},
         {{{"P1", "W01"}, {"D1", "D2"}}, {{"P3", "W02"}, {"D2"}}}},
        {"in W02", {.warehouse = "W02"}, {{{"P2", "W02"}, {"D4"}}, {{"P3", "W02"}, {"D2"}}}},
        {"the adjusted one's products elsewhere", {.except = "D3", .productsOf = "D3"}, {{{"P1", "W01"}, {"D1", "D2"}}}},
    };
    // A document's products on the others, looked up line by line and matched by the server.
    for (std::size_t lookUps : {kOpenLookUpsAtMost, std::size_t(0)})
        for (Case c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lookUps ? ", looked up" : ", matched"));
            c.scope.lookUpsAtMost = lookUps;
            EXPECT_EQ(openListings(db.connection, c.scope), c.expected);
        }
}

TEST_F(OpenDocuments, AreNoLongerListedOnceAdjusted)
{
    db.exec("insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) values ('D2', "
            "'2026/12/22', 'MGR', CURRENT_TIMESTAMP, 1)");
    EXPECT_EQ(openListings(db.connection, {.except = "D1", .productsOf = "D1"}), OpenListings{});
}

TEST(OpenDocumentNotes, NameTheNumbersSeparatedAsTheClerkReadsThem)
{
    EXPECT_EQ(onOpenDocumentsNote({"202403150001"}), QStringLiteral("已在盤點單 202403150001 中"));
    EXPECT_EQ(otherOpenDocumentsNote({"202403150001", "202403150002"}),
              QStringLiteral("另有未調整盤點單 202403150001、202403150002"));
}

} // namespace
