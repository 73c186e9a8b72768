// The count ledger the server stamps and the seal of an adjusted document, tried through plain
// SQL as each kind of account, on an embedded file and on the test server with its own
// accounts: what a window sends is not what the server keeps.
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "schema/schema.h"
#include "tests/documents/results/resultsfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace varnok;
using namespace varnok::documents::results;
using test::key;

namespace {

const std::string kDoc = "202612220001";

enum class Engine { Embedded, Server };
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::Server ? "the test server" : "an embedded file"); }

std::unique_ptr<test::ResultsDb> databaseOn(Engine engine)
{
    if (engine == Engine::Embedded)
        return std::make_unique<test::ResultsDb>();
    const std::string db = test::freshServerDatabase("ledger");
    fb::ConnectParams p = test::serverParams(db);
    return std::make_unique<test::ResultsDb>(db, p, p.user);
}

class Ledger : public ::testing::TestWithParam<Engine> {
protected:
    std::unique_ptr<test::ResultsDb> database = databaseOn(GetParam());
    test::ResultsDb& db = *database;
    // The accounts: a counting clerk's, a manager's, and one with every right the windows use
    // (a manager who also makes documents in the count window); scripts/fbserver makes them on
    // the server, the embedded engine takes any name and checks its rights as a server does.
    const std::string owner = db.params().user.empty() ? "SYSDBA" : db.params().user;
    const std::string prefix = GetParam() == Engine::Server ? db.params().user + "_" : std::string();
    const std::string clerkName = prefix + "CLERK", managerName = prefix + "MANAGER", makerName = prefix + "MAKER";
    const char* const CLERK = clerkName.c_str();
    const char* const MGR = managerName.c_str();
    const char* const MAKER = makerName.c_str();

    void SetUp() override
    {
        db.document(kDoc);
        db.product("P1", "1", 10.0);
        db.line(kDoc, "P1", 10);
        fb::Attachment att = fb::Attachment::connect(db.params());
        schema::grantResultsRights(att, CLERK, false);
        schema::grantResultsRights(att, MGR, true);
        schema::grantModuleRights(att, MAKER);
        schema::grantResultsRights(att, MAKER, true);
    }
    fb::ConnectParams as(const char* user) const
    {
        fb::ConnectParams p = db.params();
        if (user)
            p.user = user;
        return p;
    }
    // The server's refusal of `sql` run as `user` (null: the owner), empty when it ran.
    std::string refusal(const char* user, const std::string& sql)
    {
        fb::Attachment att = fb::Attachment::connect(as(user));
        try {
            fb::Transaction t(att);
            fb::Statement(att, t, sql).execute(t);
            t.commit();
            return {};
        } catch (const fb::DatabaseError& e) {
            return e.what();
        }
    }
    void countAs(const char* user, double qty)
    {
        db.reconnectAs(user ? user : "");
        ResultLines lines;
        lines.load(db.connection, kDoc);
        PendingCounts pending;
        pending.typed(key("P1"), std::nullopt, qty);
        saveCounts(db.connection, kDoc, "U01", pending, &lines);
    }
};

TEST_P(Ledger, TheServerStampsEachEntryWhateverTheClientSent)
{
    db.exec("insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID, ENTERED_AT, "
            "STAMPED_AT, STAMPED_BY, BOOK_QTY) values (1, ?, 'P1', 'W01', 'A01', 3, 'S', 'U01', "
            "'2099-01-01 00:00:00', '2000-01-01 00:00:00', 'NOBODY', 999)",
            {data::Value::fromBytes(kDoc)});
    // A line without a warehouse is counted in its document's.
    db.exec("update STORE_QTY set NOW_QTY = 7 where PROD_ID = 'P1'");
    db.exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values ('P1', 'W01', 1)");
    db.exec("insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, ENTERED_AT) "
            "values (2, ?, 'P1', '', 'A01', 1, 'S', CURRENT_TIMESTAMP)",
            {data::Value::fromBytes(kDoc)});
    const auto r = db.rows("select BOOK_QTY, STAMPED_BY, DATEDIFF(SECOND FROM STAMPED_AT TO CURRENT_TIMESTAMP), "
                           "DATEDIFF(SECOND FROM ENTERED_AT TO STAMPED_AT) from PT_COUNT order by ENTRY_ID");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][0].toDouble(), 10.0);
    EXPECT_EQ(r[1][0].toDouble(), 8.0); // both quantity rows of the document's warehouse
    EXPECT_EQ(std::string(r[0][1].bytes()), owner);
    EXPECT_LT(r[0][2].toDouble(), 60.0); // now, not when the client said
    EXPECT_EQ(r[0][3].toDouble(), 0.0);  // never later than it was stored
    // The line follows its entry in the same transaction.
    EXPECT_EQ(db.number("select PT_QTY from PT_SUB"), 3.0);
    EXPECT_EQ(db.number("select ER_QTY from PT_SUB"), -7.0);
}

TEST_P(Ledger, EntriesAreOnlyAddedAndGoOnlyWithTheirDocument)
{
    countAs(CLERK, 4);
    EXPECT_EQ(db.number("select PT_QTY from PT_SUB"), 4.0);
    EXPECT_EQ(db.number("select BOOK_QTY from PT_COUNT"), 10.0);
    EXPECT_EQ(std::string(db.rows("select STAMPED_BY from PT_COUNT").at(0).at(0).bytes()), clerkName);
    struct Case {
        const char* user;
        const char* sql;
        const char* refused; // part of the refusal
    };
    const Case cases[] = {
        {nullptr, "update PT_COUNT set QTY = 5000", "只能新增，不能修改"},
        {nullptr, "update PT_COUNT set BOOK_QTY = 0", "只能新增，不能修改"},
        {nullptr, "delete from PT_COUNT", "只隨單據一起刪除"},
        {MGR, "update PT_COUNT set QTY = 5000", "no permission"},
        {CLERK, "delete from PT_COUNT", "no permission"},
        // What planted a difference: a clerk changes no line and no stock.
        {CLERK, "update PT_SUB set ER_QTY = 5000, NOW_QTY = 0 where PROD_ID = 'P1'", "no permission"},
        {CLERK, "update PT_SUB set PT_QTY = 5000 where PROD_ID = 'P1'", "no permission"},
        {CLERK, "update STORE_QTY set NOW_QTY = 5000", "no permission"},
        {CLERK, "insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLIED_AT, MOVEMENTS) "
                  "values ('X', 'X', CURRENT_TIMESTAMP, 0)", "no permission"},
        {CLERK, "update PT_MASTER set STOCK_ID = 'W02'", "no permission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "owner") + ": " + c.sql);
        EXPECT_NE(refusal(c.user, c.sql).find(c.refused), std::string::npos) << refusal(c.user, c.sql);
    }
    EXPECT_EQ(db.number("select sum(QTY) from PT_COUNT"), 4.0);
    EXPECT_EQ(db.number("select ER_QTY from PT_SUB"), -6.0);
    // The document takes its counts with it.
    EXPECT_EQ(refusal(nullptr, "delete from PT_MASTER"), "");
    EXPECT_EQ(db.number("select count(*) from PT_COUNT"), 0.0);
}

TEST_P(Ledger, AnAdjustedDocumentIsSealedForEveryAccount)
{
    db.exec("insert into PT_RECOUNT (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, MARKED_AT) "
            "values (?, 'P1', 'W01', 'A01', CURRENT_TIMESTAMP)",
            {data::Value::fromBytes(kDoc)});
    db.exec("insert into PT_TOLERANCE (MASTERBILLID, QTY_PERCENT) values (?, 5)", {data::Value::fromBytes(kDoc)});
    countAs(CLERK, 12);
    db.reconnectAs(MGR);
    ASSERT_EQ(adjustStock(db.connection, kDoc, "MGR", "2026/12/23"), 1);
    const std::string doc = "'" + kDoc + "'";
    const char* const changes[] = {
        "update PT_MASTER set CHG_USER = 'X'",
        "update PT_MASTER set MASTERBILLID = '209912310001'",
        "delete from PT_MASTER",
        "update PT_SUB set REMARK = 'X'",
        "delete from PT_SUB",
        "insert into PT_SUB (MASTERBILLID, PROD_ID) values ('202612220001', 'P9')",
        "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, ENTERED_AT) "
        "values (9, '202612220001', 'P1', 'W01', 'A01', 1, 'S', CURRENT_TIMESTAMP)",
        "update PT_RECOUNT set USER_ID = 'X'",
        "delete from PT_RECOUNT",
        "insert into PT_RECOUNT (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, MARKED_AT) "
        "values ('202612220001', 'P2', 'W01', 'A01', CURRENT_TIMESTAMP)",
        "update PT_TOLERANCE set QTY_PERCENT = 50",
        "delete from PT_TOLERANCE",
    };
    // The owner and an account with every right are refused by the seal, in words naming the
    // document and its adjustment; the others by the seal or by their rights.
    for (const char* user : {static_cast<const char*>(nullptr), MAKER, MGR, CLERK}) {
        const bool mayTry = !user || user == MAKER;
        for (const char* sql : changes) {
            SCOPED_TRACE(std::string(user ? user : "owner") + ": " + sql);
            const std::string why = refusal(user, sql);
            const bool sealed = why.find("盤點單 202612220001 已於 2026/12/23 調整庫存") != std::string::npos;
            if (mayTry)
                EXPECT_TRUE(sealed) << why;
            else
                EXPECT_TRUE(sealed || why.find("no permission") != std::string::npos) << why;
        }
    }
    EXPECT_EQ(db.number("select count(*) from PT_MASTER"), 1.0);
    EXPECT_EQ(db.number("select count(*) from PT_SUB"), 1.0);
    EXPECT_EQ(db.number("select count(*) from PT_COUNT"), 1.0);
    EXPECT_EQ(db.number("select count(*) from PT_RECOUNT"), 1.0);
    EXPECT_EQ(db.number("select QTY_PERCENT from PT_TOLERANCE"), 5.0);
    // Another document is not sealed by this one.
    db.document("202612220002");
    EXPECT_EQ(refusal(CLERK, "insert into PT_SUB (MASTERBILLID, PROD_ID) values ('202612220002', 'P1')"), "");
}

INSTANTIATE_TEST_SUITE_P(Accounts, Ledger, ::testing::Values(Engine::Embedded, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::Server ? "Server" : "Embedded";
                         });

} // namespace
