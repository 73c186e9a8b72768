/*
 * Drives the count window through its keys, buttons, controls and datasets, and checks both what
 * it shows and what reached the database. A test makes a fresh database, opens the window through
 * CountHost and reads results back on a second connection, which sees committed rows only. Answers
 * to message boxes must be queued in ScriptedMessages before the key that raises the box. F5
 * starts a document, F7 edits, F8 saves, F9 cancels and F6 deletes. Expected numbers are the eight
 * digits of the document's date and a four-digit sequence, so the first on the fixture's day,
 * 2026/12/22, is 202612220001.
 */
#include "tests/forms/count/countfixture.h"

#include "data/firebird/attachment.h"
#include "data/firebird/statement.h"
#include "data/firebird/transaction.h"
#include "platform/dbcombobox.h"
#include "platform/dbdateedit.h"
#include "platform/dbgrid.h"
#include "platform/dblookupcombo.h"
#include "platform/dbradiogroup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace varnok;
using test::big5;
using data::DataSetState;

namespace {

// Reads from the window's own dataset, so values not yet saved show here. Use host.scalar for what
// the server holds.
QString field(forms::TFormVarnok& f, const char* name)
{
    return f.CDS_PTMaster.fieldByName(QString::fromLatin1(name)).asString();
}

// Leaves the new line pending, without a post. The next append, or the window's own save, has to
// finish it, and several tests rely on that.
void addLine(forms::TFormVarnok& f, const char* product)
{
    f.CDS_PTSUB.append();
    f.CDS_PTSUB.fieldByName("PROD_ID").setAsString(QString::fromUtf8(product));
}

// Counts on the host's connection, so lines still waiting in the window are left out. An unknown
// number gives 0, because count(*) returns a row even when nothing matches.
int linesOnServer(test::CountHost& h, const char* number)
{
    return h.scalar("select count(*) as V from PT_SUB where MASTERBILLID = ?", {big5(number)}).toInt();
}

} // namespace

TEST(CountWindow, OpensOnTheFirstDocumentWithItsLines)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("open"));
    auto f = host.open();
    EXPECT_EQ(f->windowTitle(), "盤點單據");
    EXPECT_EQ(f->objectName(), "FormVarnok");
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_FALSE(f->bsSkinButton1->isEnabled());
    EXPECT_FALSE(f->bsSkinButton2->isEnabled());
    EXPECT_GT(f->CDS_PTMaster.recordCount(), 0);
    // Compared with the server's own count and not with a fixed figure, so the demo data can
    // change without breaking this.
    EXPECT_EQ(f->CDS_PTSUB.recordCount(),
              linesOnServer(host, f->CDS_PTMaster.fieldByName("MASTERBILLID").asString().toLatin1().constData()));
    // The grid: the columns of the lines, titled with their labels.
    auto* model = f->bsSkinDBGrid1->dataSetModel();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles.join(","), "商品編號,商品名稱,商品規格,現有數量,單位,盤點週期,分倉代號,備註");
    EXPECT_EQ(f->bsSkinDBGrid1->columnWidth(0), 98);
    EXPECT_EQ(f->bsSkinDBGrid1->columnWidth(1), 218);
    EXPECT_EQ(f->bsSkinDBGrid1->columnWidth(2), 102);
    // The pick lists: warehouses in id order; each storage location once, the empty one too.
    QStringList stocks, places;
    for (int i = 0; i < f->bsSkinDBComboBox1->count(); ++i)
        stocks << f->bsSkinDBComboBox1->itemText(i);
    for (int i = 0; i < f->bsSkinDBComboBox2->count(); ++i)
        places << f->bsSkinDBComboBox2->itemText(i);
    EXPECT_EQ(stocks, QStringList({"W01", "W02", "W03", "W04"}));
    // removeDuplicates returns how many entries it removed, so 0 proves that no location was
    // listed twice.
    EXPECT_EQ(places.removeDuplicates(), 0);
    EXPECT_TRUE(places.contains(""));
    QStringList sorted = places;
    // A copy is sorted and compared with the list as shown, which checks the order without naming
    // the demo locations.
    sorted.sort();
    EXPECT_EQ(places, sorted);
    // The streamed text is evaluated only when the expectation fails, and then the list has a
    // front element to read.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
}

// Each line the window shows is read from the server once: opening the window and moving to
// a document fetch its lines, not twice.
TEST(CountWindow, ReadsADocumentsLinesOnceWhenOpenedAndWhenMovedTo)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("linesonce"));
    // The line counts differ so that the running totals tell which document was read: 3 after
    // opening, 8 after moving on, 11 after moving back.
    const std::vector<std::pair<const char*, int>> documents = {{"202612200001", 3}, {"202612210001", 5}};
    for (const auto& [number, lines] : documents) {
        host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, '2026/12/20')", {big5(number)});
        for (int i = 0; i < lines; ++i)
            host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, ?)",
                      {big5(number), big5(QStringLiteral("P%1").arg(i))});
    }
    auto f = host.open();
    // What the window's own attachment has read of PT_SUB so far, as the engine counts it.
    auto linesRead = [&] {
        // Has to run on the window's own connection: the query picks the statistics of
        // CURRENT_CONNECTION, and on the host's connection it would count the wrong reads.
        // Sequential and indexed reads are added together, so the result does not depend on the
        // plan the engine chose.
        data::SqlQuery q(f->SQLConnection1, "Q");
        q.setSql(QStringLiteral("select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS as N from MON$ATTACHMENTS a"
                                " join MON$TABLE_STATS t on t.MON$STAT_ID = a.MON$STAT_ID"
                                " join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
                                " where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION and t.MON$TABLE_NAME = 'PT_SUB'"));
        q.open();
        // No row means that the engine has recorded nothing for PT_SUB on this attachment, which
        // counts as no reads.
        return q.isEmpty() ? 0 : q.fieldValue(QStringLiteral("N")).toInt();
    };
    ASSERT_EQ(field(*f, "MASTERBILLID"), "202612200001");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 3);
    EXPECT_EQ(linesRead(), 3);
    QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
    ASSERT_EQ(field(*f, "MASTERBILLID"), "202612210001");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 5);
    EXPECT_EQ(linesRead(), 3 + 5);
    QTest::mouseClick(f->dbSBtnPrior, Qt::LeftButton);
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 3);
    // Going back reads the first document's three lines again. The window does not keep the lines
    // of a document it has left.
    EXPECT_EQ(linesRead(), 3 + 5 + 3);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(CountWindow, RegistersItselfOncePerDatabase)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("register"));
    // The returned window is destroyed at the end of the statement, so the second open meets the
    // row the first one registered and must not add another.
    host.open();
    host.open();
    EXPECT_EQ(host.scalar("select count(*) as V from SYS_FORMDATA where Form_name = 'FormVarnok'"), "1");
    // No condition is needed here: a single row of this form is expected in a fresh database, and
    // scalar reads the first row.
    EXPECT_EQ(host.scalar("select Form_caption as V from SYS_FORMDATA"), "盤點單據");
    EXPECT_EQ(host.scalar("select master_table as V from SYS_FORMDATA"), "PT_MASTER");
}

// Takes one document through its whole life. Each stage starts from the state the one before it
// left, so the first failure is the one to look at.
TEST(CountWindow, NewDocumentPostEditAndDelete)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("lifecycle"));
    auto f = host.open();
    // The starting count is kept so that the checks below can expect one more after the save and
    // the same again after the delete.
    int documents = f->CDS_PTMaster.recordCount();

    test::key(f.get(), Qt::Key_F5);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料新增狀態...");
    EXPECT_EQ(QApplication::focusWidget(), f->bsSkinDBDateEdit1->lineEdit());
    EXPECT_TRUE(f->bsSkinButton1->isEnabled());
    EXPECT_EQ(field(*f, "BILL_DATE"), "2026/12/22");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612220001");
    EXPECT_EQ(field(*f, "STOCK_ID"), "W01");
    EXPECT_EQ(field(*f, "STORE_ID"), "S01");
    EXPECT_EQ(field(*f, "PT_KIND"), "0");
    EXPECT_EQ(f->bsSkinDBRadioGroup1->itemIndex(), 0);
    // These fields must be null and not merely blank, so the test asks isNull instead of comparing
    // the text.
    for (const char* empty : {"EMPLOYEE_ID", "PUT_IT", "PT_CLASS", "PD_ITEMID"})
        EXPECT_TRUE(f->CDS_PTMaster.fieldByName(empty).isNull()) << empty;
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 0);

    // The employee's name comes with the id; an unknown id leaves the name.
    f->CDS_PTMaster.fieldByName("EMPLOYEE_ID").setAsString("E002");
    EXPECT_EQ(field(*f, "EMPLOYEE_NAME"), "林美玲");
    f->CDS_PTMaster.fieldByName("EMPLOYEE_ID").setAsString("NOBODY");
    EXPECT_EQ(field(*f, "EMPLOYEE_NAME"), "林美玲");
    f->CDS_PTMaster.fieldByName("EMPLOYEE_ID").setAsString("E002");
    // Set before the lines are added, because a new line is expected to take its location from the
    // header.
    f->CDS_PTMaster.fieldByName("PUT_IT").setAsString("A01-01");

    addLine(*f, "A010001");
    addLine(*f, "A010002");
    // The second line is the current one after the two appends, so these three values are read
    // from it. The test set none of them; the window filled them in.
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("MASTERBILLID").asString(), "202612220001");
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("KEYINTIME").asString(), "20261222-10000005");
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("PUT_IT").asString(), "A01-01");

    test::key(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_FALSE(f->bsSkinButton1->isEnabled());
    // The user and date of the change are put in by the save itself; nothing in the test assigns
    // them.
    EXPECT_EQ(host.scalar("select CHG_USER as V from PT_MASTER where MASTERBILLID = '202612220001'"), "U01");
    EXPECT_EQ(host.scalar("select CHG_DATE as V from PT_MASTER where MASTERBILLID = '202612220001'"), "2026/12/22");
    // Two lines arrive although neither was posted by the test: the second append finished the
    // first line, and F8 finished the second.
    EXPECT_EQ(linesOnServer(host, "202612220001"), 2);

    // Edit: the date changes, the number stays.
    test::key(f.get(), Qt::Key_F7);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料編輯狀態...");
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("2026/12/23");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612220001");
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(host.scalar("select BILL_DATE as V from PT_MASTER where MASTERBILLID = '202612220001'"), "2026/12/23");

    // Delete asks; No leaves everything, Yes removes the document and its lines.
    test::key(f.get(), Qt::Key_F6);
    // No answer was queued for this question, and the window takes that as a refusal, so the
    // document is still there in the count below.
    EXPECT_EQ(boxes.take(), std::vector<QString>{"確定刪除該筆資料.  Exit now?"});
    EXPECT_EQ(f->CDS_PTMaster.recordCount(), documents + 1);
    boxes.answer(platform::MessageButton::Yes);
    // Makes the test's own document the current one, since F6 deletes whichever document is
    // current and the demo data holds others.
    f->CDS_PTMaster.locate("MASTERBILLID", big5("202612220001"));
    test::key(f.get(), Qt::Key_F6);
    boxes.take();
    EXPECT_EQ(f->CDS_PTMaster.recordCount(), documents);
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = '202612220001'"), "0");
    EXPECT_EQ(linesOnServer(host, "202612220001"), 0);
}

// Two windows opened at the same moment on a database that knows neither: the one whose
// registration comes second finds the form registered, and says nothing of it.
TEST(CountWindow, AWindowRegisteredMeanwhileElsewhereOpensWithoutAWord)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("registered"));
    // A bare attachment plays the other window. Its insert stays uncommitted, so the row is
    // invisible to the window under test and yet blocks it from inserting the same form name.
    fb::Attachment other = fb::Attachment::connect(test::embeddedParams(host.database()));
    fb::Transaction registering(other, {});
    fb::Statement(other, registering, "insert into SYS_FORMDATA (Form_name, Form_caption, master_table) "
                                      "values ('FormVarnok', 'elsewhere', 'PT_MASTER')")
        .execute(registering);
    // The other window commits while this one waits for the row it holds.
    std::thread commit([&] {
        // The pause gives host.open() time to reach the uncommitted row and wait on it. The commit
        // needs a thread of its own because the main thread is inside open() by then. If the
        // commit came first, the form would simply be found and the wait would go untested.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        registering.commit();
    });
    auto f = host.open();
    // Joined before the checks: the thread uses registering by reference, and destroying a thread
    // that is still joinable ends the program.
    commit.join();
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(host.scalar("select count(*) as V from SYS_FORMDATA where Form_name = 'FormVarnok'"), "1");
}

TEST(CountWindow, DateChangesRenumberOnlyWhileInserting)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("redate"));
    // Takes number 0001 of 2026/12/21, so that a new document moved to that date has to become
    // 0002.
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612210001', '2026/12/21')");
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("2026/12/21");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612210002");
    // Text that is no date is kept as typed, at most ten characters, and numbered by the same
    // character positions.
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("not a date at all");
    EXPECT_EQ(field(*f, "BILL_DATE"), "not a date");
    // The number takes characters 1 to 4, 6 to 7 and 9 to 10 of the date, skipping the places
    // where the slashes would be. From "not a date" these are "not ", " d" and "te", which with
    // the sequence 0001 gives "not  dte0001", two spaces included.
    EXPECT_EQ(field(*f, "MASTERBILLID"), "not  dte0001");
    // A date typed with one-digit month and day is stored as year/month/day, and numbered so.
    QLineEdit* typed = f->bsSkinDBDateEdit1->lineEdit();
    // Selects the old text so that the typed date replaces it. Return then hands the text over,
    // and 2026/1/5 is padded to 2026/01/05 before it is numbered, giving 20260105 and 0001.
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, "2026/1/5");
    test::key(typed, Qt::Key_Return);
    EXPECT_EQ(field(*f, "BILL_DATE"), "2026/01/05");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202601050001");
    // Brings the document back to the fixture's day before the save, so that it is stored as
    // 202612220001. That is the number it must still have after the edit below moves its date.
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("2026/12/22");
    test::key(f.get(), Qt::Key_F8);
    // A posted document keeps its number when its date changes.
    test::key(f.get(), Qt::Key_F7);
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("2026/12/21");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612220001");
    EXPECT_TRUE(boxes.take().empty());
}

TEST(CountWindow, CancellingANewDocumentBringsBackThePreviousOne)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("cancel"));
    auto f = host.open();
    // Starts from the last document, so that returning to it differs from merely showing the first
    // one again whenever the demo data holds more than one.
    f->CDS_PTMaster.last();
    QString number = field(*f, "MASTERBILLID");
    int lines = f->CDS_PTSUB.recordCount();
    test::key(f.get(), Qt::Key_F5);
    // With a line added, the cancel has to drop the line changes as well as the header, and then
    // show the previous document's lines again.
    addLine(*f, "X1");
    test::key(f.get(), Qt::Key_F9);
    EXPECT_EQ(field(*f, "MASTERBILLID"), number);
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), lines);
    // F6 on a new document cancels it without a question.
    test::key(f.get(), Qt::Key_F5);
    test::key(f.get(), Qt::Key_F6);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(field(*f, "MASTERBILLID"), number);
}

TEST(CountWindow, APostThatTheServerRefusesStoresNothingAndKeepsTheChanges)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("refused"));
    auto f = host.open();
    QString number = field(*f, "MASTERBILLID");
    // The edit below needs a current line, so the test stops here if the first document has none.
    ASSERT_GT(f->CDS_PTSUB.recordCount(), 0);
    test::key(f.get(), Qt::Key_F7);
    // The header is changed along with the line. Only the line will be refused, so this value
    // shows whether the header was stored without it.
    f->CDS_PTMaster.fieldByName("PUT_IT").setAsString("Z9");
    f->CDS_PTSUB.edit();
    f->CDS_PTSUB.fieldByName("REMARK").setAsString("mine");
    // Meanwhile another workstation changes that line.
    host.exec("update PT_SUB set REMARK = 'theirs' where MASTERBILLID = ? and KEYINTIME = ?",
              {big5(number), f->CDS_PTSUB.fieldByName("KEYINTIME").value()});
    // The line no longer holds the values the window read, so its update finds no matching row.
    // The window must report that instead of overwriting the other workstation's remark.
    test::key(f.get(), Qt::Key_F8);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // What happened in the clerk's words, that the changes are kept, and the refusal itself.
    EXPECT_EQ(boxes.shown()[0].text, "資料已被其他人修改或刪除..!\n\n尚未存檔的資料仍保留在視窗中，可以再存檔一次。");
    EXPECT_TRUE(boxes.shown()[0].detail.contains("PT_SUB: 找不到這筆資料，或已被其他人修改"))
        << boxes.shown()[0].detail.toStdString();
    boxes.clear();
    EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Edit);
    EXPECT_EQ(field(*f, "PUT_IT"), "Z9");
    // The header change was valid by itself, yet it is not stored: header and lines succeed or
    // fail together.
    EXPECT_NE(host.scalar("select PUT_IT as V from PT_MASTER where MASTERBILLID = ?", {big5(number)}), "Z9");
    // Cancel drops the unsent line change too.
    test::key(f.get(), Qt::Key_F9);
    EXPECT_EQ(f->CDS_PTSUB.changeCount(), 0);
}

// A post the database refuses, or that loses its connection, says what happened in the
// clerk's words with the engine's own text as the detail, keeps the document as typed, and
// saves it once the cause is gone.
TEST(CountWindow, ADatabaseFailureOfAPostSaysWhatHappenedAndTheDocumentCanBeSavedAgain)
{
    // The second half of the message, the same in all three cases: it tells the clerk that the
    // changes are still in the window and can be saved again.
    const QString kept = QStringLiteral("\n\n尚未存檔的資料仍保留在視窗中，可以再存檔一次。");
    // One way for a save to fail. After cause has run, the window holds an unsaved document that
    // the next F8 cannot store; after cure has run, the same document must save. The box has to
    // show text followed by the shared ending, and detail is a fragment looked for in the engine's
    // own message.
    struct Case {
        const char* name;
        // Makes the failure happen at the next post, of a document the window has open.
        std::function<void(test::CountHost&, forms::TFormVarnok&)> cause;
        const char* text;
        const char* detail;
        std::function<void(test::CountHost&, forms::TFormVarnok&)> cure;
    };
    const Case cases[] = {
        {"connection cut",
         [](test::CountHost& h, forms::TFormVarnok& f) {
             test::key(&f, Qt::Key_F5);
             addLine(f, "P2");
             // Deleting a row of MON$ATTACHMENTS disconnects that attachment. The host spares its
             // own connection, which it needs for the checks, and the engine's system attachments,
             // so the window's connection is the one cut. The cure is empty because the window
             // must reconnect by itself at the next save.
             h.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
         },
         "與資料庫的連線已中斷..!", "shutdown", [](test::CountHost&, forms::TFormVarnok&) {}},
        {"unique key",
         [](test::CountHost& h, forms::TFormVarnok& f) {
             // The index can be created because the server holds a single P1 line at this point.
             // The second P1, added to the same document afterwards, is what collides with it.
             h.exec("create unique index IX_TEST_PRODUCT on PT_SUB (PROD_ID)");
             test::key(&f, Qt::Key_F7);
             addLine(f, "P1");
         },
         "資料重複：資料庫已有相同編號的資料..!", "IX_TEST_PRODUCT",
         [](test::CountHost&, forms::TFormVarnok& f) {
             // The added line is the last one. Giving it another product removes the collision
             // while the index stays in place.
             f.CDS_PTSUB.last();
             f.CDS_PTSUB.edit();
             f.CDS_PTSUB.fieldByName("PROD_ID").setAsString("P2");
         }},
        {"text too long",
         [](test::CountHost& h, forms::TFormVarnok& f) {
             // The trigger lengthens the product on the server, so the window sends a value that
             // fits and the failure comes from the engine.
             h.exec("create trigger PT_SUB_LONG for PT_SUB before insert as begin "
                    "new.PROD_ID = new.PROD_ID || 'XXXXXXXXXXXXXXXXXXXXXXXXX'; end");
             test::key(&f, Qt::Key_F5);
             addLine(f, "P2");
         },
         "資料太長，超過欄位的長度..!", "truncation",
         [](test::CountHost& h, forms::TFormVarnok&) { h.exec("drop trigger PT_SUB_LONG"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDatabase("failedpost"));
        auto f = host.open();
        // Each case first stores a document with one line. That line is the baseline for the
        // checks below: one line on the server after the failed save, two after the cure.
        test::key(f.get(), Qt::Key_F5);
        addLine(*f, "P1");
        test::key(f.get(), Qt::Key_F8);
        ASSERT_TRUE(boxes.take().empty());
        c.cause(host, *f);
        // Recorded after the cause, because the cases differ: the unique key case is editing a
        // stored document, while the other two are inserting a new one. The failed save has to
        // leave either state as it was.
        const DataSetState state = f->CDS_PTMaster.state();
        const int lines = f->CDS_PTSUB.recordCount();
        test::key(f.get(), Qt::Key_F8);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QString::fromUtf8(c.text) + kept);
        EXPECT_TRUE(boxes.shown()[0].detail.contains(c.detail, Qt::CaseInsensitive))
            << boxes.shown()[0].detail.toStdString();
        boxes.clear();
        EXPECT_EQ(f->CDS_PTMaster.state(), state);
        EXPECT_EQ(f->CDS_PTSUB.recordCount(), lines);
        EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB"), "1");

        c.cure(host, *f);
        // The same document is saved again with nothing typed anew, apart from the product that
        // the unique key cure changes.
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Browse);
        EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB"), "2");
    }
}

TEST(CountWindow, ANumberTakenMeanwhileGivesThePostTheNextFreeOne)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("taken"));
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    addLine(*f, "P1");
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612220001");
    // Another workstation posts a document of that date, and one re-dated from it keeps 0002.
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612220001', '2026/12/22')");
    // The date of this document is another day, but its number still belongs to 2026/12/22. The
    // next free number is therefore found from the numbers themselves and not from BILL_DATE: with
    // 0001 and 0002 taken, the post must use 0003.
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612220002', '2026/12/30')");
    test::key(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612220003");
    // The line was added while the document was still called 0001. It has to move to the new
    // number with its header, or it would end up among the other workstation's document.
    EXPECT_EQ(linesOnServer(host, "202612220003"), 1);
    EXPECT_EQ(linesOnServer(host, "202612220001"), 0);
}

TEST(CountWindow, DeletingTheLastDocumentLeavesNoCurrentOne)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("last"));
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612220001', '2026/12/22')");
    host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values ('', 'ORPHAN')");
    auto f = host.open();
    // Queued before F6, since deleting a stored document asks first and goes ahead only on Yes.
    boxes.answer(platform::MessageButton::Yes);
    test::key(f.get(), Qt::Key_F6);
    EXPECT_TRUE(f->CDS_PTMaster.isEmpty());
    // Only lines with an empty number show now.
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 1);
}

// A document's counts are the results window's: an adjusted document stays, since its counts
// prove its movements; any other takes them along, so that the next document given its number
// starts with none. A database without those tables deletes as before.
TEST(CountWindow, AnAdjustedDocumentStaysAndAnotherGoesWithItsCounts)
{
    test::ScriptedMessages boxes;
    for (bool resultsTables : {true, false}) {
        SCOPED_TRACE(resultsTables ? "with the results tables" : "a database made elsewhere");
        test::CountHost host(test::freshDatabase("deletecounted"));
        const char* const docs[] = {"202612220001", "202612220002"};
        if (!resultsTables) {
            // Triggers go before the tables, because Firebird refuses to drop a table that a
            // trigger still depends on.
            for (const char* trigger : {"PT_MASTER_BD_RESULTS", "PT_MASTER_BD_LEDGER", "PT_MASTER_BU_SEALED",
                                        "PT_SUB_BIUD_SEALED"})
                host.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
            for (const char* table : {"PT_COUNT", "PT_RECOUNT", "PT_TOLERANCE", "PT_APPLY"})
                host.exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
        }
        // Both documents get one row in each table filled here, so the counts below can only be 1
        // for kept and 0 for removed.
        for (const char* doc : docs) {
            host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, '2026/12/22')", {big5(doc)});
            host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID, PT_QTY) values (?, 'P1', 3)", {big5(doc)});
            if (!resultsTables)
                continue;
            host.exec("insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, "
                      "ENTERED_AT) values (1, ?, 'P1', 'W01', 'A01', 3, 'S', CURRENT_TIMESTAMP)",
                      {big5(doc)});
            host.exec("insert into PT_RECOUNT (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, MARKED_AT) "
                      "values (?, 'P1', 'W01', 'A01', CURRENT_TIMESTAMP)",
                      {big5(doc)});
            host.exec("insert into PT_TOLERANCE (MASTERBILLID, QTY_PERCENT) values (?, 5)", {big5(doc)});
        }
        // This row is the one difference between the two documents, and it is what makes the first
        // count as adjusted.
        if (resultsTables)
            host.exec("insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) "
                      "values ('202612220001', '2026/12/22', 'U01', CURRENT_TIMESTAMP, 1)");
        // The table name is put into the statement's text because a parameter can stand for a
        // value but not for an identifier. The names all come from literals in this test.
        auto rowsOf = [&](const char* table, const char* doc) {
            return host
                .scalar(QStringLiteral("select count(*) as V from %1 where MASTERBILLID = ?").arg(QLatin1String(table)),
                        {big5(doc)})
                .toInt();
        };
        auto f = host.open();

        if (resultsTables) {
            // The clerk says Yes, and the delete is refused after that. Two boxes are therefore
            // expected, the question and then the reason, with the document number and the date of
            // the adjustment in it.
            boxes.answer(platform::MessageButton::Yes);
            ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", big5(docs[0])));
            test::key(f.get(), Qt::Key_F6);
            EXPECT_EQ(boxes.take(), (std::vector<QString>{"確定刪除該筆資料.  Exit now?",
                                                          "盤點單 202612220001 已於 2026/12/22 調整庫存，不能刪除。"}));
            // A row missing from one of these tables would mean that the refused delete had still
            // removed part of the document.
            for (const char* table : {"PT_MASTER", "PT_SUB", "PT_COUNT", "PT_RECOUNT", "PT_TOLERANCE", "PT_APPLY"})
                EXPECT_EQ(rowsOf(table, docs[0]), 1) << table;
            EXPECT_EQ(field(*f, "MASTERBILLID"), docs[0]);
            EXPECT_EQ(f->CDS_PTSUB.recordCount(), 1);
        }

        // The second document is deleted in both rounds, so this part also shows that a delete
        // works when the results tables do not exist.
        boxes.answer(platform::MessageButton::Yes);
        ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", big5(docs[1])));
        test::key(f.get(), Qt::Key_F6);
        EXPECT_EQ(boxes.take(), std::vector<QString>{"確定刪除該筆資料.  Exit now?"});
        EXPECT_EQ(rowsOf("PT_MASTER", docs[1]), 0);
        EXPECT_EQ(rowsOf("PT_SUB", docs[1]), 0);
        if (resultsTables) {
            // PT_APPLY is left out because the second document never had a row there. The first
            // document's rows are counted too, to show that the delete keeps to its own number.
            for (const char* table : {"PT_COUNT", "PT_RECOUNT", "PT_TOLERANCE"}) {
                EXPECT_EQ(rowsOf(table, docs[1]), 0) << table;
                EXPECT_EQ(rowsOf(table, docs[0]), 1) << table;
            }
        }
    }
}

TEST(CountWindow, EnterAndEscapeMoveThroughTheHeader)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("keys"));
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    QWidget* date = f->bsSkinDBDateEdit1->lineEdit();
    ASSERT_EQ(QApplication::focusWidget(), date);
    test::key(date, Qt::Key_Return);
    QWidget* employee = QApplication::focusWidget();
    // Focus may rest on the lookup combo itself or on the edit field inside it, and either counts
    // as having reached the employee. Escape from there must lead back to the date.
    EXPECT_TRUE(employee == f->wwDBLookupCombo1 || employee->parentWidget() == f->wwDBLookupCombo1);
    test::key(employee, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), date) << QApplication::focusWidget()->objectName().toStdString() << " "
                                                 << QApplication::focusWidget()->metaObject()->className();
}

TEST(CountWindow, GridChangesWhileBrowsingGoOutWithTheNextPost)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("gridbrowse"));
    auto f = host.open();
    QString number = field(*f, "MASTERBILLID");
    f->CDS_PTSUB.edit();
    f->CDS_PTSUB.fieldByName("REMARK").setAsString("later");
    // This post reaches the window's dataset only. The server still has no such remark, as the
    // next check shows.
    f->CDS_PTSUB.post();
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where REMARK = 'later'"), "0");
    // F7 and F8 change nothing in the header, so the save has only the waiting line change to
    // send.
    test::key(f.get(), Qt::Key_F7);
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where REMARK = 'later' and MASTERBILLID = ?", {big5(number)}),
              "1");
}

TEST(CountWindow, LinesOfANewDocumentNeedNoEditRightButABrowsedOneDoes)
{
    test::ScriptedMessages boxes;
    // Only the edit right is withheld; the rights to insert and to save stay, so a new document
    // can still be made and stored.
    test::CountHost host(test::freshDemoDatabase("gridright"), {"FormVarnok", 1, 1, /*edit*/ 0, 1, 1, 1});
    auto f = host.open();
    platform::DBGrid* grid = f->bsSkinDBGrid1;
    // Types into a grid cell as a person would: the first character goes to the grid and opens the
    // editor, the rest go to the editor that now has the focus, and Return finishes the cell.
    // Events are then processed so that queued work is done before the next step. The assertion
    // inside leaves this lambda only, not the whole test.
    auto typeInCell = [&](const QString& s) {
        QTest::keyClicks(grid, s.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && grid->viewport()->isAncestorOf(editor)) << "no cell editor";
        QTest::keyClicks(editor, s.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    // Browsing, typing into a line is an edit, which takes the right.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClicks(grid, "X");
    EXPECT_EQ(boxes.take(), std::vector<QString>{"權限不足...!"});
    // The refused key must not have put the line dataset into edit either, or a change could still
    // slip in behind the message.
    EXPECT_EQ(f->CDS_PTSUB.state(), DataSetState::Browse);

    // A new document's lines are part of the insert.
    test::key(f.get(), Qt::Key_F5);
    grid->setFocus();
    // In the empty grid of a new document, Down starts the first line. Pressed again on the last
    // row, it adds the second.
    test::key(grid, Qt::Key_Down);
    EXPECT_EQ(f->CDS_PTSUB.state(), DataSetState::Insert);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    typeInCell("NEWP");
    test::key(grid, Qt::Key_Down);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    typeInCell("NEWQ");
    EXPECT_TRUE(boxes.take().empty());
    test::key(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(linesOnServer(host, "202612220001"), 2);
}

TEST(CountWindow, ADeletedDocumentTakesItsLinesAndNoNewOneGetsThem)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("deletelines"));
    // A database made elsewhere: nothing of its own removes a document's lines.
    host.exec("drop trigger PT_MASTER_AD_LINES");
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612200001', '2026/12/20')");
    host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values ('202612210001', '2026/12/21')");
    // Two lines for the document to be deleted, one for its neighbour, and one for a number that
    // has no header at all.
    for (const char* line : {"202612200001", "202612200001", "202612210001", "202612230001"})
        host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'P1')", {big5(line)});
    auto f = host.open();

    boxes.answer(platform::MessageButton::Yes);
    ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", big5("202612200001")));
    test::key(f.get(), Qt::Key_F6);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"確定刪除該筆資料.  Exit now?"});
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = '202612200001'"), "0");
    EXPECT_EQ(linesOnServer(host, "202612200001"), 0);
    // The neighbour's line stays, so the delete removes lines by document number.
    EXPECT_EQ(linesOnServer(host, "202612210001"), 1);

    // Lines that outlived their document elsewhere keep their number from a new document.
    test::key(f.get(), Qt::Key_F5);
    f->CDS_PTMaster.fieldByName("BILL_DATE").setAsString("2026/12/23");
    // The line without a header already uses 202612230001. Giving that number to the new document
    // would make the old line part of it, so numbering has to look at the lines as well as the
    // headers.
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612230002");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 0);
    addLine(*f, "P2");
    test::key(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(linesOnServer(host, "202612230002"), 1);
    EXPECT_EQ(linesOnServer(host, "202612230001"), 1);

    // Header and lines go in one transaction: lines that cannot go keep their header.
    host.exec("create exception LINES_KEPT 'these lines are kept'");
    // Made only now, because the trigger would also have stopped the first delete above.
    host.exec("create trigger PT_SUB_KEEP for PT_SUB before delete as begin exception LINES_KEPT; end");
    boxes.answer(platform::MessageButton::Yes);
    ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", big5("202612210001")));
    test::key(f.get(), Qt::Key_F6);
    std::vector<QString> shown = boxes.take();
    // The first box is the question and the second the failure, with the exception's own text in
    // it.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("these lines are kept")) << shown[1].toStdString();
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = '202612210001'"), "1");
    EXPECT_EQ(linesOnServer(host, "202612210001"), 1);
    // The window must still stand on the document, with its line, once the transaction has been
    // undone.
    EXPECT_EQ(field(*f, "MASTERBILLID"), "202612210001");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 1);
}

// The window goes in the middle of a document: typed header text and a cell editor still
// open. Its controls outlive the datasets they show for a moment, which tell them; nothing is
// stored, shown or sent on the way out.
TEST(CountWindow, GoesWhileADocumentIsTypedIntoAndAnEditorIsOpen)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("teardown"));
    // Kept for comparison after both rounds, as the windows share one database and neither may add
    // a document.
    const QString documents = host.scalar("select count(*) as V from PT_MASTER");
    for (bool editorOpen : {false, true}) {
        SCOPED_TRACE(editorOpen ? "cell editor open" : "header text typed");
        auto f = host.open();
        test::key(f.get(), Qt::Key_F5);
        QLineEdit* date = f->bsSkinDBDateEdit1->lineEdit();
        date->setFocus(Qt::TabFocusReason);
        // Typed without leaving the field, so the text is still in the control and has not been
        // handed to the dataset when the window goes.
        QTest::keyClicks(date, "2026/12/3");
        if (editorOpen) {
            platform::DBGrid* grid = f->bsSkinDBGrid1;
            grid->setFocus();
            // Down adds a line to the empty grid, and the key typed into its first cell opens an
            // editor that is never finished.
            test::key(grid, Qt::Key_Down);
            grid->setCurrentIndex(grid->model()->index(0, 0));
            QTest::keyClicks(grid, "P");
        }
        // Destroys the window without closing it first, so the question about unsaved changes has
        // no place here and a box would be an error.
        f.reset();
        EXPECT_TRUE(boxes.take().empty());
    }
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER"), documents);
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID starting with '20261222'"), "0");
}
