// Connections: embedded sharing between processes, and the errors a person sees when a
// connection cannot be made.
#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <ibase.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnok::fb {
namespace {

using data::Value;
using test::ChildProcess;

// Each call starts its own transaction, so the count does not depend on what a caller's older
// transaction can see. The fetch check does not stop the function; without a row, `at(0)` throws.
std::int64_t countEmployees(Attachment& att)
{
    Transaction tra(att);
    Statement count(att, tra, "SELECT COUNT(*) FROM EMPLOYEE");
    ResultSet rs = count.open(tra);
    std::vector<Value> row;
    EXPECT_TRUE(rs.fetch(row));
    return row.at(0).toInt();
}

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // The address is zeroed, so the bind asks for port 0 and the system picks a free one.
    // `getsockname` reads the choice back in network byte order, hence `ntohs`. The socket never
    // listens and is closed before the port is used.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

TEST(EmbeddedSharing, TwoProcessesOpenOneDatabaseFileAtOnce)
{
    const std::string db = test::freshDatabase("sharing");
    ChildProcess other(VARNOK_FBPROBE, {"hold", db});
    // The probe commits its own employee before it prints this word, so waiting for it makes the
    // count of 1 below certain.
    ASSERT_EQ(other.readLine(), "attached");

    // While the other process holds the file open, this one reads its row and adds one.
    Attachment att = Attachment::connect(test::embeddedParams(db));
    EXPECT_EQ(countEmployees(att), 1);
    {
        // The insert must be committed before "go" is sent: the probe counts as soon as it gets
        // the line and has to find both rows, its own and this one.
        Transaction tra(att);
        Statement(att, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID) VALUES ('HERE')").execute(tra);
        tra.commit();
    }
    other.writeLine("go");
    EXPECT_EQ(other.readLine(), "employees 2");
    EXPECT_EQ(other.wait(), 0);
}

TEST(EmbeddedSharing, TwoAttachmentsOfOneProcessSeeEachOthersCommits)
{
    const std::string db = test::freshDatabase("twice");
    Attachment first = Attachment::connect(test::embeddedParams(db));
    Attachment second = Attachment::connect(test::embeddedParams(db));
    Transaction tra(first);
    Statement(first, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID) VALUES ('E1')").execute(tra);
    // The row is still uncommitted here, so the second attachment counts 0; after the commit the
    // same query gives 1.
    EXPECT_EQ(countEmployees(second), 0);
    tra.commit();
    EXPECT_EQ(countEmployees(second), 1);
}

// One failed connection: the text its message must contain, and whether the error must count as a
// lost connection.
struct ConnectCase {
    const char* name;
    std::string database;
    const char* messagePart;
    bool lost;
};

// Does nothing when called; the test only compares its address.
void onInterrupt(int) {}

TEST(EmbeddedEngine, LeavesTheSignalsThatEndAProgramAsTheProgramSetThem)
{
    // One signal gets a handler and the other the default action, so a replacement of either kind
    // is noticed. Both are set before the engine is attached.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, SIG_DFL);
    {
        Attachment att = Attachment::connect(test::embeddedParams(test::freshDatabase("signals")));
        EXPECT_EQ(countEmployees(att), 0);
        att.detach();
    }
    // With a null new action, `sigaction` only reports the current one and changes nothing.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &onInterrupt);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // Signal actions belong to the whole process, so the handler is taken out again for the tests
    // that follow. SIGTERM already has its default.
    std::signal(SIGINT, SIG_DFL);
}

TEST(ConnectErrors, SayWhatWentWrongQuickly)
{
    const std::string closed = "127.0.0.1/" + std::to_string(closedPort()) + ":/tmp/nothing.fdb";
    const ConnectCase cases[] = {
        {"no file", "/tmp/varnok-no-such-folder/none.fdb", "/tmp/varnok-no-such-folder/none.fdb", false},
        {"nothing listens on the port", closed, "127.0.0.1", true},
        {"no database named", "", "No database is named", false},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        try {
            ConnectParams p;
            p.database = c.database;
            p.user = "SOMEONE";
            p.password = "not-shown-anywhere";
            Attachment::connect(p);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "connected";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
            // The message may name the database but must not repeat the password.
            EXPECT_EQ(std::string(e.what()).find("not-shown-anywhere"), std::string::npos);
            EXPECT_EQ(e.connectionLost(), c.lost) << e.what();
            // Only a named database has to yield a nonzero error code; the case with an empty name
            // is checked by its message alone.
            if (!c.database.empty()) {
                EXPECT_NE(e.primaryCode(), 0);
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(ConnectErrors, ClosedPortIsANetworkError)
{
    ConnectParams p;
    p.database = "127.0.0.1/" + std::to_string(closedPort()) + ":/tmp/nothing.fdb";
    p.user = "SOMEONE";
    try {
        Attachment::connect(p);
        FAIL() << "connected";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.hasCode(isc_network_error)) << e.what();
        // SQLSTATE class 08 is the standard's class for connection exceptions.
        EXPECT_EQ(e.sqlState(), "08006");
    }
}

TEST(ClientLibrary, AMissingLibraryIsReportedByName)
{
    // The variable is set for the child process, so the library this process uses is unaffected.
    // The probe exits with 3 when it catches a database error, and prints the message this test
    // searches.
    ChildProcess probe(VARNOK_FBPROBE, {"connect", test::freshDatabase("nolib")},
                       {"VARNOK_FB_CLIENT_LIBRARY=libfbclient-missing.so.2"});
    const std::string out = probe.readAll();
    EXPECT_EQ(probe.wait(), 3);
    EXPECT_NE(out.find("The Firebird client library libfbclient-missing.so.2 cannot be loaded: "), std::string::npos)
        << out;
}

TEST(ClientLibrary, DatabaseNamesOfServersAndFiles)
{
    // A host before the first colon makes it a server name, even when a Windows drive follows: in
    // "server:C:\db\demo.fdb" the second colon belongs to the path.
    const std::pair<const char*, bool> cases[] = {
        {"/var/db/demo.fdb", false},     {"./demo.fdb", false},
        {"demo.fdb", false},             {"localhost:/var/db/demo.fdb", true},
        {"127.0.0.1/3051:/db.fdb", true}, {"server:C:\\db\\demo.fdb", true},
    };
    for (const auto& [name, server] : cases)
        EXPECT_EQ(isServerDatabase(name), server) << name;
}

} // namespace
} // namespace varnok::fb
