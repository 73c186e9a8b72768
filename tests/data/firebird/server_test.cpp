// Two workstations on the test server: locks, read committed, a connection taken away.
#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ibase.h>
#include <thread>
#include <unistd.h>

namespace varnok::fb {
namespace {

using data::Value;
using namespace std::chrono_literals;

// Two attachments to one fresh server database play the two workstations. Each test starts with a
// single employee, E001.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = test::freshServerDatabase("server");
        first = Attachment::connect(test::serverParams(database));
        second = Attachment::connect(test::serverParams(database));
        Transaction tra(first);
        Statement(first, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('E001', 'before')").execute(tra);
        // Without the commit, the second attachment would not see E001, and its updates would find
        // no row to wait for.
        tra.commit();
    }

    // Reads inside the caller's transaction, so the result shows what that transaction's isolation
    // lets it see.
    static std::vector<std::vector<Value>> rows(Attachment& att, Transaction& tra, const std::string& sql,
                                                const std::vector<Value>& params = {})
    {
        return test::rows(att, tra, sql, params);
    }

    std::string database;
    Attachment first;
    Attachment second;
};

TEST_F(ServerTest, Big5TextCrossesTheWireUnchanged)
{
    const std::string bytes = "\xb2\xce\xa4\x40\xa6\xd7\xc0\xea\xc4\xd1\x81\x30\xff"; // Big5 and stray bytes
    Transaction tra(first);
    Statement(first, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('E002', ?)")
        .execute(tra, {Value::fromBytes(bytes)});
    tra.commit();
    Transaction read(second);
    // The bytes travel both ways: as a parameter that must match the stored text, and as the
    // fetched value.
    const auto r = rows(second, read, "SELECT EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_NAME = ?",
                        {Value::fromBytes(bytes)});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].bytes(), bytes);
}

TEST_F(ServerTest, ARowLockedByOneWorkstationMakesTheOtherWaitForItsCommit)
{
    // The update stays uncommitted, so this transaction keeps the row locked until the commit
    // further down.
    Transaction holder(first);
    Statement(first, holder, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'first' WHERE EMPLOYEE_ID = 'E001'").execute(holder);

    Transaction waiter(second);
    // Prepared before the clock starts, so the background task does nothing but execute it.
    Statement update(second, waiter, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'second' WHERE EMPLOYEE_ID = 'E001'");
    const auto start = std::chrono::steady_clock::now();
    // Errors become text inside the task, so the test can compare one string for each outcome.
    // `outcome` is declared after the statement and transaction it uses; its destructor waits for
    // the task and runs before theirs.
    auto outcome = std::async(std::launch::async, [&]() -> std::string {
        try {
            return "updated " + std::to_string(update.execute(waiter));
        } catch (const DatabaseError& e) {
            return e.hasCode(isc_update_conflict) ? "conflict" : e.what();
        }
    });
    // A timeout is the wanted result here: the update must still be waiting after 800 ms. The
    // message calls `get()` only when the check has failed.
    ASSERT_EQ(outcome.wait_for(800ms), std::future_status::timeout) << "did not wait: " << outcome.get();
    holder.commit();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    // Read committed without a statement restart: once the lock is gone, the row it waited
    // for has a newer committed version, so the update is refused as a conflict.
    EXPECT_EQ(outcome.get(), "conflict");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
}

TEST_F(ServerTest, AWaiterWhoseHolderRollsBackGoesOn)
{
    Transaction holder(first);
    Statement(first, holder, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'first' WHERE EMPLOYEE_ID = 'E001'").execute(holder);
    Transaction waiter(second);
    Statement update(second, waiter, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'second' WHERE EMPLOYEE_ID = 'E001'");
    // Nothing is caught in this task, so an error in the update would be thrown again by `get()`
    // below.
    auto outcome = std::async(std::launch::async, [&] { return update.execute(waiter); });
    ASSERT_EQ(outcome.wait_for(500ms), std::future_status::timeout);
    // A rollback leaves no newer committed version of the row, so the waiting update can proceed
    // and change its one row.
    holder.rollback();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(outcome.get(), 1u);
}

TEST_F(ServerTest, ReadCommittedSeesTheOthersCommittedRowsAndASnapshotDoesNot)
{
    // `seenAfterCommit` is what the open reader must count once the writer has committed: E001 and
    // E900 make 2 under read committed, while the snapshot stays at 1.
    struct Case {
        const char* name;
        bool readCommitted;
        std::size_t seenAfterCommit;
    };
    const Case cases[] = {{"read committed", true, 2}, {"snapshot", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransactionOptions options;
        options.readCommitted = c.readCommitted;
        Transaction reader(second, options);
        // This read comes before the writer starts, so both kinds of reader begin from the same
        // single row.
        EXPECT_EQ(rows(second, reader, "SELECT EMPLOYEE_ID FROM EMPLOYEE").size(), 1u);

        Transaction writer(first);
        Statement(first, writer, "INSERT INTO EMPLOYEE (EMPLOYEE_ID) VALUES ('E900')").execute(writer);
        EXPECT_EQ(rows(second, reader, "SELECT EMPLOYEE_ID FROM EMPLOYEE").size(), 1u); // not yet committed
        writer.commit();
        EXPECT_EQ(rows(second, reader, "SELECT EMPLOYEE_ID FROM EMPLOYEE").size(), c.seenAfterCommit);
        reader.commit();

        // Both cases share one database. Unless E900 is deleted and committed, the second case
        // would start with two rows and fail its first count.
        Transaction cleanup(first);
        Statement(first, cleanup, "DELETE FROM EMPLOYEE WHERE EMPLOYEE_ID = 'E900'").execute(cleanup);
        cleanup.commit();
    }
}

TEST_F(ServerTest, ALockTimeoutEndsTheWaitWithAConflict)
{
    Transaction holder(first);
    Statement(first, holder, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'first'").execute(holder);
    TransactionOptions options;
    // Limits the wait to 2 seconds. The holder is never committed in this test, so only the
    // timeout can end the wait.
    options.lockTimeoutSeconds = 2;
    Transaction waiter(second, options);
    Statement update(second, waiter, "UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'second'");
    const auto start = std::chrono::steady_clock::now();
    try {
        update.execute(waiter);
        FAIL() << "no timeout";
    } catch (const DatabaseError& e) {
        // The same code is expected when the holder commits, so it does not tell a timeout from a
        // conflict with a newer version.
        EXPECT_TRUE(e.hasCode(isc_update_conflict)) << e.what();
        EXPECT_FALSE(e.connectionLost());
    }
    // The server counts the timeout in whole seconds.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(ServerTest, AConnectionTakenAwayIsReportedAsLost)
{
    // The second connection reads its own server-side number, which the first one then uses to end
    // it.
    std::int64_t victim = 0;
    {
        Transaction tra(second);
        victim = rows(second, tra, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE")[0][0].toInt();
        tra.commit();
    }
    {
        // In Firebird, deleting a row from MON$ATTACHMENTS closes that connection; it is not an
        // ordinary table delete.
        Transaction tra(first);
        Statement(first, tra, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?")
            .execute(tra, {Value::fromInt(victim)});
        tra.commit();
    }
    try {
        // Starting the transaction is inside the try block as well, so the loss may surface there
        // or in the query.
        Transaction tra(second);
        rows(second, tra, "SELECT COUNT(*) FROM EMPLOYEE");
        FAIL() << "the connection still works";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    // Everything made on it afterwards fails the same clear way, and nothing crashes.
    EXPECT_THROW(Transaction{second}, DatabaseError);
    // Detaching after the loss must not throw, or the test would fail here.
    second.detach();
}

TEST(ServerLogin, AWrongPasswordIsRefusedClearly)
{
    ConnectParams p = test::serverParams(test::freshServerDatabase("login"));
    p.password = "wrong-password";
    try {
        Attachment::connect(p);
        FAIL() << "connected";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.hasCode(isc_login)) << e.what();
        // A refused login must stay distinct from a lost connection.
        EXPECT_FALSE(e.connectionLost());
        EXPECT_EQ(std::string(e.what()).find("wrong-password"), std::string::npos);
    }
}

TEST(ServerTool, VarnokDbTakesTheAccountFromTheEnvironment)
{
    const std::string dir = std::getenv("VARNOK_FB_SERVER_DIR") ? std::getenv("VARNOK_FB_SERVER_DIR") : "";
    // The process number in the file name keeps test runs on one server from using the same
    // database.
    const std::string database = test::testServer() + ":" + dir + "/tool-" + std::to_string(getpid()) + ".fdb";
    const ConnectParams account = test::serverParams(database);
    {
        // The account goes in through the environment and the arguments carry no password. The
        // output is read to its end before the exit status is taken, and is shown if the tool
        // failed.
        test::ChildProcess tool(VARNOK_DB_TOOL, {"create", database, "--demo"},
                                {"ISC_USER=" + account.user, "ISC_PASSWORD=" + account.password}, true);
        const std::string out = tool.readAll();
        ASSERT_EQ(tool.wait(), 0) << out;
    }
    {
        // Same account name with a wrong password on the database just created, so the login is
        // what must fail, with exit status 1.
        test::ChildProcess tool(VARNOK_DB_TOOL, {"schema", database},
                                {"ISC_USER=" + account.user, "ISC_PASSWORD=wrong"}, true);
        const std::string out = tool.readAll();
        EXPECT_EQ(tool.wait(), 1);
        EXPECT_NE(out.find("user name and password are not defined"), std::string::npos) << out;
    }
    Attachment att = Attachment::connect(account);
    Transaction tra(att);
    Statement count(att, tra, "SELECT COUNT(*) FROM EMPLOYEE");
    ResultSet rs = count.open(tra);
    std::vector<Value> row;
    ASSERT_TRUE(rs.fetch(row));
    EXPECT_GE(row[0].toInt(), 8);
    // The cursor and the transaction are ended before the database is dropped. The tool created
    // it, so this test removes it itself.
    rs.close();
    tra.commit();
    att.dropDatabase();
}

} // namespace
} // namespace varnok::fb
