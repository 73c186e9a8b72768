#include "data/errors.h"
#include "data/firebird/error.h"
#include "data/sql/sqlquery.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <unistd.h>

using namespace varnok;
using test::big5;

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
