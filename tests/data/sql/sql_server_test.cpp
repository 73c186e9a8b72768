#include "data/errors.h"
#include "data/sql/sqlquery.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;

// Two workstations on the shared server.
TEST(SqlServer, AChangeMadeByTheOtherWorkstationIsRefusedHere)
{
    std::string db = test::freshServerDatabase("sqlsrv");
    fb::ConnectParams p = test::serverParams(db);
    test::ConnectionsFile file(db, p.user, p.password);
    data::Connection a, b;
    a.open();
    b.open();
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
