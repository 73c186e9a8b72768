// Line generation on a bare connection: which products each way lists.
#include "tests/documents/count/documentsfixture.h"
#include "tests/documents/count/productmaster.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace varnok;

// P6 has another FLAG and P7 has STOCK_QTY N, so neither is in a list. P2 appears twice because it
// has two quantity rows in W01. An empty condition covers every product, also P5, which has no
// subclass, place or cycle. Way 2 is cumulative: 週 takes 日 and 週, which gives P1,P2,P2, and 月 adds
// P3.
TEST(Generation, EachWayListsTheStockedProductsItsConditionCovers)
{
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
        // Each case has a database of its own, so lines made by one way cannot show up in the
        // next.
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
        // Sorted because the test is about which products are listed, not in which order.
        ids.sort();
        EXPECT_EQ(ids.join(","), c.expected) << c.way << " " << (c.value ? c.value : "");
    }
}
