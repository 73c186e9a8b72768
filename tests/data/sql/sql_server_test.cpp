#include "data/errors.h"
#include "data/firebird/error.h"
#include "data/sql/sqlquery.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <unistd.h>

using namespace varnok;
using test::big5;

namespace {

// A fresh database on the test server or in an embedded file, and a connection to it as the
// window makes it.
struct Place {
    explicit Place(bool server, const char* hint)
        : database(server ? test::freshServerDatabase(hint) : test::freshDatabase(hint))
        , params(server ? test::serverParams(database) : fb::ConnectParams{})
        , file(database, params.user, params.password)
    {
        conn.open(settings::namedConnection("Tolmar"));
    }
    std::string database;
    fb::ConnectParams params;
    test::ConnectionsFile file;
    data::Connection conn;
};

} // namespace

// Two workstations on the shared server.
TEST(SqlServer, AChangeMadeByTheOtherWorkstationIsRefusedHere)
{
    std::string db = test::freshServerDatabase("sqlsrv");
    fb::ConnectParams p = test::serverParams(db);
    test::ConnectionsFile file(db, p.user, p.password);
    data::Connection a, b;
    a.open(settings::namedConnection("Tolmar"));
    b.open(settings::namedConnection("Tolmar"));
    data::SqlQuery seed(a, "Q");
    seed.setSql("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, ?)", {big5("202612220001"), big5("2026/12/22")});
    seed.execSql();

    data::SqlProvider pa(a, "select * from PT_MASTER", false), pb(b, "select * from PT_MASTER", false);
    data::ClientDataSet da, dbs;
    da.setProvider(&pa);
    dbs.setProvider(&pb);
    da.open();
    dbs.open();
    dbs.edit();
    dbs.fieldByName("EMPLOYEE_ID").setAsString("E2");
    dbs.post();
    EXPECT_EQ(dbs.applyUpdates(0), 0);

    da.deleteRecord();
    EXPECT_THROW(da.applyUpdates(0), data::ApplyError);
    dbs.refresh();
    EXPECT_EQ(dbs.recordCount(), 1);
}

// Many new rows go to a server a block at a time, and to an embedded file one by one; a row
// refused inside a block, or among the rows after the last whole block, is still the one
// refused: counted, kept, and alone left out.
TEST(SqlServer, ARowRefusedAmongManyNewOnesIsNamedAsAlone)
{
    constexpr int kRows = 100;               // blocks and then a few single rows
    const std::set<int> repeated = {40, 97}; // each repeats the key of the row before it
    struct Case {
        int maxErrors;
        int refusals; // -1: the apply is refused as a whole
        int stored;
    };
    for (const bool server : {true, false})
        for (const Case c : {Case{5, 2, kRows - 2}, Case{1, -1, 0}, Case{0, -1, 0}}) {
            SCOPED_TRACE(std::string(server ? "server" : "embedded") + ", at most " + std::to_string(c.maxErrors));
            Place place(server, "manynew");
            data::Connection& conn = place.conn;
            data::SqlProvider provider(conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM", false);
            data::ClientDataSet ds;
            ds.setProvider(&provider);
            ds.open();
            for (int i = 0; i < kRows; ++i) {
                ds.append();
                ds.field(0).setValue(big5(("W" + std::to_string(repeated.count(i) ? i - 1 : i)).c_str()));
                ds.field(1).setValue(i % 7 ? big5(("倉" + std::to_string(i)).c_str()) : data::Value());
            }
            if (c.refusals < 0) {
                EXPECT_THROW(ds.applyUpdates(c.maxErrors), data::ApplyError);
                EXPECT_EQ(ds.changeCount(), kRows);
            } else {
                EXPECT_EQ(ds.applyUpdates(c.maxErrors), c.refusals);
                EXPECT_EQ(ds.changeCount(), c.refusals);
            }
            data::SqlQuery q(conn, "Q");
            q.setSql("select count(*) as N from STOCK_ITEM");
            q.open();
            EXPECT_EQ(q.fieldValue("N").toInt(), c.stored);
            if (c.stored == 0)
                continue;
            // The first of each repeated key keeps its own row; every other row is as it was sent.
            data::ClientDataSet back;
            back.setProvider(&provider);
            back.open();
            for (int i = 0; i < kRows; ++i) {
                if (repeated.count(i))
                    continue;
                SCOPED_TRACE(i);
                ASSERT_TRUE(back.locate("STOCK_ID", big5(("W" + std::to_string(i)).c_str())));
                if (i % 7)
                    EXPECT_EQ(back.field(1).asString(), QString::fromUtf8("倉") + QString::number(i));
                else
                    EXPECT_TRUE(back.field(1).isNull());
            }
        }
}

// A table whose triggers write rows of their own: every new row is stored once, however the
// server counts what the triggers did, on a server (in blocks) as in an embedded file.
TEST(SqlServer, NewRowsOfATableWithWritingTriggersAreStoredOnce)
{
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "embedded");
        Place place(server, "triggers");
        data::Connection& conn = place.conn;
        data::SqlQuery q(conn, "Q");
        for (const char* ddl : {"create table STOCK_LOG (STOCK_ID varchar(10))",
                                "create trigger STOCK_ITEM_AI for STOCK_ITEM after insert as begin "
                                "insert into STOCK_LOG values (new.STOCK_ID); insert into STOCK_LOG values (new.STOCK_ID); end"}) {
            q.setSql(ddl);
            q.execSql();
        }
        constexpr int kRows = 100;
        data::SqlProvider provider(conn, "select STOCK_ID, STOCK_NAME from STOCK_ITEM", false);
        data::ClientDataSet ds;
        ds.setProvider(&provider);
        ds.open();
        for (int i = 0; i < kRows; ++i) {
            ds.append();
            ds.field(0).setValue(big5(("W" + std::to_string(i)).c_str()));
        }
        EXPECT_EQ(ds.applyUpdates(0), 0);
        for (const auto& [sql, n] : {std::pair{"select count(*) as N from STOCK_ITEM", kRows},
                                     std::pair{"select count(distinct STOCK_ID) as N from STOCK_ITEM", kRows},
                                     std::pair{"select count(*) as N from STOCK_LOG", 2 * kRows}}) {
            q.setSql(sql);
            q.open();
            EXPECT_EQ(q.fieldValue("N").toInt(), n) << sql;
        }
    }
}

// A password the connections file may not give is not sent; when the server then refuses the
// login, the error says why the file's password was left out.
TEST(SqlServer, ARefusedLoginSaysWhyTheFilesPasswordWasNotUsed)
{
    namespace fs = std::filesystem;
    const std::string db = test::freshServerDatabase("skipped");
    const fb::ConnectParams account = test::serverParams(db);
    const char* saved = std::getenv("ISC_PASSWORD");
    const std::string savedPassword = saved ? saved : "";
    unsetenv("ISC_PASSWORD");

    struct Case {
        const char* name;
        bool needsRoot;
        const char* why;
    };
    for (const Case& c : {Case{"readable by others", false, "other users may read the file"},
                          Case{"a link to another user's file", true, "it is a link to a file of another user"}}) {
        if (c.needsRoot && geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give a file to another user\n";
            continue;
        }
        test::ConnectionsFile file(db, account.user, account.password);
        if (c.needsRoot) {
            ASSERT_EQ(chown(file.path().c_str(), 65534, 65534), 0); // nobody
            const std::string link = file.path() + ".link";
            fs::create_symlink(file.path(), link);
            setenv("VARNOK_CONNECTIONS", link.c_str(), 1);
        } else {
            fs::permissions(file.path(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
        }
        data::Connection conn;
        try {
            conn.open(settings::namedConnection("Tolmar"));
            ADD_FAILURE() << c.name << ": connected";
        } catch (const fb::DatabaseError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("was not used: " + std::string(c.why)), std::string::npos) << c.name << ": " << text;
            EXPECT_EQ(text.find(account.password), std::string::npos) << c.name;
        }
    }
    if (saved)
        setenv("ISC_PASSWORD", savedPassword.c_str(), 1);
}
