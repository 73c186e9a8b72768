// varnok-db as a person runs it: exit codes and messages.
#include "data/firebird/fb.h"
#include "schema/schema.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace varnok::fb {
namespace {

using test::ChildProcess;

// The tests run the varnok-db program as a child process on databases in a temporary folder and
// check its exit code and a part of what it prints. They then open the same files through the
// embedded engine to see what the program really did. The helpers count products, build a database
// that lacks what an upgrade adds, and list the indexes of PT_SUB. Exit code 0 stands for success,
// 1 for work that failed and 2 for a wrong command line.
std::int64_t products(const std::string& path)
{
    Attachment att = Attachment::connect(test::embeddedParams(path));
    Transaction tra(att);
    Statement s(att, tra, "SELECT COUNT(*) FROM PRODUCT");
    ResultSet rs = s.open(tra);
    std::vector<data::Value> row;
    // A COUNT(*) gives one row even for an empty table; were there none, at() below would throw.
    rs.fetch(row);
    return row.at(0).toInt();
}

TEST(VarnokDb, CreatesDatabasesAndSaysWhyWhenItCannot)
{
    test::TempDir dir("varnok-db");
    const std::string demo = (dir / "demo.fdb").string();
    const std::string big = (dir / "big.fdb").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* messagePart;
    };
    // The cases build on each other: the first create makes the file that the second one finds in
    // its way, and "schema" then fails on the tables already in it. The refused "drop" leaves it
    // for the count at the end.
    const Case cases[] = {
        {{}, 2, "usage: varnok-db create DATABASE"},
        {{"create", demo, "--demo"}, 0, "created"},
        {{"create", demo}, 1, "File exists"},
        {{"schema", demo}, 1, "PT_MASTER"},
        {{"create", big, "--products", "300"}, 0, "300 generated products"},
        {{"create", (dir / "x.fdb").string(), "--products", "many"}, 2, "--products needs a number, not 'many'"},
        {{"create", (dir / "x.fdb").string(), "--password", "secret"}, 2, "unknown option '--password'"},
        {{"drop", demo}, 2, "unknown command 'drop'"},
        {{"schema", (dir / "none.fdb").string()}, 1, "none.fdb"},
    };
    for (const Case& c : cases) {
        // Every case with arguments has at least two; one with a single argument would read past
        // the end here.
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " " + c.args[1]);
        // The last argument joins standard error to the output, so a message is found whichever of
        // the two it was written to.
        ChildProcess tool(VARNOK_DB_TOOL, c.args, {}, true);
        // Read to the end before waiting: a program that fills the pipe while nobody reads would
        // never finish.
        const std::string out = tool.readAll();
        EXPECT_EQ(tool.wait(), c.exitCode) << out;
        EXPECT_NE(out.find(c.messagePart), std::string::npos) << out;
    }
    // The demo data only has to be of a useful size, while --products promises an exact number.
    EXPECT_GE(products(demo), 200);
    EXPECT_EQ(products(big), 300);
}

TEST(VarnokDb, GrantGivesAClerkTheCountWindowsTablesAndNoMore)
{
    test::TempDir dir("varnok-db-grant");
    const std::string db = (dir / "store.fdb").string();
    auto run = [&](const std::vector<std::string>& args, int exitCode, const char* messagePart) {
        ChildProcess tool(VARNOK_DB_TOOL, args, {}, true);
        const std::string out = tool.readAll();
        EXPECT_EQ(tool.wait(), exitCode) << out;
        EXPECT_NE(out.find(messagePart), std::string::npos) << out;
    };
    run({"create", db, "--demo"}, 0, "created");
    // Names that would change the statement are refused before anything is granted.
    run({"grant", db, "CLERK; DROP TABLE PT_SUB"}, 1, "is no user name");
    run({"grant", db, "PUBLIC --"}, 1, "is no user name");
    // Account names are folded to upper case unless quoted, so each spelling would mean the same
    // PUBLIC.
    for (const char* everyone : {"PUBLIC", "public", "Public"})
        run({"grant", db, everyone}, 1, "PUBLIC is every account on the server");
    run({"grant", db, "public", "--results-manager"}, 1, "PUBLIC is every account on the server");
    // A missing user is a wrong command line and so ends with 2, unlike the names above, which are
    // refused with 1.
    run({"grant", db}, 2, "grant needs the user");

    // The embedded engine checks an account's rights as a server does.
    ConnectParams clerk = test::embeddedParams(db);
    // Without a user the embedded connection is SYSDBA, whom no missing right stops, so the checks
    // below would prove nothing.
    clerk.user = "CLERK";
    // Connects anew for each statement, so rights granted in between count. The connection is made
    // outside the try: if it fails, the test fails instead of reporting a refused statement. Any
    // database error after that gives false, whatever its cause.
    auto tryAs = [&](const char* sql) {
        Attachment att = Attachment::connect(clerk);
        try {
            // A select has to be opened and read, anything else is executed directly; the test
            // goes by the first six letters, so the statement must start with SELECT in capitals.
            if (std::string_view(sql).substr(0, 6) == "SELECT") {
                Transaction tra(att);
                Statement s(att, tra, sql);
                ResultSet rs = s.open(tra);
                std::vector<data::Value> row;
                rs.fetch(row);
            } else {
                att.executeImmediate(sql);
            }
            return true;
        } catch (const DatabaseError&) {
            return false;
        }
    };
    // The same statement is tried before and after the grant, so its first refusal can only come
    // from the missing rights and not from a mistake in the text.
    const char* const reads = "SELECT COUNT(*) FROM PT_MASTER";
    EXPECT_FALSE(tryAs(reads));
    // Given in lower case, the name still has to reach the account CLERK that tryAs connects as.
    run({"grant", db, "clerk"}, 0, "may now use the count window");
    EXPECT_TRUE(tryAs(reads));
    EXPECT_TRUE(tryAs("INSERT INTO PT_MASTER (MASTERBILLID) VALUES ('202612229999')"));
    // The document has no lines, but rights are checked for the statement and not for the rows it
    // finds.
    EXPECT_TRUE(tryAs("DELETE FROM PT_SUB WHERE MASTERBILLID = '202612229999'"));
    // The document's counts go with it through the trigger's rights, not the clerk's.
    EXPECT_TRUE(tryAs("DELETE FROM PT_MASTER WHERE MASTERBILLID = '202612229999'"));
    // What the trigger may do for the clerk stays closed to the clerk directly.
    EXPECT_FALSE(tryAs("DELETE FROM PT_COUNT"));
    EXPECT_TRUE(tryAs("INSERT INTO SYS_FORMDATA (FORM_NAME) VALUES ('X')"));
    EXPECT_TRUE(tryAs("SELECT COUNT(*) FROM PRODUCT"));
    // Products can be read, as the line before shows, but not changed, and neither can the stock
    // quantities.
    EXPECT_FALSE(tryAs("DELETE FROM PRODUCT"));
    EXPECT_FALSE(tryAs("UPDATE STORE_QTY SET NOW_QTY = 0"));
}

// A suite database as the suite makes it: its tables, lines indexed by the number alone, and a
// line in them; `extra` is run after.
std::string suiteMadeElsewhere(const test::TempDir& dir, const char* name, const char* extra = nullptr)
{
    const std::string path = (dir / name).string();
    Attachment att = Attachment::create(test::embeddedParams(path));
    schema::runScript(att, schema::suiteSql());
    att.executeImmediate("CREATE INDEX IX_SUITE_PT_SUB ON PT_SUB (MASTERBILLID)");
    // This line is counted again after the upgrade, to show that the data was kept.
    att.executeImmediate("INSERT INTO PT_SUB (MASTERBILLID, PROD_ID) VALUES ('202601010001', 'P1')");
    if (extra)
        att.executeImmediate(extra);
    // The program opens the file from another process, so our connection is ended before the path
    // is handed on.
    att.detach();
    return path;
}

// The indexes of PT_SUB, each as its columns joined by commas.
std::multiset<std::string> lineIndexes(const std::string& path)
{
    Attachment att = Attachment::connect(test::embeddedParams(path));
    std::map<std::string, std::string> columns;
    // The names are trimmed because system columns may be padded with blanks. Ordering by index
    // and then by position brings the columns in the order the index has them.
    for (const auto& row : test::rows(att, "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
                                           "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                           "WHERE i.RDB$RELATION_NAME = 'PT_SUB' ORDER BY 1, s.RDB$FIELD_POSITION")) {
        std::string& c = columns[std::string(row.at(0).bytes())];
        // An index on two columns grows from "MASTERBILLID" to "MASTERBILLID,PROD_ID".
        c += (c.empty() ? "" : ",") + std::string(row.at(1).bytes());
    }
    // The names are dropped, so an index counts by its columns whatever it is called. Being a
    // multiset, it shows two indexes on the same columns as two entries, which a set would hide.
    std::multiset<std::string> out;
    for (const auto& [name, c] : columns)
        out.insert(c);
    return out;
}

TEST(VarnokDb, UpgradeAddsWhatThisVersionNeedsOnceAndSaysWhat)
{
    test::TempDir dir("varnok-db-upgrade");
    struct Case {
        const char* what;
        std::string database;
        int exitCode;
        std::vector<const char*> said;
        std::vector<const char*> notSaid;
        std::multiset<std::string> lineIndexesAfter; // empty: not looked at
    };
    const std::string elsewhere = suiteMadeElsewhere(dir, "elsewhere.fdb");
    // The store already has an index on the two columns the upgrade wants, under a name of its
    // own.
    const std::string ownIndex = suiteMadeElsewhere(
        dir, "ownindex.fdb", "CREATE INDEX IX_STORE_LINES ON PT_SUB (MASTERBILLID, PROD_ID)");
    const std::string noStockIndex =
        suiteMadeElsewhere(dir, "nostockindex.fdb", "DROP INDEX IX_STORE_QTY_PROD_STOCK");
    const std::string empty = (dir / "empty.fdb").string();
    // A valid database without a single table, as opposed to the path further down where no file
    // exists.
    Attachment::create(test::embeddedParams(empty)).detach();
    // The index on the number alone stays, and one on number and product stands beside it. The
    // store with its own index must end with the same two, not with a third.
    const std::multiset<std::string> upgraded{"MASTERBILLID", "MASTERBILLID,PROD_ID"};
    // "The same again" must come after "made elsewhere": it runs on the file that case upgraded
    // and expects nothing more to be added.
    const Case cases[] = {
        {"made elsewhere", elsewhere, 0,
         {"added index IX_PT_SUB_LINE on PT_SUB (MASTERBILLID, PROD_ID)", "added table PT_APPLY",
          "added sequence GEN_PT_COUNT", "added index IX_PRODUCT_BARCODE on PRODUCT (PROD_BARCODE)",
          "added trigger PT_MASTER_BD_RESULTS", "added rights of trigger PT_MASTER_BD_RESULTS on PT_COUNT",
          "added column PT_COUNT.BOOK_QTY", "added trigger PT_COUNT_BI_STAMP", "added trigger PT_SUB_BIUD_SEALED",
          "added table PT_ADJUST_MOVE", "added table PT_ADJUST_TURN"},
         {"already", "IX_STORE_QTY_PROD_STOCK"}, upgraded},
        {"a stock table without an index", noStockIndex, 0,
         {"added index IX_STORE_QTY_PROD_STOCK on STORE_QTY (PROD_ID, STOCK_ID)"}, {"already"}, upgraded},
        {"the same again", elsewhere, 0, {"already has what this version needs"}, {"added"}, upgraded},
        {"the line index under a name of the store's", ownIndex, 0, {"added table PT_APPLY"}, {"IX_PT_SUB_LINE"},
         upgraded},
        {"no suite tables", empty, 1, {"has no table PT_MASTER"}, {"added"}, {}},
        {"no database", (dir / "none.fdb").string(), 1, {"none.fdb"}, {"added"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess tool(VARNOK_DB_TOOL, {"upgrade", c.database}, {}, true);
        const std::string out = tool.readAll();
        EXPECT_EQ(tool.wait(), c.exitCode) << out;
        for (const char* text : c.said)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        for (const char* text : c.notSaid)
            EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
        // The cases that fail leave the set empty, as there is no PT_SUB to look at, or no
        // database to open.
        if (!c.lineIndexesAfter.empty()) {
            EXPECT_EQ(lineIndexes(c.database), c.lineIndexesAfter);
        }
    }
    // The lines were kept, and a database made by this version needs nothing.
    Attachment att = Attachment::connect(test::embeddedParams(elsewhere));
    EXPECT_EQ(test::rows(att, "SELECT COUNT(*) FROM PT_SUB").at(0).at(0).toInt(), 1);
    att.detach();
    ChildProcess fresh(VARNOK_DB_TOOL, {"upgrade", test::freshDatabase("upgraded")}, {}, true);
    EXPECT_NE(fresh.readAll().find("already has what this version needs"), std::string::npos);
    EXPECT_EQ(fresh.wait(), 0);
}

} // namespace
} // namespace varnok::fb
