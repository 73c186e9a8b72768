// A plan's count documents, made on a real embedded database as the count window makes its own.
#include "documents/core/clock.h"
#include "documents/core/records.h"
#include "documents/plan/making.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/documents/count/documentsfixture.h"
#include "tests/documents/count/productmaster.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace varnok;
using namespace varnok::documents::plan;

namespace {

// The count documents of a database of its own with the test product master, open as the
// clerk U01's.
struct PlanDocuments : test::Documents {
    explicit PlanDocuments(const char* name)
        : test::Documents(name)
    {
        test::seedProductMaster(*this);
        docs.open();
        docs.workstation.userId = "U01";
    }
};

struct Clock {
    Clock() { documents::setClockForTesting([] { return QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 5)); }); }
    ~Clock() { documents::setClockForTesting(nullptr); }
};

// The generated columns of every line of the current document, by product: "P2" twice when it
// has two rows on hand.
std::multimap<std::string, std::vector<data::Value>> generatedColumns(documents::CountDocuments& docs)
{
    std::multimap<std::string, std::vector<data::Value>> out;
    const int product = docs.CDS_PTSUB.fieldByName("PROD_ID").index();
    for (int r = 0; r < docs.CDS_PTSUB.recordCount(); ++r) {
        std::vector<data::Value> cells;
        for (const documents::Column& c : documents::kLineRecord.columns)
            if (c.generatedFrom && std::string(c.name) != "PUT_IT")
                cells.push_back(docs.CDS_PTSUB.cell(r, docs.CDS_PTSUB.fieldByName(QString::fromLatin1(c.name)).index()));
        out.emplace(std::string(docs.CDS_PTSUB.cell(r, product).bytes()), std::move(cells));
    }
    return out;
}

} // namespace

TEST(MakingDocuments, PartsByLocationAndSizeNumbersAsTheWindowAndMakesTheLinesItsGenerationMakes)
{
    Clock clock;
    PlanDocuments d("plan-make");

    // What the window's generation makes of the whole warehouse, never stored.
    d.docs.CDS_PTMaster.append();
    d.docs.CDS_PTMaster.fieldByName("STOCK_ID").setAsString("W01");
    d.docs.loadLines();
    ASSERT_EQ(d.docs.generateLines(3), documents::Generation::Made);
    const auto whole = generatedColumns(d.docs);
    d.docs.CDS_PTMaster.cancel();

    // Never counted, all of them are due: P5 has no location, P1 and P4 are in L1, P2 and P3 in L2.
    DueFilters filters;
    filters.sample = false;
    filters.noStock = false;
    filters.seed = 42;
    const std::vector<DueProduct> due =
        dueList(stockValues(d.docs.SQLConnection1, "W01", {}), {}, filters, QDate(2026, 12, 22));
    ASSERT_EQ(due.size(), 5u);
    PlanRecord plan{"W01", {}, filters, {true, 1}, "U01"};
    const std::vector<MadeDocument> made = makeDocuments(d.docs, due, plan);

    std::vector<std::string> shown;
    for (const MadeDocument& m : made)
        shown.push_back(m.number + " " + m.location + " " + std::to_string(m.lines));
    // P2 has two rows on hand: two lines, one product.
    EXPECT_EQ(shown, (std::vector<std::string>{"202612220001  1", "202612220002 L1 1", "202612220003 L1 1",
                                               "202612220004 L2 2", "202612220005 L2 1"}));
    for (const MadeDocument& m : made) {
        SCOPED_TRACE(m.number);
        ASSERT_TRUE(d.docs.CDS_PTMaster.locate("MASTERBILLID", data::Value::fromBytes(m.number)));
        EXPECT_EQ(d.docs.CDS_PTMaster.fieldByName("STOCK_ID").asString(), "W01");
        EXPECT_EQ(d.docs.CDS_PTMaster.fieldByName("BILL_DATE").asString(), "2026/12/22");
        EXPECT_EQ(d.docs.CDS_PTMaster.fieldByName("PUT_IT").asString(), QString::fromStdString(m.location));
        EXPECT_EQ(d.docs.CDS_PTSUB.recordCount(), m.lines);
        for (const auto& [product, cells] : generatedColumns(d.docs)) {
            bool same = false;
            for (auto [at, end] = whole.equal_range(product); at != end; ++at)
                same = same || at->second == cells;
            EXPECT_TRUE(same) << product;
        }
        for (int r = 0; r < d.docs.CDS_PTSUB.recordCount(); ++r)
            EXPECT_EQ(d.docs.CDS_PTSUB.cell(r, d.docs.CDS_PTSUB.fieldByName("KEYINTIME").index()).bytes(),
                      "20261222-10000005");
    }

    // The plan is kept with what chose its products and the documents it made, stored.
    fb::Attachment db = fb::Attachment::connect(test::embeddedParams(d.path));
    const auto planRows = test::rows(db, "select STOCK_ID, SEED, BY_CYCLE, BY_NO_STOCK, BY_SAMPLE, PER_LOCATION, "
                                         "MAX_LINES, MADE_BY from PT_PLAN");
    ASSERT_EQ(planRows.size(), 1u);
    std::vector<std::string> kept;
    for (const data::Value& v : planRows[0])
        kept.push_back(v.isNull() ? "null" : v.isText() ? std::string(v.bytes()) : std::to_string(v.toInt()));
    EXPECT_EQ(kept, (std::vector<std::string>{"W01", "42", "1", "0", "0", "1", "1", "U01"}));
    EXPECT_EQ(test::rows(db, "select MASTERBILLID from PT_PLAN_DOC order by MASTERBILLID").size(), 5u);
    EXPECT_EQ(test::rows(db, "select count(*) from PT_SUB").at(0).at(0).toInt(), 6);
    db.detach();
}

TEST(MakingDocuments, OneDocumentPerWarehouseWithoutALimit)
{
    std::vector<DueProduct> due;
    for (const char* p : {"P1", "P2", "P3"}) {
        DueProduct d;
        d.product.product = p;
        d.product.location = p[1] == '1' ? "L1" : "L2";
        due.push_back(d);
    }
    EXPECT_EQ(partDue(due, {}).size(), 1u);
    EXPECT_EQ(partDue(due, {false, 2}).size(), 2u);
    EXPECT_EQ(partDue(due, {true, 0}).size(), 2u);
    EXPECT_EQ(partDue({}, {}).size(), 0u);
}

// A plan narrowed to subclasses and locations reads only those products of the master, and
// still makes the lines of exactly its due products.
TEST(MakingDocuments, ANarrowedPlanMakesTheLinesOfItsProductsAlone)
{
    Clock clock;
    struct Case {
        std::vector<std::string> subclasses, locations;
        std::vector<std::string> lines; // products, a line each
    };
    const Case cases[] = {
        {{"A01"}, {"L2"}, {"P3"}},
        {{"A01", "A02"}, {"L1"}, {"P1", "P4"}},
        {{"A02"}, {}, {"P2", "P2", "P4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // A database each: a product on an open document is not planned again.
        const std::string name = "plan-narrow-" + c.lines.front() + std::to_string(c.lines.size());
        PlanDocuments d(name.c_str());
        DueFilters filters;
        filters.sample = false;
        filters.noStock = false;
        filters.subclasses = c.subclasses;
        filters.locations = c.locations;
        const std::vector<DueProduct> due =
            dueList(stockValues(d.docs.SQLConnection1, "W01", {}), {}, filters, QDate(2026, 12, 22));
        const std::vector<MadeDocument> made = makeDocuments(d.docs, due, {"W01", {}, filters, {}, "U01"});
        ASSERT_EQ(made.size(), 1u);
        ASSERT_TRUE(d.docs.CDS_PTMaster.locate("MASTERBILLID", data::Value::fromBytes(made[0].number)));
        std::vector<std::string> lines;
        for (const auto& [product, cells] : generatedColumns(d.docs))
            lines.push_back(product);
        EXPECT_EQ(lines, c.lines);
    }
}

// A product that an open document took after the preview (another workstation's plan or count
// document) is left out when the documents are made, and named.
TEST(MakingDocuments, AProductAnOpenDocumentTookSinceThePreviewIsLeftOut)
{
    Clock clock;
    PlanDocuments d("plan-taken");
    DueFilters filters;
    filters.sample = false;
    filters.noStock = false;
    const std::vector<DueProduct> due =
        dueList(stockValues(d.docs.SQLConnection1, "W01", {}), {}, filters, QDate(2026, 12, 22));
    ASSERT_EQ(due.size(), 5u);
    const PlanRecord plan{"W01", {}, filters, {}, "U01"};
    // Another plan made from the same preview a moment before this one takes all of it.
    std::vector<std::string> leftOut;
    const std::vector<MadeDocument> first = makeDocuments(d.docs, {due[0], due[1]}, plan, &leftOut);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(leftOut.empty());
    const std::vector<MadeDocument> second = makeDocuments(d.docs, due, plan, &leftOut);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(leftOut, (std::vector<std::string>{due[0].product.product, due[1].product.product}));
    fb::Attachment db = fb::Attachment::connect(test::embeddedParams(d.path));
    for (const DueProduct* p : {&due[0], &due[1]})
        EXPECT_EQ(test::rows(db, "select count(distinct MASTERBILLID) from PT_SUB where PROD_ID = '" + p->product.product +
                                     "'")
                      .at(0)
                      .at(0)
                      .toInt(),
                  1);
    db.detach();
    // Nothing left to plan: no document, and the plan is not kept.
    leftOut.clear();
    EXPECT_TRUE(makeDocuments(d.docs, {due[2]}, plan, &leftOut).empty());
    EXPECT_EQ(leftOut.size(), 1u);
}
