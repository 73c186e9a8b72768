/*
 * Runs client datasets, providers and plain queries against a real database file and checks what
 * the server holds afterwards. Each test that needs data makes its own database, reaches it
 * through a connections file looked up by name, and loads rows into a dataset in memory. Edits
 * stay in that dataset's change log until an apply sends them, so tests read back through a new
 * dataset or a query to see stored values rather than remembered ones. The tests of connection
 * errors instead point an environment variable at one broken file after another.
 */
#include "data/errors.h"
#include "data/sql/sqlquery.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"
#include "tests/support/qtgtest.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace varnok;
using test::big5;

namespace {

// Member order matters: the database path is needed by the connections file, and both must exist
// before the constructor body looks the connection up by name. Destruction runs in reverse, so the
// connection goes first.
struct Db {
    std::string path = test::freshDatabase("sql");
    test::ConnectionsFile file{path};
    data::Connection conn;
    Db() { conn.open(settings::namedConnection("Tolmar")); }
};

// A client dataset over a table, as the window's documents are read.
struct Table {
    // Declared before the dataset, which is given its address: it is built first and destroyed
    // last, so the pointer stays good for the dataset's whole life.
    data::SqlProvider provider;
    data::ClientDataSet ds;
    Table(data::Connection& c, const char* sql)
        : provider(c, QString::fromLatin1(sql), false)
    {
        ds.setProvider(&provider);
        ds.open();
    }
};

} // namespace

TEST(SqlProvider, ChangesReachTheServerAndComeBackByte_for_byte)
{
    Db db;
    // 0xff cannot begin a Big5 character, so these bytes have no faithful text form. They are
    // written and compared as raw bytes.
    std::string invalid = "\xff\x80\xa4";
    {
        // This dataset lives only in the inner block, so the checks below read rows fetched anew
        // from the server.
        Table t(db.conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM");
        EXPECT_EQ(t.ds.recordCount(), 0);
        for (auto [id, name] : {std::pair{big5("W01"), big5("台北總倉")}, std::pair{big5("W02"), data::Value()},
                                std::pair{big5("W03"), data::Value::fromBytes(invalid)}}) {
            t.ds.append();
            t.ds.field(0).setValue(id);
            t.ds.field(1).setValue(name);
        }
        EXPECT_EQ(t.ds.applyUpdates(0), 0);
        EXPECT_EQ(t.ds.changeCount(), 0);
    }
    // Sorted by key, so that next() walks W01, W02, W03 in a known order.
    Table t(db.conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM order by STOCK_ID");
    ASSERT_EQ(t.ds.recordCount(), 3);
    EXPECT_EQ(t.ds.field(1).asString(), QString::fromUtf8("台北總倉"));
    t.ds.next();
    EXPECT_TRUE(t.ds.field(1).isNull());
    // A row with a null column is found with IS NULL; one with bytes that are no Big5 by
    // exactly those bytes.
    t.ds.edit();
    // In SQL a comparison with = NULL is never true, so an update looking for the old name that
    // way would match no row and be refused.
    t.ds.field(1).setAsString("B");
    t.ds.post();
    t.ds.next();
    EXPECT_EQ(t.ds.field(1).value().bytes(), invalid);
    t.ds.edit();
    t.ds.field(1).setAsString("C");
    t.ds.post();
    t.ds.first();
    t.ds.deleteRecord();
    // One apply carries three changes: W02 from null to B, W03 from the raw bytes to C, and W01
    // deleted.
    EXPECT_EQ(t.ds.applyUpdates(0), 0);

    Table again(db.conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM order by STOCK_ID");
    ASSERT_EQ(again.ds.recordCount(), 2);
    EXPECT_EQ(again.ds.field(1).asString(), "B");
    again.ds.next();
    EXPECT_EQ(again.ds.field(1).asString(), "C");
}

TEST(SqlProvider, ARowChangedElsewhereIsRefusedReportedAndKept)
{
    Db db;
    data::SqlQuery q(db.conn, "Q");
    q.setSql("insert into STOCK_ITEM (STOCK_ID, STOCK_NAME) values (?, ?)", {big5("W01"), big5("A")});
    EXPECT_EQ(q.execSql(), 1u);

    // Must load before the other connection writes: this copy keeps A while the server moves on to
    // B, so a change that looks for the old A finds no row.
    Table mine(db.conn, "select * from STOCK_ITEM");
    data::Connection other;
    other.open(settings::namedConnection("Tolmar"));
    data::SqlQuery elsewhere(other, "Q2");
    elsewhere.setSql("update STOCK_ITEM set STOCK_NAME = ? where STOCK_ID = ?", {big5("B"), big5("W01")});
    EXPECT_EQ(elsewhere.execSql(), 1u);

    mine.ds.edit();
    mine.ds.fieldByName("STOCK_NAME").setAsString("C");
    mine.ds.post();
    try {
        mine.ds.applyUpdates(0);
        FAIL() << "a refused change must not pass for saved";
    } catch (const data::ApplyError& e) {
        EXPECT_EQ(e.refusals(), 1);
        EXPECT_NE(std::string(e.what()).find("Record not found or changed by another user"), std::string::npos);
    }
    // The refused edit stays in the log and C stays on screen, so the user's work is not lost.
    EXPECT_EQ(mine.ds.changeCount(), 1);
    EXPECT_EQ(mine.ds.fieldByName("STOCK_NAME").asString(), "C");

    // A delete of the same row is refused the same way; nothing reached the server.
    mine.ds.cancelUpdates();
    // Cancelling brings back the loaded A, not the server's B, so the delete looks for a row that
    // no longer exists.
    mine.ds.deleteRecord();
    EXPECT_THROW(mine.ds.applyUpdates(0), data::ApplyError);
    q.setSql("select STOCK_NAME from STOCK_ITEM where STOCK_ID = ?", {big5("W01")});
    q.open();
    EXPECT_EQ(q.fieldAsString("STOCK_NAME"), "B");
}

TEST(SqlProvider, StopsAtTheFirstRefusalAndRollsBackEverything)
{
    Db db;
    Table t(db.conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM");
    for (const char* id : {"W01", "W02", "W01", "W03"}) { // the second W01 breaks the key
        t.ds.append();
        t.ds.field(0).setValue(big5(id));
    }
    // W01 and W02 are good on their own, but with no error allowed the third row undoes them too.
    // All four changes stay in the log, W03 included.
    EXPECT_THROW(t.ds.applyUpdates(0), data::ApplyError);
    EXPECT_EQ(t.ds.changeCount(), 4);
    data::SqlQuery q(db.conn, "Q");
    q.setSql("select count(*) as N from STOCK_ITEM");
    q.open();
    EXPECT_EQ(q.fieldValue("N").toInt(), 0);
}

TEST(SqlProvider, PersistentFieldsAreCheckedAgainstTheColumns)
{
    Db db;
    data::SqlProvider p(db.conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM", false);
    // The persistent field gives the expected side of each message and the column the actual one:
    // a field of 12 over a column of 10 reads "expecting: 12 actual: 10".
    struct Case {
        data::FieldDef def;
        const char* message;
    } cases[] = {
        {data::FieldDef::text("STOCK_ID", 12), "CDS: Size mismatch for field 'STOCK_ID', expecting: 12 actual: 10"},
        {data::FieldDef::number("STOCK_NAME"), "CDS: Type mismatch for field 'STOCK_NAME', expecting: Float actual: String"},
        {data::FieldDef::text("NOPE", 10), "CDS: Field 'NOPE' not found"},
    };
    for (const Case& c : cases) {
        data::ClientDataSet ds("CDS");
        ds.addField(c.def);
        ds.setProvider(&p);
        try {
            ds.open();
            ADD_FAILURE() << c.message;
        } catch (const data::DataSetError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(NamedConnection, EachMissingPieceGivesItsOwnError)
{
    test::TempDir dir;
    // Looks the name up afresh on each call, so the variable must be set before it. It accepts any
    // standard exception, because the pieces fail in different layers, and tells them apart by a
    // fragment of the text.
    auto expectError = [](const std::string& fragment) {
        data::Connection c;
        try {
            c.open(settings::namedConnection("Tolmar"));
            ADD_FAILURE() << "expected: " << fragment;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    };
    setenv("VARNOK_CONNECTIONS", (dir / "none.ini").c_str(), 1);
    expectError("does not exist");
    test::writeFile(dir / "other.ini", "[Other]\nDatabase=/x.fdb\n");
    setenv("VARNOK_CONNECTIONS", (dir / "other.ini").c_str(), 1);
    expectError("no connection named 'Tolmar'");
    // The section is in lower case, yet the error is about the database and not the name:
    // connection names match without regard to case.
    test::writeFile(dir / "nodb.ini", "[tolmar]\nUser_Name=SYSDBA\n");
    setenv("VARNOK_CONNECTIONS", (dir / "nodb.ini").c_str(), 1);
    expectError("names no database");
    // Longer than any path: the file and the key are named, not the engine's internals.
    test::writeFile(dir / "long.ini", "[Tolmar]\nDatabase=/" + std::string(70000, 'a') + "\n");
    setenv("VARNOK_CONNECTIONS", (dir / "long.ini").c_str(), 1);
    // 70001 is the leading slash plus 70000 letters.
    expectError((dir / "long.ini").string() + " names a database of 70001 bytes (key Database)");
    test::writeFile(dir / "missing.ini", "[Tolmar]\nDatabase=" + (dir / "absent.fdb").string() + "\n");
    setenv("VARNOK_CONNECTIONS", (dir / "missing.ini").c_str(), 1);
    expectError("absent.fdb");
    // Nothing listens on port 1: the connection fails at once, not after a long wait.
    test::writeFile(dir / "down.ini", "[Tolmar]\nDatabase=127.0.0.1/1:/nowhere.fdb\n");
    setenv("VARNOK_CONNECTIONS", (dir / "down.ini").c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    expectError("127.0.0.1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The variable belongs to the whole process, so a later test would otherwise inherit the last
    // broken file.
    unsetenv("VARNOK_CONNECTIONS");
}

TEST(SqlQuery, ParametersNeverBecomeStatementText)
{
    Db db;
    data::SqlQuery q(db.conn, "SQLQuery1");
    // Pasted into the where clause below, this would read EMPLOYEE_NAME = 'x' or '1'='1' and match
    // every row.
    std::string hostile = "x' or '1'='1";
    q.setSql("insert into EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) values (?, ?)",
             {data::Value::fromBytes("E1"), data::Value::fromBytes(hostile)});
    q.execSql();
    // Finding nothing under x shows the value was stored whole, not cut at its quote.
    q.setSql("select EMPLOYEE_ID from EMPLOYEE where EMPLOYEE_NAME = ?", {data::Value::fromBytes("x")});
    q.open();
    EXPECT_TRUE(q.isEmpty());
    // With no row, a known column reads as an empty string, whereas an unknown column throws, as
    // the last check shows.
    EXPECT_EQ(q.fieldAsString("EMPLOYEE_ID"), "");
    q.setSql("select EMPLOYEE_ID from EMPLOYEE where EMPLOYEE_NAME = ?", {data::Value::fromBytes(hostile)});
    q.open();
    EXPECT_EQ(q.fieldAsString("EMPLOYEE_ID"), "E1");
    EXPECT_THROW(q.fieldValue("NOPE"), data::DataSetError);
}
