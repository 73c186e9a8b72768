// Line generation on a bare connection: which products each way lists.
#include "tests/documents/count/documentsfixture.h"
#include "tests/documents/count/productmaster.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace varnok;

// Runs generateLines against an embedded database and reads the product numbers back from
// CDS_PTSUB. The calls keep one order: open the documents, append a master, set its warehouse,
// load its lines, set the condition, then generate. The second test uses a large product table to
// check when the progress callbacks come.
TEST(Generation, EachWayListsTheStockedProductsItsConditionCovers)
{
    // Ways 0, 1 and 2 each read their own master field, and an empty condition lists the same
    // products as no way at all. The classes of way 2 widen: 日 gives P1, 週 adds both P2 lines, 月
    // adds P3 and 年 adds P4 and P5.
    struct Case {
        int way; // the chosen item of the way of filling; -1 none
        const char* field;
        const char* value;
        const char* expected;
    } cases[] = {
        {3, nullptr, nullptr, "P1,P2,P2,P3,P4,P5"}, {-1, nullptr, nullptr, "P1,P2,P2,P3,P4,P5"},
        {0, "PD_ITEMID", "A01", "P1,P3"},            {0, "PD_ITEMID", "", "P1,P2,P2,P3,P4,P5"},
        {1, "PUT_IT", "L1", "P1,P4"},                 {1, "PUT_IT", "", "P1,P2,P2,P3,P4,P5"},
        {2, "PT_CLASS", "日", "P1"},                  {2, "PT_CLASS", "週", "P1,P2,P2"},
        {2, "PT_CLASS", "月", "P1,P2,P2,P3"},         {2, "PT_CLASS", "年", "P1,P2,P2,P3,P4,P5"},
        {2, "PT_CLASS", "", "P1,P2,P2,P3,P4,P5"},
    };
    for (const Case& c : cases) {
        // A new database for each row keeps lines generated for one way out of the next.
        test::Documents d("generate");
        test::seedProductMaster(d);
        d.docs.open();
        d.docs.CDS_PTMaster.append();
        d.docs.CDS_PTMaster.fieldByName("STOCK_ID").setAsString("W01");
        d.docs.loadLines();
        if (c.field)
            d.docs.CDS_PTMaster.fieldByName(c.field).setAsString(QString::fromUtf8(c.value));
        EXPECT_EQ(d.docs.generateLines(c.way), documents::Generation::Made) << c.way;
        QStringList ids;
        for (int r = 0; r < d.docs.CDS_PTSUB.recordCount(); ++r)
            ids << data::fromBig5(d.docs.CDS_PTSUB.cell(r, d.docs.CDS_PTSUB.fieldByName("PROD_ID").index()).bytes());
        // Sorting leaves the order of generation out of the check but keeps repeats, so P2 must
        // still appear twice where it is expected twice.
        ids.sort();
        EXPECT_EQ(ids.join(","), c.expected) << c.way << " " << (c.value ? c.value : "");
    }
}

// Fetching and taking must be two separate phases, with no fetching call once the first line has
// been taken.
TEST(Generation, AMasterOfThousandsIsToldWhileItIsFetchedBeforeAnyLineIsTaken)
{
    test::Documents d("generate-fetch");
    const int products = 2500;
    d.exec("execute block (FLAG varchar(10) = ?, N integer = ?) as declare i integer = 0; begin "
           "while (i < N) do begin insert into PRODUCT (PROD_ID, FLAG, STOCK_QTY) values ('Q' || :i, :FLAG, 'Y'); "
           "i = i + 1; end end",
           {test::productText("商品"), data::Value::fromInt(products)});
    d.docs.open();
    d.docs.CDS_PTMaster.append();
    d.docs.CDS_PTMaster.fieldByName("STOCK_ID").setAsString("W01");
    d.docs.loadLines();
    int fetching = 0, fetchingAfterATake = 0, taken = 0;
    documents::CountDocuments::Progress progress;
    // The counter is chosen by whether a line has been taken yet, so a fetch that overlapped the
    // taking would show up in fetchingAfterATake.
    progress.fetching = [&] { ++(taken ? fetchingAfterATake : fetching); };
    progress.taken = [&](int, bool) { ++taken; };
    ASSERT_EQ(d.docs.generateLines(-1, progress), documents::Generation::Made);
    EXPECT_EQ(d.docs.CDS_PTSUB.recordCount(), products);
    // Once per kFetchProgressRows rows fetched.
    EXPECT_EQ(fetching, products / int(data::ClientDataSet::kFetchProgressRows));
    EXPECT_EQ(fetchingAfterATake, 0);
    EXPECT_GT(taken, 0);
    // A later fetch of the same dataset tells no one.
    d.docs.CDS_Query.close();
    // Closing and reopening forces a new fetch. The count stays as it was only if generateLines
    // has removed its callback from the dataset, which matters because the callback belongs to
    // that one call.
    d.docs.CDS_Query.open();
    EXPECT_EQ(fetching, products / int(data::ClientDataSet::kFetchProgressRows));
}
