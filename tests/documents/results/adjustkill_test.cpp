// The server killed in the middle of a stock adjustment, then started again: all the
// movements or none, and the adjustment can be made once afterwards.
#include "documents/results/adjustment.h"
#include "tests/documents/results/resultsfixture.h"
#include "tests/drills/privateserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace varnok;
using namespace std::chrono_literals;
using namespace varnok::documents;
using namespace varnok::documents::results;

namespace {

const std::string kDoc = "202612220001";
// Six of every seven counts differ from the book, which makes 17143 movements. The kill comes
// after at most 10000 writes, so it falls before the last of them.
constexpr int kProducts = 20000;

// The sum is NULL on an empty table, so this needs at least one quantity row.
double totalStock(test::ResultsDb& db) { return *db.number("select sum(NOW_QTY) from STORE_QTY"); }

TEST(AdjustmentDrill, ServerKilledDuringTheAdjustmentLeavesAllOrNothing)
{
    test::PrivateServer server;
    const std::string database = server.createDatabase("adjustkill");
    test::ResultsDb db(database, server.params(database), server.user());
    db.document(kDoc);
    {
        fb::Attachment att = fb::Attachment::connect(server.params(database));
        fb::Transaction t(att);
        fb::Statement product(att, t, "insert into PRODUCT (PROD_ID) values (?)");
        fb::Statement qty(att, t, "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, 'W01', 10)");
        fb::Statement line(att, t, "insert into PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, NOW_QTY) values (?, ?, 'W01', 10)");
        // The counts, from which the server derives the lines' PT_QTY and ER_QTY.
        fb::Statement entry(att, t,
                            "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, "
                            "ENTERED_AT) values (GEN_ID(GEN_PT_COUNT, 1), ?, ?, 'W01', '', ?, 'T', CURRENT_TIMESTAMP)");
        for (int i = 0; i < kProducts; ++i) {
            const data::Value id = data::Value::fromBytes("K" + std::to_string(100000 + i));
            product.execute(t, {id});
            qty.execute(t, {id});
            // For example, i = 0 counts 7, i = 3 counts 10 and moves nothing, i = 6 counts 13.
            const double counted = 10 + (i % 7) - 3; // -3 .. +3, some right
            line.execute(t, {data::Value::fromBytes(kDoc), id});
            entry.execute(t, {data::Value::fromBytes(kDoc), id, data::Value::fromDouble(counted)});
        }
        t.commit();
    }
    const double before = totalStock(db);
    // Seven products in a row cancel out; the last one, i = 19999, is left over with -3. The stock
    // should go from 200000 to 199997.
    const double differences = *db.number("select sum(ER_QTY) from PT_SUB");

    // The server's id of the connection that will adjust, so that the writes watched are those of
    // the adjustment and not of another attachment.
    const std::int64_t attachment = data::inTransaction(db.connection, [&](fb::Transaction& t) {
        fb::Statement st(db.connection.attachment(), t, "select CURRENT_CONNECTION from RDB$DATABASE");
        fb::ResultSet rs = st.open(t);
        std::vector<data::Value> row;
        rs.fetch(row);
        return row[0].toInt();
    });
    // Each run kills at another point. The seed is printed so that a failing run can be repeated
    // with it.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    const int killAfter = std::uniform_int_distribution<int>(200, kProducts / 2)(rng);
    std::cout << "killing after " << killAfter << " movements (seed " << seed << ")\n";
    // The connection has already written, the document for one. The killer compares with a running
    // total, so the writes made so far are added to its threshold.
    std::int64_t start = 0;
    {
        fb::Attachment watch = fb::Attachment::connect(server.params(database));
        start = test::writesOf(watch, attachment, test::Writes::InsertsAndUpdates);
    }
    // Started before the adjustment, which blocks this thread until the server is gone.
    test::ServerKiller killer(server, database, attachment, test::Writes::InsertsAndUpdates, start + killAfter);
    EXPECT_THROW(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), fb::DatabaseError);
    killer.join();
    // If the kill never happened, the checks below would prove nothing, so the test stops here.
    ASSERT_TRUE(killer.killed()) << killer.error();

    server.restart();
    EXPECT_EQ(totalStock(db), before);
    // A row left here would make the second adjustment be refused as already done.
    EXPECT_TRUE(db.rows("select * from PT_APPLY").empty());

    // The connection the server dropped is opened anew for the next command.
    const int moving = static_cast<int>(*db.number("select count(*) from PT_SUB where ER_QTY <> 0"));
    EXPECT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/22"), moving);
    EXPECT_DOUBLE_EQ(totalStock(db), before + differences);
    EXPECT_EQ(db.rows("select * from PT_APPLY").size(), 1u);
}

} // namespace
