// Two workstations counting one document on the shared server at the same time.
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "documents/results/scan.h"
#include "settings/namedconnection.h"
#include "tests/documents/results/resultsfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace varnok;
using namespace varnok::documents;
using namespace varnok::documents::results;
using test::b5;
using test::key;

namespace {

// The document number both tests and workstations use; each test makes a new database, so the
// number never clashes.
const std::string kDoc = "202612220001";

// The user is passed twice: inside p for the fixture's own attachments, and as the third argument
// so that the written connections file names it.
std::unique_ptr<test::ResultsDb> serverDb()
{
    std::string db = test::freshServerDatabase("results");
    fb::ConnectParams p = test::serverParams(db);
    return std::make_unique<test::ResultsDb>(db, p, p.user);
}

// A clerk's workstation: its own connection, its own view of the lines.
struct Clerk {
    data::Connection connection{QStringLiteral("SQLConnection1")};
    ResultLines lines;
    PendingCounts pending;
    std::string user;
    explicit Clerk(std::string u)
        : user(std::move(u))
    {
        // Opens through the connections file that ResultsDb wrote, so a ResultsDb must exist
        // before a Clerk is built.
        connection.open(settings::namedConnection("Tolmar"));
        // Loaded once here. What another clerk saves later is not fetched until load() is called
        // again.
        lines.load(connection, kDoc);
    }
    void scan(const QString& code, const std::string& location)
    {
        ScanContext at{kDoc, "W01", location, "t"};
        // The parsed scan is dereferenced without a check, so code must be text that parseScan
        // accepts.
        scanCode(connection, at, lines, pending, *parseScan(code));
        // Saving after every scan makes the two clerks' saves interleave instead of arriving as
        // two large batches.
        saveCounts(connection, kDoc, user, pending, &lines);
    }
};

TEST(ResultsServer, TwoClerksScanningOneLineAndTheirOwnLoseAndDoubleNothing)
{
    auto db = serverDb();
    db->document(kDoc);
    db->line(kDoc, "SHARED", 100, "A01");
    db->line(kDoc, "MINE-A", 5, "A01");
    db->line(kDoc, "MINE-B", 5, "B02");
    constexpr int kScans = 60;
    std::atomic<int> ready{0};
    std::string errors;
    auto clerk = [&](const char* user, const char* own, const char* location) {
        try {
            Clerk c(user);
            // Raised only after the Clerk has opened and loaded, so both workstations start from
            // the uncounted lines and scan at the same time.
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            for (int i = 0; i < kScans; ++i) {
                c.scan(QStringLiteral("SHARED"), "A01");
                c.scan(QString::fromLatin1(own), location);
            }
        } catch (const std::exception& e) {
            // An exception that left a thread function would end the whole process, so its text is
            // kept and checked after the joins.
            errors += e.what();
        }
    };
    std::thread a(clerk, "U01", "MINE-A", "A01");
    std::thread b(clerk, "U02", "MINE-B", "B02");
    a.join();
    b.join();
    ASSERT_EQ(errors, "");
    EXPECT_EQ(db->number("select PT_QTY from PT_SUB where PROD_ID = 'SHARED'"), 2.0 * kScans);
    // Two clerks with 60 scans each give 120 counted; less the 100 on hand, the difference is 20.
    EXPECT_EQ(db->number("select ER_QTY from PT_SUB where PROD_ID = 'SHARED'"), 2.0 * kScans - 100);
    EXPECT_EQ(db->number("select PT_QTY from PT_SUB where PROD_ID = 'MINE-A'"), 1.0 * kScans);
    EXPECT_EQ(db->number("select PT_QTY from PT_SUB where PROD_ID = 'MINE-B'"), 1.0 * kScans);
    EXPECT_EQ(db->number("select count(*) from PT_COUNT where PROD_ID = 'SHARED' and USER_ID = 'U01'"), kScans);
    EXPECT_EQ(db->number("select count(*) from PT_COUNT where PROD_ID = 'SHARED' and USER_ID = 'U02'"), kScans);
}

TEST(ResultsServer, TwoClerksTypingOverOneLineEachMoveItFromWhatTheySaw)
{
    auto db = serverDb();
    db->document(kDoc);
    db->line(kDoc, "P1", 10, "A01");
    Clerk a("U01"), b("U02");
    a.pending.typed(key("P1"), std::nullopt, 4.0); // A counted the front of the shelf
    b.pending.typed(key("P1"), std::nullopt, 3.0); // B the back, at the same time
    saveCounts(a.connection, kDoc, a.user, a.pending, &a.lines);
    saveCounts(b.connection, kDoc, b.user, b.pending, &b.lines);
    // Both clerks saw no count, so their saves move the line by +4 and then +3. Storing the typed
    // value itself would have left 3.
    EXPECT_EQ(db->number("select PT_QTY from PT_SUB"), 7.0);
    // B sees A's count after a refresh and corrects the total.
    b.lines.load(b.connection, kDoc);
    EXPECT_EQ(b.lines.at(0).ptQty(), 7.0);
    // Typing 6 over a shown 7 is a move of -1, so the entries 4, 3 and -1 still add up to the
    // line's count.
    b.pending.typed(key("P1"), 7.0, 6.0);
    saveCounts(b.connection, kDoc, b.user, b.pending, &b.lines);
    EXPECT_EQ(db->number("select PT_QTY from PT_SUB"), 6.0);
    EXPECT_EQ(db->number("select sum(QTY) from PT_COUNT"), 6.0);
}

TEST(ResultsServer, AnAdjustmentWhileAClerkCountsRefusesTheLaterCount)
{
    auto db = serverDb();
    db->document(kDoc);
    // The adjustment needs this STORE_QTY row: its 10 on hand becomes the 1 that was scanned.
    db->product("P1", "1", 10.0);
    db->line(kDoc, "P1", 10, "A01");
    Clerk a("U01"), manager("MGR");
    a.scan(QStringLiteral("P1"), "A01");
    adjustStock(manager.connection, kDoc, manager.user, "2026/12/22");
    EXPECT_THROW(a.scan(QStringLiteral("P1"), "A01"), CountsRefused);
    EXPECT_EQ(db->storeQty("P1"), 1.0);
    // The document can be adjusted once; a second attempt from another workstation is refused as
    // well.
    EXPECT_THROW(adjustStock(a.connection, kDoc, a.user, "2026/12/22"), CountsRefused);
}

} // namespace
