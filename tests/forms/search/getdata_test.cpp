/*
 * Drives the modal search dialog through its real widgets and checks which record the caller ends
 * on. An open dialog blocks its caller in an event loop of its own, so the tests queue their
 * clicks as a zero timer that fires inside that loop; the code after the call runs once the dialog
 * has closed. Checks inside a callback therefore see the live dialog, and checks after it see the
 * window or the database. The global Frmgetdata names the current dialog and outlives its closing
 * until deferred deletion runs.
 */
#include "data/sql/sqlprovider.h"
#include "forms/search/getdata.h"
#include "platform/dbgrid.h"
#include "settings/namedconnection.h"
#include "tests/forms/count/countfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace varnok;
using forms::Frmgetdata;
using test::big5;

namespace {

// Runs `user` against the search dialog once it is open (F1), then returns.
void withDialog(forms::TFormVarnok& w, std::function<void(forms::TFrmgetdata&)> user)
{
    // The offscreen platform does not hand the activation back when a dialog closes.
    test::showActive(&w);
    // The timer has to be queued before the key press: F1 does not return until the dialog closes,
    // so anything placed after it would come too late to operate the dialog.
    QTimer::singleShot(0, &w, [user] {
        if (!Frmgetdata || !Frmgetdata->isVisible()) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        // The callback may close the dialog, so the pointer is kept and compared with the global
        // before it is used again. If the global has been cleared or replaced, the comparison
        // fails first and isVisible() is not called on a dead dialog.
        forms::TFrmgetdata* d = Frmgetdata;
        user(*d);
        if (d == Frmgetdata && d->isVisible())
            d->close(); // never leave a modal dialog behind
    });
    test::key(&w, Qt::Key_F1);
}

QString number(forms::TFormVarnok& w)
{
    return w.CDS_PTMaster.fieldByName("MASTERBILLID").asString();
}

// Fills the dialog as a user would and clicks search. `field` is a position in the field box, and
// `mode` is 0 for the whole text, 1 for its beginning and 2 for any part. The click runs the query
// before it returns, so callers can read the result on the next line.
void search(forms::TFrmgetdata& d, int field, int mode, const QString& text)
{
    d.ComboBox1->setCurrentIndex(field);
    d.setMatchMode(mode);
    d.Edit1->setText(text);
    d.SpeedButton1->click();
}

// Member order matters: the message boxes are scripted before the host and window exist, and the
// window, built last from the host, is destroyed first.
struct Fixture {
    test::ScriptedMessages boxes;
    test::CountHost host{test::freshDemoDatabase("search")};
    std::unique_ptr<forms::TFormVarnok> w = host.open();
};

} // namespace

TEST(SearchDialog, OpensOnTheCallersDatasetAndConfirmsItsCurrentRecord)
{
    Fixture fx;
    fx.w->CDS_PTMaster.last();
    QString current = number(*fx.w);
    // Plants a pending line change. Without it the zero changeCount() below would hold even if
    // confirming had reloaded nothing.
    fx.w->CDS_PTSUB.edit();
    fx.w->CDS_PTSUB.fieldByName("REMARK").setAsString("unsent");
    fx.w->CDS_PTSUB.post();
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        EXPECT_EQ(d.windowTitle(), "資料查詢擷取");
        EXPECT_EQ(d.SearchSource->dataSet(), &fx.w->CDS_PTMaster);
        EXPECT_EQ(d.ComboBox1->currentText(), "單據日期");
        EXPECT_EQ(d.ComboBox1->count(), 14);
        EXPECT_EQ(d.ComboBox2->itemText(1), "BILL_DATE");
        EXPECT_EQ(d.matchMode(), 0);
        EXPECT_TRUE(d.Edit1->text().isEmpty());
        EXPECT_EQ(d.DBGrid1->dataSetModel()->rowCount(), fx.w->CDS_PTMaster.recordCount());
        d.BTCMDOK->click();
    });
    EXPECT_EQ(number(*fx.w), current);
    // Found again: its lines are loaded anew and the unsent change is gone.
    EXPECT_EQ(fx.w->CDS_PTSUB.changeCount(), 0);
    EXPECT_TRUE(fx.boxes.shown().empty());
}

TEST(SearchDialog, FindsByBeginningAndAnyPartAndMovesToTheConfirmedDocument)
{
    Fixture fx;
    fx.w->CDS_PTMaster.first();
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        search(d, 1, 1, "2024/03/15"); // 字首 of the date
        EXPECT_EQ(d.SearchSource->dataSet(), &d.CDS_Query);
        EXPECT_EQ(d.CDS_Query.recordCount(), 1);
        // The typed date does not appear in the statement: a ? stands in its place and the value
        // is passed separately.
        EXPECT_EQ(forms::SearchSqlLines->join("|"), "select *|from|PT_MASTER |where|BILL_DATE|like cast(? as varchar(1024))|");
        // Return in the grid confirms the row just as the OK button does.
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(number(*fx.w), "202403150001");

    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        search(d, 5, 2, "俊"); // 其中有 in the employee's name
        // A failing ASSERT leaves only this callback, not the test; withDialog then closes the
        // dialog, so the modal loop still ends.
        ASSERT_EQ(d.CDS_Query.recordCount(), 1);
        d.BTCMDOK->click();
    });
    EXPECT_EQ(fx.w->CDS_PTMaster.fieldByName("EMPLOYEE_NAME").asString(), "李俊傑");
    EXPECT_TRUE(fx.boxes.shown().empty());
}

TEST(SearchDialog, EmptyTextAndHostileText)
{
    Fixture fx;
    // Makes one row whose location is empty text rather than null, so the whole-text search for
    // nothing has exactly one row to find, and the beginning search at least that one.
    fx.host.exec("update PT_MASTER set PUT_IT = '' where MASTERBILLID = '202403150001'");
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        search(d, 3, 1, ""); // 字首 with nothing: every row whose location is not null
        int notNull = d.CDS_Query.recordCount();
        search(d, 3, 0, ""); // 完全 with nothing: the rows whose location is the empty text
        EXPECT_EQ(d.CDS_Query.recordCount(), 1);
        EXPECT_GE(notNull, 1);
        // Four texts are searched against the document number. One of them finds rows, so the
        // dialog reports "not found" 4 - 1 = 3 times, which is the count checked at the end.
        for (const char* hostile : {"' or '1'='1", "x'; delete from PT_MASTER; --", "%_", "\\"}) {
            search(d, 0, 0, hostile);
        }
        d.BDCMDNOT->click();
    });
    // The window loaded its documents before the searches, so its count is the number of rows the
    // table had then. A delete run by one of the texts would leave the table with fewer.
    EXPECT_EQ(fx.host.scalar("select count(*) as V from PT_MASTER"), QString::number(fx.w->CDS_PTMaster.recordCount()));
    std::vector<QString> shown = fx.boxes.take();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "找不到該條件資料!"), 3); // "%_" finds every number
}

TEST(SearchDialog, NoFieldChosenAndNothingFound)
{
    Fixture fx;
    QString current = number(*fx.w);
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        // Text typed into the field box that is none of its entries counts as no field chosen: the
        // search stops at the message and the grid stays on the window's documents.
        d.ComboBox1->setEditText("MASTERBILLID or 1=1");
        d.Edit1->setText("x");
        d.SpeedButton1->click();
        EXPECT_EQ(fx.boxes.take(), std::vector<QString>{"請選擇查詢條件!"});
        EXPECT_EQ(d.SearchSource->dataSet(), &fx.w->CDS_PTMaster);

        // What a miss shows depends on what came before. Before any hit the grid keeps the
        // caller's documents; after a hit, as further down, it stays on the query dataset with no
        // rows.
        search(d, 0, 0, "NOTHING");
        EXPECT_EQ(fx.boxes.take(), std::vector<QString>{"找不到該條件資料!"});
        EXPECT_EQ(d.SearchSource->dataSet(), &fx.w->CDS_PTMaster);

        search(d, 0, 1, "2024");
        ASSERT_EQ(d.SearchSource->dataSet(), &d.CDS_Query);
        search(d, 0, 0, "NOTHING"); // after a search that found rows: an empty result
        fx.boxes.take();
        EXPECT_EQ(d.SearchSource->dataSet(), &d.CDS_Query);
        EXPECT_EQ(d.DBGrid1->dataSetModel()->rowCount(), 0);
        // Titles stand by position from the field box.
        EXPECT_EQ(d.DBGrid1->dataSetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "單據日期");
        d.SpeedButton2->click(); // reset: the caller's dataset again
        EXPECT_EQ(d.SearchSource->dataSet(), &fx.w->CDS_PTMaster);
        EXPECT_TRUE(d.Edit1->text().isEmpty());
        d.BTCMDOK->click();
    });
    EXPECT_EQ(number(*fx.w), current);
}

TEST(SearchDialog, ClosingWithEscOrTheCloseBoxConfirmsNothing)
{
    Fixture fx;
    fx.w->CDS_PTMaster.first();
    // Confirms once beforehand, so a confirmation left over from an earlier dialog would show up
    // in the checks of the loop.
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) { d.BTCMDOK->click(); });
    for (bool closeBox : {false, true}) {
        withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
            // Puts a document other than the window's current one in the grid. If closing
            // confirmed by mistake, the number would move away from 202403010001.
            search(d, 0, 1, "20240315");
            if (closeBox)
                d.close();
            else
                QTest::keyClick(d.ComboBox1, Qt::Key_Escape);
        });
        EXPECT_FALSE(forms::SearchConfirmed);
        EXPECT_EQ(number(*fx.w), "202403010001");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Frmgetdata, nullptr);
}

TEST(SearchDialog, ConfirmingWhileEditingPostsAChangedDocumentFirst)
{
    Fixture fx;
    fx.w->CDS_PTMaster.first();
    QString first = number(*fx.w);
    // F7 starts editing the current document, which the assignment to its field relies on.
    test::key(fx.w.get(), Qt::Key_F7);
    fx.w->CDS_PTMaster.fieldByName("PUT_IT").setAsString("MOVED");
    withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
        search(d, 0, 0, "202403150001");
        d.BTCMDOK->click();
    });
    EXPECT_EQ(number(*fx.w), "202403150001");
    // Asks the database, not the dataset: the window already stands on the found document, and
    // only the table can show that the change to the first one was saved on the way.
    EXPECT_EQ(fx.host.scalar("select PUT_IT as V from PT_MASTER where MASTERBILLID = ?", {big5(first)}), "MOVED");
}

// The dialog is given its connection and hands back the chosen value: it needs no count
// window, and finds none by name.
TEST(SearchDialog, SearchesTheConnectionItIsGivenWithoutACountWindow)
{
    test::ScriptedMessages boxes;
    // The host serves here only for its demo database and connection settings; no count window is
    // opened from it.
    test::CountHost host(test::freshDemoDatabase("search-bare"));
    data::Connection connection;
    connection.open(settings::namedConnection("Tolmar"));
    data::SqlProvider provider(connection, "select * from PT_MASTER", false);
    data::ClientDataSet documents("CDS_Documents");
    documents.setProvider(&provider);
    documents.open();

    forms::TFrmgetdata* d = forms::TFrmgetdata::CreateDialog(connection);
    d->SearchTable = "PT_MASTER";
    d->SearchDataSet = &documents;
    // Execute() blocks until the dialog closes, so the search and the confirmation are queued
    // first, as in withDialog.
    QTimer::singleShot(0, d, [d] {
        search(*d, 0, 0, "202403150001");
        d->BTCMDOK->click();
    });
    ASSERT_TRUE(d->Execute());
    EXPECT_EQ(d->chosenValue("MASTERBILLID"), big5("202403150001"));
    EXPECT_EQ(d->SearchSource->dataSet(), &d->CDS_Query);
    EXPECT_EQ(documents.recNo(), 0) << "a search result moves nothing of the caller's";
    // Carries out the dialog's pending deletion now, while the connection and dataset it was given
    // still exist. `d` must not be used after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frmgetdata, nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

// A closed dialog lives until control is back in the event loop; the window whose documents
// it showed may go first. The dialog's own source then shows nothing, and the dialog goes
// later without touching the window.
TEST(SearchDialog, TheWindowMayGoBeforeAClosedDialog)
{
    // The two cases differ in who owns the rows on show: the window's dataset goes with the
    // window, while a search result lives in the dialog's own CDS_Query and keeps its rows.
    for (bool searched : {false, true}) {
        SCOPED_TRACE(searched ? "showing a result" : "showing the window's documents");
        Fixture fx;
        withDialog(*fx.w, [&](forms::TFrmgetdata& d) {
            if (searched)
                search(d, 0, 1, "2024");
            d.BTCMDOK->click();
        });
        ASSERT_NE(Frmgetdata, nullptr);
        forms::TFrmgetdata* d = Frmgetdata;
        // Destroys the window while the closed dialog is still waiting for its deletion, which is
        // the order under test.
        fx.w.reset();
        if (!searched) {
            EXPECT_EQ(d->SearchSource->dataSet(), nullptr);
        }
        EXPECT_EQ(d->DBGrid1->dataSetModel()->rowCount(), searched ? d->CDS_Query.recordCount() : 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Frmgetdata, nullptr);
    }
}
