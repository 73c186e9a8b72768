#include "tests/documents/count/productmaster.h"
#include "tests/forms/count/countfixture.h"

#include "platform/dbgrid.h"
#include "platform/gauge.h"

#include <QGuiApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace varnok;
using test::big5;

namespace {

// The products of the lines in grid order.
QStringList products(forms::TFormVarnok& f)
{
    QStringList ids;
    for (int r = 0; r < f.CDS_PTSUB.recordCount(); ++r)
        ids << data::fromBig5(f.CDS_PTSUB.cell(r, f.CDS_PTSUB.fieldByName("PROD_ID").index()).bytes());
    return ids;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

struct Window {
    test::ScriptedMessages boxes;
    test::CountHost host{test::freshDatabase("generate")};
    std::unique_ptr<forms::TFormVarnok> f;
    Window()
    {
        test::seedProductMaster(host);
        f = host.open();
        test::key(f.get(), Qt::Key_F5);
    }
    void set(const char* name, const char* value)
    {
        f->CDS_PTMaster.fieldByName(name).setAsString(QString::fromUtf8(value));
    }
    void generate() { QTest::mouseClick(f->bsSkinButton1, Qt::LeftButton); }
};

} // namespace

TEST(Generation, LinesCarryTheProductsDataInReverseOrder)
{
    Window w;
    w.set("PT_KIND", "3");
    w.set("PUT_IT", "DOC-PLACE");
    w.generate();
    forms::TFormVarnok& f = *w.f;
    ASSERT_EQ(f.CDS_PTSUB.recordCount(), 6);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.bsSkinGauge1->maxValue(), 6);
    EXPECT_EQ(f.bsSkinGauge1->progress(), 6);
    // The last line inserted is still being inserted, and stands first.
    EXPECT_EQ(f.CDS_PTSUB.state(), data::DataSetState::Insert);
    EXPECT_EQ(f.CDS_PTSUB.recNo(), 0);
    // The grid, told of the lines once per frame, shows them all with the new one current.
    platform::DataSetModel* shown = f.bsSkinDBGrid1->dataSetModel();
    ASSERT_EQ(shown->rowCount(), 6);
    EXPECT_EQ(f.bsSkinDBGrid1->currentIndex().row(), 0);
    const auto& columns = shown->columns();
    const int product = int(std::find_if(columns.begin(), columns.end(), [](const auto& c) { return c.field == "PROD_ID"; })
                            - columns.begin());
    ASSERT_LT(product, int(columns.size()));
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(shown->index(r, product).data().toString(), data::fromBig5(f.CDS_PTSUB.cell(r, 1).bytes())) << r;
    // Each row of the query became a line at the top, so the grid shows the rows in reverse.
    QStringList queried;
    for (int r = 0; r < f.CDS_Query.recordCount(); ++r)
        queried << data::fromBig5(f.CDS_Query.cell(r, f.CDS_Query.fieldByName("PROD_ID").index()).bytes());
    ASSERT_NE(queried, QStringList(queried.rbegin(), queried.rend())) << "an order that reads the same both ways";
    EXPECT_EQ(products(f), QStringList(queried.rbegin(), queried.rend()));

    auto line = [&](const char* product) {
        for (int r = 0; r < f.CDS_PTSUB.recordCount(); ++r)
            if (data::fromBig5(f.CDS_PTSUB.cell(r, 1).bytes()) == product)
                return r;
        return -1;
    };
    auto cell = [&](int r, const char* name) { return f.CDS_PTSUB.cell(r, f.CDS_PTSUB.fieldByName(name).index()); };
    int p3 = line("P3"), p5 = line("P5"), p1 = line("P1");
    // Without a quantity row in the warehouse: no quantity, no warehouse.
    EXPECT_TRUE(cell(p3, "NOW_QTY").isNull());
    EXPECT_TRUE(cell(p3, "STOCK_ID").isNull());
    EXPECT_EQ(cell(p1, "NOW_QTY").toDouble(), 10);
    EXPECT_EQ(cell(p1, "STOCK_ID").bytes(), "W01");
    // The product's own location replaces the document's, an empty one too.
    EXPECT_EQ(cell(p1, "PUT_IT").bytes(), "L1-01");
    EXPECT_TRUE(cell(p5, "PUT_IT").isNull());
    EXPECT_EQ(cell(p1, "MASTERBILLID").bytes(), "202612220001");
    EXPECT_EQ(cell(p1, "KEYINTIME").bytes(), "20261222-10000005");
    EXPECT_EQ(cell(p1, "AVG_COST").toDouble(), 2.5);
    EXPECT_TRUE(cell(p1, "PT_QTY").isNull());

    // Posting stores them all under the document's number.
    test::key(w.f.get(), Qt::Key_F8);
    EXPECT_TRUE(w.boxes.take().empty());
    EXPECT_EQ(w.host.scalar("select count(*) as V from PT_SUB where MASTERBILLID = '202612220001'"), "6");
}

TEST(Generation, WarningsLeaveTheLinesAsTheyWere)
{
    Window w;
    w.set("STOCK_ID", "");
    w.generate();
    EXPECT_EQ(w.boxes.take(), std::vector<QString>{"分倉代號不可空白..!"});
    EXPECT_EQ(w.boxes.shown().size(), 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    w.set("STOCK_ID", "W01");
    w.f->CDS_PTSUB.append();
    w.f->CDS_PTSUB.fieldByName("PROD_ID").setAsString("TYPED");
    w.set("PT_KIND", "0");
    w.set("PD_ITEMID", "NONE");
    w.generate();
    EXPECT_EQ(w.boxes.take(), std::vector<QString>{"條件內查無資料..!"});
    EXPECT_EQ(products(*w.f), QStringList{"TYPED"});
}

TEST(Generation, ASecondRunReplacesTheFirstBesideTheStoredLines)
{
    Window w;
    w.set("PT_KIND", "2");
    w.set("PT_CLASS", "週");
    w.generate();
    test::key(w.f.get(), Qt::Key_F8);
    test::key(w.f.get(), Qt::Key_F7);
    w.set("PT_CLASS", "日");
    w.generate();
    w.generate();
    // The three stored lines stay; P1 stands among them once more.
    EXPECT_EQ(sorted(products(*w.f)).join(","), "P1,P1,P2,P2");
}

// The number a new document is offered is only a candidate: what another workstation stores
// under it meanwhile stays that workstation's, and the new document goes to the next number.
TEST(Generation, ANewDocumentTakesNoLinesAnotherWorkstationStoresUnderItsNumberMeanwhile)
{
    Window w;
    w.set("PT_KIND", "3");
    ASSERT_EQ(w.f->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220001");
    w.host.exec(QStringLiteral("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612220001', '2026/12/22')"));
    w.host.exec(QStringLiteral("insert into PT_SUB (MASTERBILLID, PROD_ID) values ('202612220001', 'OTHER')"));
    w.generate();
    EXPECT_FALSE(products(*w.f).contains("OTHER")) << products(*w.f).join(",").toStdString();
    EXPECT_EQ(w.f->CDS_PTSUB.recordCount(), 6);
    test::key(w.f.get(), Qt::Key_F8);
    EXPECT_TRUE(w.boxes.take().empty());
    EXPECT_EQ(w.f->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220002");
    EXPECT_EQ(w.host.scalar("select PROD_ID as V from PT_SUB where MASTERBILLID = '202612220001'"), "OTHER");
    EXPECT_EQ(w.host.scalar("select count(*) as V from PT_SUB where MASTERBILLID = '202612220002'"), "6");
}

TEST(Generation, AnErrorOnTheWayIsShownNotSwallowed)
{
    Window w;
    w.set("PT_KIND", "3");
    w.f->SQLConnection1.close();
    w.generate();
    std::vector<QString> shown = w.boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Generation, AnErrorAmongTheLinesKeepsTheLinesMadeAndTheGaugeWhereItStood)
{
    Window w;
    w.set("PT_KIND", "3");
    forms::TFormVarnok& f = *w.f;
    // The third line cannot be made.
    auto stamp = f.CDS_PTSUB.onNewRecord;
    int made = 0;
    f.CDS_PTSUB.onNewRecord = [&](data::ClientDataSet& ds) {
        if (++made == 3)
            throw std::runtime_error("no third line");
        stamp(ds);
    };
    w.generate();
    std::vector<QString> shown = w.boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("no third line")) << shown[0].toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.CDS_PTSUB.recordCount(), 2);
    EXPECT_EQ(f.bsSkinGauge1->maxValue(), 6);
    EXPECT_EQ(f.bsSkinGauge1->progress(), 3);
    // The grid hears of the lines made, though the run ended early.
    EXPECT_EQ(f.bsSkinDBGrid1->dataSetModel()->rowCount(), 2);
}
