// varnok-db as a person runs it: exit codes and messages.
#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace varnok::fb {
namespace {

using test::ChildProcess;

std::int64_t products(const std::string& path)
{
    Attachment att = Attachment::connect(test::embeddedParams(path));
    Transaction tra(att);
    Statement s(att, tra, "SELECT COUNT(*) FROM PRODUCT");
    ResultSet rs = s.open(tra);
    std::vector<data::Value> row;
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
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0] + " " + c.args[1]);
        ChildProcess tool(VARNOK_DB_TOOL, c.args, {}, true);
        const std::string out = tool.readAll();
        EXPECT_EQ(tool.wait(), c.exitCode) << out;
        EXPECT_NE(out.find(c.messagePart), std::string::npos) << out;
    }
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
    run({"grant", db}, 2, "grant needs the user");

    // The embedded engine checks an account's rights as a server does.
    ConnectParams clerk = test::embeddedParams(db);
    clerk.user = "CLERK";
    auto tryAs = [&](const char* sql) {
        Attachment att = Attachment::connect(clerk);
        try {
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
    const char* const reads = "SELECT COUNT(*) FROM PT_MASTER";
    EXPECT_FALSE(tryAs(reads));
    run({"grant", db, "clerk"}, 0, "may now use the count window");
    EXPECT_TRUE(tryAs(reads));
    EXPECT_TRUE(tryAs("INSERT INTO PT_MASTER (MASTERBILLID) VALUES ('202612229999')"));
    EXPECT_TRUE(tryAs("DELETE FROM PT_SUB WHERE MASTERBILLID = '202612229999'"));
    EXPECT_TRUE(tryAs("INSERT INTO SYS_FORMDATA (FORM_NAME) VALUES ('X')"));
    EXPECT_TRUE(tryAs("SELECT COUNT(*) FROM PRODUCT"));
    EXPECT_FALSE(tryAs("DELETE FROM PRODUCT"));
    EXPECT_FALSE(tryAs("UPDATE STORE_QTY SET NOW_QTY = 0"));
}

} // namespace
} // namespace varnok::fb
