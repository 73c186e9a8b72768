// The retrying transaction guard, on a real embedded database: a second attachment holds the
// row the work wants, as another workstation would.
#include "data/firebird/fb.h"
#include "data/sql/turn.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <optional>

using namespace varnok;

namespace {

data::Value text(const char* s) { return data::Value::fromBytes(s); }

class Turns : public ::testing::Test {
protected:
    std::string path = test::freshDatabase("turns");
    data::Connection conn;
    fb::Attachment other = fb::Attachment::connect(test::embeddedParams(path));
    std::optional<fb::Transaction> holding;

    void SetUp() override
    {
        run("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values ('S1', 'one')");
        // Refused at once rather than waited for: the test holds the row in the same thread.
        conn.open([this] {
            data::NamedConnection entry;
            entry.params = test::embeddedParams(path);
            entry.transactions.wait = false;
            return entry;
        });
    }
    void run(const char* sql)
    {
        fb::Transaction t(other);
        fb::Statement(other, t, sql).execute(t);
        t.commit();
    }
    // Another workstation changes the row and has not committed yet.
    void hold()
    {
        holding.emplace(other);
        fb::Statement(other, *holding, "update PROD_ITEM set PD_ITEMNAME = 'held' where PD_ITEMID = 'S1'")
            .execute(*holding);
    }
    void release()
    {
        if (holding)
            holding->commit();
        holding.reset();
    }
    std::int64_t count(const char* sql) { return test::rows(other, sql)[0][0].toInt(); }
    // One unit of work: a new row, then the change of the held row.
    void work(data::Turn& turn)
    {
        turn.execute("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values ('S2', 'two')");
        turn.execute("update PROD_ITEM set PD_ITEMNAME = 'mine' where PD_ITEMID = 'S1'");
    }
};

} // namespace

TEST_F(Turns, ATurnLostToAnotherWorkstationRunsAgainFromItsStart)
{
    hold();
    int turns = 0;
    data::inTurns(conn, [&](data::Turn& turn) {
        // The other workstation commits while the first turn is rolled back.
        if (++turns == 2)
            release();
        work(turn);
    });
    EXPECT_EQ(turns, 2);
    // The first turn's row went with its rollback: the work wrote once.
    EXPECT_EQ(count("select count(*) from PROD_ITEM where PD_ITEMID = 'S2'"), 1);
    EXPECT_EQ(count("select count(*) from PROD_ITEM where PD_ITEMNAME = 'mine'"), 1);
}

TEST_F(Turns, TurnsAreBoundedAndTheLastLossIsPassedOn)
{
    hold();
    int turns = 0;
    try {
        data::inTurns(conn, [&](data::Turn& turn) {
            ++turns;
            work(turn);
        });
        FAIL() << "a row held all along was written";
    } catch (const std::exception& e) {
        EXPECT_EQ(data::kindOf(e), data::FailureKind::Conflict) << e.what();
    }
    EXPECT_EQ(turns, data::kMaxTurns);
    release();
    EXPECT_EQ(count("select count(*) from PROD_ITEM where PD_ITEMID = 'S2'"), 0);
}

TEST_F(Turns, OtherRefusalsAreNotRunAgain)
{
    int turns = 0;
    try {
        data::inTurns(conn, [&](data::Turn& turn) {
            ++turns;
            turn.execute("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values ('S1', 'again')");
        });
        FAIL() << "a second row under one key was written";
    } catch (const std::exception& e) {
        EXPECT_EQ(data::kindOf(e), data::FailureKind::UniqueViolation) << e.what();
    }
    EXPECT_EQ(turns, 1);
}

TEST_F(Turns, InsideATransactionOfItsOwnerTheWorkRunsOnceAndTheOwnerCommits)
{
    conn.startTransaction();
    int turns = 0;
    const std::optional<std::vector<data::Value>> row = data::inTurns(conn, [&](data::Turn& turn) {
        ++turns;
        turn.execute("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values ('S2', 'two')");
        return turn.first("select PD_ITEMNAME from PROD_ITEM where PD_ITEMID = ?", {text("S2")});
    });
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0].bytes(), "two");
    EXPECT_EQ(count("select count(*) from PROD_ITEM where PD_ITEMID = 'S2'"), 0) << "not committed yet";
    conn.commit();
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(count("select count(*) from PROD_ITEM where PD_ITEMID = 'S2'"), 1);
}
