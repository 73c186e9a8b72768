// A master dataset and its detail stored as one unit on a real database.
#include "data/errors.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"
#include "tests/support/qtgtest.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;

namespace {

struct Document {
    std::string path = test::freshDatabase("masterdetail");
    test::ConnectionsFile file{path};
    data::Connection conn;
    data::Connection other{QStringLiteral("Other")}; // another workstation
    data::SqlProvider masterProvider{conn, QStringLiteral("select MASTERBILLID, BILL_DATE from PT_MASTER"), false};
    data::SqlProvider lineProvider{conn, QStringLiteral("select MASTERBILLID, PROD_ID from PT_SUB"), true};
    data::ClientDataSet master{QStringLiteral("M")};
    data::ClientDataSet lines{QStringLiteral("L")};

    Document()
    {
        conn.open(settings::namedConnection("Tolmar"));
        other.open(settings::namedConnection("Tolmar"));
        master.addField(data::FieldDef::text("MASTERBILLID", 20, {}, true));
        master.addField(data::FieldDef::text("BILL_DATE", 10));
        lines.addField(data::FieldDef::text("MASTERBILLID", 20));
        lines.addField(data::FieldDef::text("PROD_ID", 20));
        master.setProvider(&masterProvider);
        lines.setProvider(&lineProvider);
        lines.setMaster(&master, QStringLiteral("MASTERBILLID"));
        master.open();
    }
    void loadLines(const char* number)
    {
        lines.close();
        lines.setCommandText(QStringLiteral("select MASTERBILLID, PROD_ID from PT_SUB where MASTERBILLID = ?"),
                             {big5(number)});
        lines.open();
    }
    void line(const char* product)
    {
        lines.append();
        lines.fieldByName("MASTERBILLID").setValue(master.fieldByName("MASTERBILLID").value());
        lines.fieldByName("PROD_ID").setAsString(QString::fromUtf8(product));
    }
    // What the other workstation sees.
    int count(const char* sql, const char* number)
    {
        data::SqlQuery q(other, "Q");
        q.setSql(QString::fromUtf8(sql), {big5(number)});
        q.open();
        return static_cast<int>(q.fieldValue(QStringLiteral("N")).toInt());
    }
    int headers(const char* n) { return count("select count(*) as N from PT_MASTER where MASTERBILLID = ?", n); }
    int linesOf(const char* n) { return count("select count(*) as N from PT_SUB where MASTERBILLID = ?", n); }
    void exec(const char* sql, const char* number)
    {
        data::SqlQuery q(other, "Q");
        q.setSql(QString::fromUtf8(sql), {big5(number)});
        q.execSql();
    }
};

} // namespace

TEST(MasterDetail, PostingTheMasterStoresItWithItsLinesInOneTransaction)
{
    Document d;
    bool heldInTransaction = false;
    d.master.beforeStore = [&](data::ClientDataSet&) { heldInTransaction = d.conn.inTransaction(); };
    d.master.append();
    d.master.fieldByName("MASTERBILLID").setAsString("D1");
    d.loadLines("D1");
    d.line("P1");
    d.line("P2"); // still being inserted: the post ends it
    d.master.post();

    EXPECT_TRUE(heldInTransaction);
    EXPECT_FALSE(d.conn.inTransaction());
    EXPECT_EQ(d.headers("D1"), 1);
    EXPECT_EQ(d.linesOf("D1"), 2);
    // Both logs are empty once the server holds everything: an apply sends nothing more.
    EXPECT_EQ(d.master.changeCount(), 0);
    EXPECT_EQ(d.lines.changeCount(), 0);
    EXPECT_EQ(d.master.applyUpdates(0), 0);
    EXPECT_EQ(d.headers("D1"), 1);
}

TEST(MasterDetail, ARefusalKeepsEveryChangeOfBothAndTheServerNone)
{
    Document d;
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D1"); // taken elsewhere
    d.master.close();
    d.master.open();
    d.master.append();
    d.master.fieldByName("MASTERBILLID").setAsString("D1");
    d.master.fieldByName("BILL_DATE").setAsString("2026/12/22");
    d.loadLines("D1");
    d.line("P1");
    d.line("P2");
    d.lines.post();
    // The header is refused: nothing of the lines stays.
    EXPECT_THROW(d.master.post(), data::ApplyError);
    EXPECT_FALSE(d.conn.inTransaction());
    EXPECT_EQ(d.linesOf("D1"), 0);
    EXPECT_EQ(d.master.state(), data::DataSetState::Insert);
    EXPECT_EQ(d.master.fieldByName("BILL_DATE").asString(), "2026/12/22");
    EXPECT_EQ(d.lines.changeCount(), 2);

    // Another number, written into the lines as it is given, and the same post goes through.
    d.master.fieldByName("MASTERBILLID").setAsString("D2");
    EXPECT_EQ(d.lines.fieldByName("MASTERBILLID").asString(), "D2");
    d.master.post();
    EXPECT_EQ(d.headers("D2"), 1);
    EXPECT_EQ(d.linesOf("D2"), 2);
    EXPECT_EQ(d.linesOf("D1"), 0);
}

// Another workstation posts a new document under the same number at the same moment: the
// header goes first and is refused at once, not after the other's commit, and no line is
// written before the form takes another number.
TEST(MasterDetail, ANewKeyHeldUncommittedElsewhereIsRefusedAtOnceBeforeAnyLine)
{
    Document d;
    d.other.startTransaction();
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D1"); // uncommitted
    auto inserts = [&] {
        data::SqlQuery q(d.conn, "Q");
        q.setSql(QStringLiteral("select r.MON$RECORD_INSERTS as N from MON$ATTACHMENTS a join MON$RECORD_STATS r"
                                " on r.MON$STAT_ID = a.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        q.open();
        return q.fieldValue(QStringLiteral("N")).toInt();
    };
    const std::int64_t before = inserts();
    std::vector<std::intptr_t> codes;
    d.master.onStoreRefused = [&](data::ClientDataSet& m, const data::ApplyError& e, int attempt) {
        codes = e.codes();
        m.fieldByName("MASTERBILLID").setAsString("D2");
        return attempt == 1;
    };
    d.master.append();
    d.master.fieldByName("MASTERBILLID").setAsString("D1");
    d.loadLines("D1");
    d.line("P1");
    d.line("P2");
    d.master.post(); // would wait for the other's transaction, which is still running

    EXPECT_FALSE(codes.empty());
    // The refused header (the engine counts it), then the header and the two lines under D2.
    EXPECT_EQ(inserts() - before, 4);
    EXPECT_EQ(d.master.fieldByName("MASTERBILLID").asString(), "D2");
    EXPECT_EQ(d.lines.changeCount(), 0);
    d.other.rollback();
    EXPECT_EQ(d.headers("D1"), 0);
    EXPECT_EQ(d.headers("D2"), 1);
    EXPECT_EQ(d.linesOf("D2"), 2);
    EXPECT_EQ(d.linesOf("D1"), 0);
}

TEST(MasterDetail, ARefusedStoreRunsAgainWhenTheFormTakesAnotherKey)
{
    Document d;
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D1");
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D2");
    std::vector<int> attempts;
    d.master.onStoreRefused = [&](data::ClientDataSet& m, const data::ApplyError&, int attempt) {
        attempts.push_back(attempt);
        EXPECT_FALSE(d.conn.inTransaction()); // rolled back before the form is asked
        m.fieldByName("MASTERBILLID").setAsString(QStringLiteral("D%1").arg(attempt + 1));
        return attempt < 5;
    };
    d.master.append();
    d.master.fieldByName("MASTERBILLID").setAsString("D1");
    d.loadLines("D1");
    d.line("P1");
    d.master.post();
    EXPECT_EQ(attempts, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.master.fieldByName("MASTERBILLID").asString(), "D3");
    EXPECT_EQ(d.linesOf("D3"), 1);
    EXPECT_EQ(d.linesOf("D1") + d.linesOf("D2"), 0);
}

TEST(MasterDetail, AChangedKeyIsWrittenIntoTheLinesThatCarriedTheOldOne)
{
    Document d;
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D1");
    d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'S1')", "D1");
    d.master.close();
    d.master.open();
    d.loadLines("D1");
    d.master.edit();
    d.line("P1");
    d.lines.post();
    d.lines.append();
    d.lines.fieldByName("MASTERBILLID").setAsString("ELSEWHERE"); // a line of no document here
    d.lines.fieldByName("PROD_ID").setAsString("X");
    d.line("P2"); // being inserted while the key changes
    d.master.fieldByName("MASTERBILLID").setAsString("D9");
    std::map<QString, QString> numberOf;
    for (int r = 0; r < d.lines.recordCount(); ++r)
        numberOf[data::fromBig5(d.lines.cell(r, 1).bytes())] = data::fromBig5(d.lines.cell(r, 0).bytes());
    EXPECT_EQ(numberOf, (std::map<QString, QString>{{"S1", "D9"}, {"P1", "D9"}, {"P2", "D9"}, {"X", "ELSEWHERE"}}));
    // The stored line is found by its old number and moves with the document.
    d.master.post();
    EXPECT_EQ(d.headers("D1"), 0);
    EXPECT_EQ(d.linesOf("D1"), 0);
    EXPECT_EQ(d.linesOf("D9"), 3);
}

TEST(MasterDetail, EitherEndOfTheLinkMayGoFirst)
{
    data::ClientDataSet outer;
    {
        data::ClientDataSet detail;
        detail.setMaster(&outer, QStringLiteral("K"));
    }
    outer.addField(data::FieldDef::text("K", 4));
    outer.loadData(outer.fieldDefs(), {});
    outer.append();
    outer.fieldByName("K").setAsString("A"); // no detail left to tell
    outer.cancel();

    auto detail = std::make_unique<data::ClientDataSet>();
    {
        data::ClientDataSet master;
        detail->setMaster(&master, QStringLiteral("K"));
    }
    EXPECT_EQ(detail->master(), nullptr);
}

// A detail given its statement follows its master: it holds the rows of the master's current
// key, fetched once per move, and a cancel of the master undoes what was done to it.
TEST(MasterDetail, TheLinesFollowTheCurrentMasterRowAndGoBackWithItsCancel)
{
    Document d;
    for (const char* n : {"D1", "D2"})
        d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", n);
    d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'S1')", "D1");
    d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'S2')", "D1");
    d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'T1')", "D2");
    int fetches = 0;
    d.lines.afterOpen = [&](data::ClientDataSet&) { ++fetches; };
    d.lines.setDetailCommand(QStringLiteral("select MASTERBILLID, PROD_ID from PT_SUB where MASTERBILLID = ?"));
    d.master.close();
    d.master.open();
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < d.lines.recordCount(); ++r)
            out << data::fromBig5(d.lines.cell(r, 0).bytes()) + "/" + data::fromBig5(d.lines.cell(r, 1).bytes());
        out.sort();
        return out.join(",");
    };
    ASSERT_TRUE(d.master.locate("MASTERBILLID", big5("D1")));
    fetches = 0;
    d.master.next();
    EXPECT_EQ(shown(), "D2/T1");
    EXPECT_EQ(fetches, 1);

    // An edit's lines go with its cancel; a new document's cancel brings back the lines of the
    // document it started from.
    d.master.edit();
    d.line("P9");
    d.master.cancel();
    EXPECT_EQ(shown(), "D2/T1");
    EXPECT_EQ(d.lines.changeCount(), 0);
    d.master.append();
    EXPECT_EQ(shown(), "");
    d.line("P8");
    d.master.cancel();
    EXPECT_EQ(shown(), "D2/T1");
    EXPECT_EQ(d.lines.changeCount(), 0);

    // Another workstation deletes the shown document: the refresh shows another, with its lines.
    d.master.prior();
    EXPECT_EQ(shown(), "D1/S1,D1/S2");
    d.exec("delete from PT_MASTER where MASTERBILLID = ?", "D1");
    fetches = 0;
    d.master.refresh();
    EXPECT_EQ(d.master.fieldByName("MASTERBILLID").asString(), "D2");
    EXPECT_EQ(shown(), "D2/T1");
    EXPECT_EQ(fetches, 1);
    // A refresh that keeps the document keeps its lines as they are.
    d.master.refresh();
    EXPECT_EQ(fetches, 1);
}

// Opening a master fetches a following detail once: the open's own afterScroll fetches nothing.
TEST(MasterDetail, OpeningTheMasterFetchesTheLinesOnce)
{
    Document d;
    d.exec("insert into PT_MASTER (MASTERBILLID) values (?)", "D1");
    d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'S1')", "D1");
    int fetches = 0;
    d.lines.afterOpen = [&](data::ClientDataSet&) { ++fetches; };
    d.lines.setDetailCommand(QStringLiteral("select MASTERBILLID, PROD_ID from PT_SUB where MASTERBILLID = ?"));
    std::vector<int> linesAtMasterEvents;
    d.master.afterOpen = [&](data::ClientDataSet&) { linesAtMasterEvents.push_back(d.lines.recordCount()); };
    d.master.afterScroll = [&](data::ClientDataSet&) { linesAtMasterEvents.push_back(d.lines.recordCount()); };
    d.master.close();
    d.master.open();
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(linesAtMasterEvents, (std::vector<int>{1, 1}));
}
