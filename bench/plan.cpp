#include "bench/plan.h"

#include "bench/databases.h"
#include "bench/rawclient.h"
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/textcodec.h"
#include "documents/count/countdocuments.h"
#include "documents/plan/making.h"
#include "schema/schema.h"
#include "settings/namedconnection.h"
#include "tools/hostkit/hostkit.h"

#include <QDate>

#include <cstdlib>
#include <filesystem>

namespace varnok::bench {

namespace plan = documents::plan;

namespace {

// The day the plans are made on; the past documents lie in the year before it.
const QDate kPlanDay(2026, 12, 31);

std::vector<std::string> valueParams()
{
    return {"W01", data::toBig5(QStringLiteral("商品")), "Y"};
}

// Runs `open` with the connection file naming `database` in place, as a window opens.
template <typename Open>
void withConnections(const TempFolder& work, const std::string& database, Open open)
{
    const std::string file = work.file("plan-connections.ini");
    hostkit::writeConnections(file, database);
    setenv("VARNOK_CONNECTIONS", file.c_str(), 1);
    open();
    unsetenv("VARNOK_CONNECTIONS");
}

PlanPair measureValues(const TempFolder& work, const std::string& db, int runs, bool due)
{
    data::Connection c;
    withConnections(work, db, [&] { c.open(settings::namedConnection("Tolmar")); });
    raw::Database rawDb(db);
    const std::string sql(plan::stockValuesSql()), lastSql(plan::lastCountedSql());
    plan::DueFilters filters;
    filters.seed = 1;
    std::vector<double> ours, raw;
    int rows = 0;
    for (int run = 0; run <= runs; ++run) {
        Stopwatch w;
        std::vector<plan::StockValue> values = plan::stockValues(c, "W01", {});
        std::size_t dueCount = 0;
        if (due)
            dueCount = plan::dueList(values, {}, filters, kPlanDay).size();
        const double t = w.seconds();
        check(!due || dueCount > 0, "nothing is due");
        Stopwatch r;
        rawDb.fetchAll(lastSql, {"W01"});
        const std::uint64_t n = rawDb.fetchAll(sql, valueParams());
        const double tr = r.seconds();
        check(n == values.size(), "the raw fetch read " + std::to_string(n) + " of " + std::to_string(values.size()));
        rows = static_cast<int>(due ? dueCount : values.size());
        if (run > 0) {
            ours.push_back(t);
            raw.push_back(tr);
        }
    }
    c.close();
    return {best(ours), best(raw), rows};
}

} // namespace

void fillPlan(const std::string& path, int products, int pastCounts)
{
    fb::Attachment db = createDatabase(path);
    schema::generateProducts(db, products, 1);
    const int linesEach = std::max(1, products / 2);
    const int documents = pastCounts / linesEach;
    for (int d = 0; d < documents; ++d) {
        const QDate day = kPlanDay.addDays(-18 * (documents - d));
        const std::string date = day.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
        const std::string moment = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 10:00:00";
        const data::Value bill = data::Value::fromBytes(day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "0001");
        const data::Value first = data::Value::fromBytes(productId(1 + d % 2 * linesEach));
        const data::Value last = data::Value::fromBytes(productId((d % 2 + 1) * linesEach));
        fb::Transaction t(db);
        fb::Statement(db, t,
                      "insert into PT_MASTER (MASTERBILLID, BILL_DATE, STOCK_ID, STORE_ID, PT_KIND, CHG_DATE, CHG_USER) "
                      "values (?, ?, 'W01', 'S01', '3', ?, 'U01')")
            .execute(t, {bill, data::Value::fromBytes(date), data::Value::fromBytes(date)});
        // The counts go in before their lines, so the ledger's trigger finds no line to add to
        // and each entry costs only its own stamps; the lines then take the counts as made.
        fb::Statement(db, t,
                      "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID, "
                      "ENTERED_AT) select GEN_ID(GEN_PT_COUNT, 1), ?, A.PROD_ID, 'W01', coalesce(A.PUT_IT, ''), "
                      "B.NOW_QTY, 'T', 'U01', cast(? as timestamp) from PRODUCT A join STORE_QTY B on "
                      "B.PROD_ID = A.PROD_ID and B.STOCK_ID = 'W01' where A.PROD_ID between ? and ?")
            .execute(t, {bill, data::Value::fromBytes(moment), first, last});
        fb::Statement(db, t,
                      "insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, NOW_QTY, "
                      "UNITNAME, PUT_IT, PT_QTY, PT_CLASS, ER_QTY, STOCK_ID, STD_COST, AVG_COST, KEYINTIME) "
                      "select ?, A.PROD_ID, A.PROD_NAME, A.PROD_SCALE, A.PROD_BARCODE, B.NOW_QTY, A.UNITNAME, "
                      "A.PUT_IT, B.NOW_QTY, A.PT_CLASS, 0, 'W01', A.STD_COST, A.AVG_COST, ? from PRODUCT A "
                      "join STORE_QTY B on B.PROD_ID = A.PROD_ID and B.STOCK_ID = 'W01' where A.PROD_ID between ? and ?")
            .execute(t, {bill, data::Value::fromBytes(day.toString(QStringLiteral("yyyyMMdd")).toStdString() +
                                                      "-09000010"),
                         first, last});
        fb::Statement(db, t,
                      "insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) "
                      "values (?, ?, 'U01', cast(? as timestamp), 0)")
            .execute(t, {bill, data::Value::fromBytes(date), data::Value::fromBytes(moment)});
        t.commit();
    }
    db.detach();
}

PlanPair measureStockValues(const TempFolder& work, const std::string& db, int runs)
{
    return measureValues(work, db, runs, false);
}

PlanPair measureDueList(const TempFolder& work, const std::string& db, int runs)
{
    return measureValues(work, db, runs, true);
}

PlanPair measureMaking(const TempFolder& work, const std::string& templ, const std::string& subclass, int runs)
{
    const documents::Workstation station{"U01", "S01", "W01"};
    std::vector<double> ours, window;
    int lines = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string file = work.file("plan-making.fdb");
        {
            copyDatabase(templ, file);
            documents::CountDocuments docs;
            withConnections(work, file, [&] { docs.open(); });
            docs.workstation = station;
            // Never counted, every product is due: the plan lines up what generation does.
            plan::DueFilters filters;
            filters.noStock = false;
            filters.sample = false;
            if (!subclass.empty())
                filters.subclasses = {subclass};
            const std::vector<plan::DueProduct> due =
                plan::dueList(plan::stockValues(docs.SQLConnection1, "W01", {}), {}, filters, kPlanDay);
            const plan::PlanRecord record{"W01", {}, filters, {}, "U01"};
            Stopwatch w;
            const std::vector<plan::MadeDocument> made = plan::makeDocuments(docs, due, record);
            ours.push_back(w.seconds());
            check(made.size() == 1, "the plan made " + std::to_string(made.size()) + " documents");
            lines = made.front().lines;
        }
        std::filesystem::remove(file);
        {
            copyDatabase(templ, file);
            documents::CountDocuments docs;
            withConnections(work, file, [&] { docs.open(); });
            docs.workstation = station;
            Stopwatch w;
            docs.CDS_PTMaster.append();
            docs.CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).setAsBytes("W01");
            if (!subclass.empty())
                docs.CDS_PTMaster.fieldByName(QStringLiteral("PD_ITEMID")).setAsBytes(subclass);
            docs.loadLines();
            check(docs.generateLines(subclass.empty() ? 3 : 0) == documents::Generation::Made, "nothing generated");
            const int generated = docs.CDS_PTSUB.recordCount();
            docs.CDS_PTMaster.post();
            window.push_back(w.seconds());
            check(generated == lines, "generation made " + std::to_string(generated) + " lines, the plan " +
                                          std::to_string(lines));
        }
        std::filesystem::remove(file);
    }
    return {best(ours), best(window), lines};
}

} // namespace varnok::bench
