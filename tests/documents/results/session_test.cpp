// The count session of a document, as a window drives it, on a real embedded database.
#include "documents/core/clock.h"
#include "documents/results/session.h"
#include "tests/documents/results/resultsfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

using namespace varnok;
using namespace varnok::documents;
using namespace varnok::documents::results;
using test::b5;
using test::val;

namespace {

// The refusal texts expected further down spell this number out again, so changing it here means
// changing it there too.
const std::string kDoc = "202612220001";
namespace fs = std::filesystem;

// The session is built on db.connection, so db has to be declared before it: members are built in
// order of declaration and destroyed in reverse.
class Session : public ::testing::Test {
protected:
    test::ResultsDb db;
    CountSession session{db.connection};
    test::TempDir dir{"varnok-session"};

    // Every test starts with three lines nobody has counted yet: P1 with 10 and P2 with 4 in A01,
    // and P2 with 1 in B02. A test that adds lines to the database afterwards opens the document
    // again to see them.
    void SetUp() override
    {
        db.document(kDoc);
        db.line(kDoc, "P1", 10, "A01");
        db.line(kDoc, "P2", 4, "A01");
        db.line(kDoc, "P2", 1, "B02");
        session.setWorkstation({"U01", "S01", "W01"});
        session.open(kDoc, "W01");
    }
    // Finds a line by the key of product, warehouse W01 and location. Several lines may share a
    // key, and then this gives the first of them; -1 means there is none.
    int row(const QString& product, const QString& location = QStringLiteral("A01")) const
    {
        const std::vector<int>& rows = session.lines().rowsOfKey({b5(product), "W01", b5(location)});
        return rows.empty() ? -1 : rows.front();
    }
    // Asks the database, not the session, so it shows what a save really wrote. The query names no
    // document, which is enough while the fixture fills just one.
    std::optional<double> stored(const QString& product, const QString& location = QStringLiteral("A01"))
    {
        return db.number("select PT_QTY from PT_SUB where PROD_ID = ? and PUT_IT = ?", {val(product), val(location)});
    }
    // temppdt.dat as the terminal driver leaves it, in the test's folder.
    std::string records(const std::vector<std::array<const char*, 3>>& rows)
    {
        const std::string file = (dir / "temppdt.dat").string();
        test::writeTerminalRecords(file, rows);
        return file;
    }
};

} // namespace

TEST_F(Session, ATypedCountIsTakenOnceAndOnlyWhenItChangesTheLine)
{
    QSignalSpy changed(&session, &CountSession::lineChanged);
    const int p1 = row("P1");
    EXPECT_FALSE(session.changes(p1, std::nullopt)) << "left as not counted";
    EXPECT_FALSE(session.typeCount(p1, std::nullopt));
    EXPECT_TRUE(session.pending().empty());
    EXPECT_EQ(changed.count(), 0);

    EXPECT_TRUE(session.typeCount(p1, 7.0));
    EXPECT_EQ(session.lines().at(p1).ptQty(), 7.0);
    // The difference is the count less the line's own quantity: 7 - 10 = -3.
    EXPECT_EQ(session.lines().at(p1).erQty(), -3.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), p1);
    // Typing the same 7 again is no change, so it returns false and the one pending count stays
    // the only one.
    EXPECT_FALSE(session.typeCount(p1, 7.0)) << "the count the line shows already";
    EXPECT_EQ(session.pending().size(), 1);

    EXPECT_EQ(session.save(), 1);
    EXPECT_TRUE(session.pending().empty());
    EXPECT_EQ(stored("P1"), 7.0);
    EXPECT_EQ(session.save(), 0) << "nothing left to save";
}

TEST_F(Session, ScansCountAndAFoundLineIsAppendedAndSaid)
{
    db.product("M1", "4719999", 6.0);
    QSignalSpy changed(&session, &CountSession::lineChanged);
    // The text before the star names the product and the number after it the quantity, so this
    // counts 2 of P2 in B02. A scan without a star counts 1, as the M1 row shows after the save.
    std::optional<ScanResult> r = session.scan(QStringLiteral("P2*2"), b5("B02"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->row, row("P2", "B02"));
    r = session.scan(QStringLiteral("4719999"), b5("C03"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, ScanResult::Outcome::FoundInMaster);
    // M1 has no line in this document. The scan finds it by its barcode in the product master and
    // appends a line for it, which is therefore the last row.
    EXPECT_EQ(r->row, session.lines().size() - 1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), r->row);
    EXPECT_FALSE(session.scan(QStringLiteral("P1*x"), {})) << "a quantity that is no number is no scan";
    EXPECT_EQ(session.save(), 2);
    EXPECT_EQ(stored("P2", "B02"), 2.0);
    EXPECT_EQ(db.number("select PT_QTY from PT_SUB where PROD_ID = 'M1'"), 1.0);
}

TEST_F(Session, WithoutADocumentOrOnceAdjustedNothingIsCounted)
{
    session.open({}, {});
    EXPECT_FALSE(session.countsOpen());
    try {
        session.scan(QStringLiteral("P1"), {});
        FAIL() << "a scan without a document";
    } catch (const CountsRefused& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("沒有盤點單據..!"));
    }

    session.open(kDoc, "W01");
    // The count equals the line's quantity of 10, yet it is taken, because an uncounted line
    // differs from one counted as 10. It stays unsaved on purpose, so that the refusal below has
    // something pending to drop.
    ASSERT_TRUE(session.typeCount(row("P1"), 10.0));
    // Another workstation adjusts the stock meanwhile.
    data::Connection other;
    other.open(settings::namedConnection("Tolmar"));
    adjustStock(other, kDoc, "MGR", "2026/12/22");
    try {
        // The session still believes the document is open. The preview finds the other
        // workstation's adjustment, throws, and leaves the document freshly loaded: the adjustment
        // is known, counts are closed and the typed 10 is gone.
        session.previewAdjustment();
        FAIL() << "a second adjustment was offered";
    } catch (const CountsRefused& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("盤點單 202612220001 已於 2026/12/22 由 MGR 調整過庫存，不能再次調整。"));
    }
    ASSERT_TRUE(session.adjustment());
    EXPECT_EQ(session.adjustment()->user, "MGR");
    EXPECT_FALSE(session.countsOpen());
    EXPECT_TRUE(session.pending().empty()) << "the document was opened again";
    // Each way of counting has to refuse by itself, with the same message. The calls sit in
    // lambdas so that each runs inside its own try block, on the rows as they are after the
    // reload.
    for (const auto& count : std::initializer_list<std::function<void()>>{
             [&] { session.typeCount(row("P1"), 3.0); }, [&] { session.scan(QStringLiteral("P1"), {}); },
             [&] { session.setToZero(session.uncounted()); }}) {
        try {
            count();
            FAIL() << "a count of an adjusted document";
        } catch (const CountsRefused& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), adjustedMessage(QStringLiteral("202612220001")));
        }
    }
}

TEST_F(Session, TheUncountedAreSetToZeroByKeyAndCountedByLine)
{
    db.line(kDoc, "P2", 2, "A01"); // a second quantity row of P2 in A01
    session.open(kDoc, "W01");
    ASSERT_TRUE(session.typeCount(row("P1"), 10.0));
    // P1 is counted by now, which leaves P2 in A01 with its rows of 4 and 2, and P2 in B02 with 1:
    // two keys, three lines.
    const Uncounted zero = session.uncounted();
    EXPECT_EQ(zero.entries.size(), 2u) << "one count for both lines of P2 in A01, one for B02";
    EXPECT_EQ(zero.lines, 3u);
    session.setToZero(zero);
    for (int r : session.lines().rowsOfKey({"P2", "W01", "A01"}))
        EXPECT_EQ(session.lines().at(r).ptQty(), 0.0);
    // Saving reports counts by key, not by row: P1, P2 in A01 and P2 in B02 make 3, although four
    // rows are written.
    EXPECT_EQ(session.save(), 3);
    EXPECT_EQ(db.number("select sum(PT_QTY) from PT_SUB where PROD_ID = 'P2'"), 0.0);
    // The sum above skips nulls and would be 0 even if one of the two P2 rows in A01 had been
    // missed. This query proves that both were written.
    EXPECT_EQ(db.number("select count(*) from PT_SUB where PT_QTY is null"), 0.0);
    EXPECT_TRUE(session.uncounted().entries.empty());
}

TEST_F(Session, ATerminalFileIsSummedAndItsUnusableRecordsCountedWithTheDrivers)
{
    EXPECT_FALSE(session.takeTerminalFile((dir / "temppdt.dat").string(), (dir / "rejects.txt").string(), false))
        << "no file at all";
    // The driver's rejects file stands for 2 records, one listed and one in its closing "另有 1 行"
    // line. With the record whose quantity is "x" that makes 3 unusable; a rejects file older than
    // the records is ignored, which leaves 1.
    struct Case {
        const char* what;
        bool rejectsOfTheseRecords;
        int unusable;
    } cases[] = {{"rejects of this import", true, 3}, {"rejects of an earlier import", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = records({{"P1", "A01", "4"}, {"P1", "A01", "2.5"}, {"P2", "A01", "x"}, {"NEW9", "C03", ""}});
        const fs::path rejects = dir / "rejects.txt";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its time is set back and before the session reads it.
        std::ofstream(rejects) << "檔案\t行號\t原因\t內容\n"
                               << "up.csv\t2\t沒有商品編號\tA01,,1\n"
                               << "up.csv\t-\t另有 1 行無法取用，未列出\t\n";
        if (!c.rejectsOfTheseRecords)
            fs::last_write_time(rejects, fs::last_write_time(file) - std::chrono::hours(1));
        const std::optional<TerminalTake> take = session.takeTerminalFile(file, rejects.string(), true);
        ASSERT_TRUE(take);
        EXPECT_EQ(take->records, 4);
        // P1 and NEW9 are taken, P2 is not, as its only record has no usable quantity. The empty
        // quantity of NEW9 is no problem: the list of problems holds the third record alone.
        EXPECT_EQ(take->products, 2);
        EXPECT_EQ(take->unusable, c.unusable);
        ASSERT_EQ(take->problems.size(), 1u);
        EXPECT_EQ(take->problems[0].line, 3);
    }
    // The two P1 records add up to 4 + 2.5 = 6.5. The second import replaces that count; adding to
    // it would give 13.
    EXPECT_EQ(session.lines().at(row("P1")).ptQty(), 6.5) << "replacing, twice";
    session.save();
    EXPECT_EQ(stored("P1"), 6.5);
    EXPECT_EQ(db.number("select count(*) from PT_SUB where PROD_ID = 'NEW9'"), 1.0) << "found once";
}

TEST_F(Session, TheMarksAndTheAdjustmentAreStampedWithTheWorkstationsUser)
{
    db.product("P1", "471P1", 10.0);
    ASSERT_TRUE(session.typeCount(row("P1"), 12.0));
    session.save();
    // P1 was counted 12 against 10, which is 20 percent off and so beyond 5 percent. The two
    // uncounted P2 lines are not marked.
    EXPECT_EQ(session.markBeyond({5.0, std::nullopt}), 1u);
    EXPECT_TRUE(session.lines().at(row("P1")).recount());
    EXPECT_EQ(session.tolerance().percent, 5.0);
    EXPECT_EQ(std::string(db.rows("select USER_ID from PT_RECOUNT")[0][0].bytes()), "U01");
    session.setTolerance({std::nullopt, 100.0});
    // Read back through the connection rather than the session, to show that setting a tolerance
    // stores it with the document at once.
    EXPECT_EQ(loadTolerance(db.connection, kDoc).value, 100.0);
    EXPECT_EQ(session.previewAdjustment().movements.size(), 1u);
    // A fixed clock makes the date of the adjustment predictable. It is put back before the next
    // ASSERT, which could otherwise leave the test early with the clock still fixed for the tests
    // after it.
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 23), QTime(9, 0)); });
    EXPECT_EQ(session.adjust(), 1);
    setClockForTesting({});
    ASSERT_TRUE(session.adjustment());
    EXPECT_EQ(session.adjustment()->user, "U01");
    EXPECT_EQ(session.adjustment()->date, "2026/12/23");
    EXPECT_FALSE(session.countsOpen());
}
