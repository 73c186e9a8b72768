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

} // namespace
} // namespace varnok::fb
