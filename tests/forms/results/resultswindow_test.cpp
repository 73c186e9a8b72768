// The count-results window on a real embedded database, on the offscreen platform.
#include "documents/core/clock.h"
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "forms/results/adjustpreview.h"
#include "forms/results/countgrid.h"
#include "forms/results/formptresult.h"
#include "forms/results/linesmodel.h"
#include "forms/search/getdata.h"
#include "platform/command.h"
#include "platform/dbedit.h"
#include "data/cds/io.h"
#include "tests/documents/results/resultsfixture.h"
#include "tests/forms/windowhost.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace varnok;
using forms::ResultLinesModel;
using test::val;
using test::writeTerminalRecords;

namespace {

const std::string kDoc = "202612220001";

// The results window's host folder on a count document of three lines: the clerk's rights, and
// a manager's when asked for.
class ResultsHost {
public:
    explicit ResultsHost(bool manager, const hostkit::PermissionRow& clerk = {"FormPtResult"})
        : window_(db.database(), rights(manager, clerk))
    {
        db.document(kDoc);
        db.product("P1", "4710001", 10.0, 2.5);
        db.product("P2", "4710002", 3.0, 4);
        db.product("P3", "4710003", std::nullopt, 1);
        db.product("M9", "4719999", 6.0, 1);
        db.line(kDoc, "P1", 10, "A01", 2.5);
        db.line(kDoc, "P2", 3, "A01", 4);
        db.line(kDoc, "P3", std::nullopt, "A01", 1);
    }

    std::unique_ptr<forms::TFormPtResult> open() { return window_.open(); }

    test::ResultsDb db;

private:
    static std::vector<hostkit::PermissionRow> rights(bool manager, const hostkit::PermissionRow& clerk)
    {
        std::vector<hostkit::PermissionRow> rows{clerk};
        if (manager)
            rows.push_back({forms::TFormPtResult::kManagerRow});
        return rows;
    }
    test::WindowHost<forms::TFormPtResult> window_;
};

QStringList titles(forms::TFormPtResult& f)
{
    QStringList out;
    for (int c = 0; c < f.linesModel()->columnCount(); ++c)
        out << f.linesModel()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QString cell(forms::TFormPtResult& f, int row, ResultLinesModel::Column c)
{
    return f.linesModel()->index(row, f.linesModel()->columnOf(c)).data().toString();
}

// Types into the grid's current cell as a clerk does: the first key opens the cell's editor,
// the rest go to it, then Enter. An empty text empties the cell.
void typeCount(forms::TFormPtResult& f, const QString& text)
{
    QTableView* grid = f.GridLines;
    if (text.isEmpty())
        grid->edit(grid->currentIndex());
    else
        QTest::keyClicks(grid, text.left(1));
    // The open editor has the focus; editors closed before wait for the event loop to go.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->objectName(), "CountEditor");
    if (text.isEmpty())
        editor->clear();
    if (text.size() > 1)
        QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate takes the count after the key, through the event loop.
    QCoreApplication::processEvents();
}

std::optional<double> stored(test::ResultsDb& db, const char* column, const char* product)
{
    return db.number(std::string("select ") + column + " from PT_SUB where PROD_ID = ?", {val(QString::fromLatin1(product))});
}

// Answers the adjustment's preview once it shows, after the long work of its reading: `act`
// reads it and clicks one of its buttons; the preview is cancelled when it clicked none.
class PreviewAnswer {
public:
    PreviewAnswer(forms::TFormPtResult& f, std::function<void(forms::AdjustPreview&)> act)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &f, act = std::move(act)] {
            auto* d = f.findChild<forms::AdjustPreview*>();
            if (!d || !d->isVisible())
                return;
            timer_.stop();
            ++shown_;
            act(*d);
            if (d->isVisible())
                d->reject();
        });
        timer_.start();
    }
    int shown() const { return shown_; }

private:
    QTimer timer_;
    int shown_ = 0;
};

// The rows of a preview's list as shown, their cells between bars.
std::vector<QString> previewRows(const forms::AdjustPreview& d)
{
    std::vector<QString> rows;
    const QAbstractItemModel* m = d.GridMovements->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows.push_back(cells.join(QLatin1Char('|')));
    }
    return rows;
}

TEST(ResultsWindow, AManagerSeesQuantitiesOnHandAndDifferences)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    EXPECT_EQ(f->windowTitle(), "盤點結果");
    EXPECT_FALSE(f->blind());
    EXPECT_EQ(titles(*f).join(","), "商品編號,商品名稱,商品規格,單位,儲位,盤點儲位,現有數量,盤點時庫存,盤點數,差異數,差異金額,盤點中異動,複盤,其他盤點單,備註");
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::NowQty), "10");
    EXPECT_TRUE(f->ButtonAdjust->isVisible());
    EXPECT_TRUE(f->LabelTolPercent->isVisible());
    EXPECT_TRUE(f->LabelTolValue->isVisible());
    EXPECT_TRUE(f->LabelTotals->text().contains("差異金額")) << f->LabelTotals->text().toStdString();
    EXPECT_TRUE(boxes.take().empty());
}

TEST(ResultsWindow, ABlindClerkSeesNeitherQuantityOnHandNorDifference)
{
    test::ScriptedMessages boxes;
    ResultsHost host(false);
    host.db.exec("update PT_SUB set PT_QTY = 9, ER_QTY = -1 where PROD_ID = 'P1'");
    auto f = host.open();
    EXPECT_TRUE(f->blind());
    EXPECT_EQ(titles(*f).join(","), "商品編號,商品名稱,商品規格,單位,儲位,盤點儲位,盤點數,其他盤點單,備註");
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::PtQty), "9");
    // Nothing on screen carries the quantity on hand (10) or the difference (-1).
    for (int r = 0; r < f->linesModel()->rowCount(); ++r)
        for (int c = 0; c < f->linesModel()->columnCount(); ++c) {
            const QString text = f->linesModel()->index(r, c).data().toString();
            EXPECT_NE(text, "10");
            EXPECT_NE(text, "-1");
        }
    EXPECT_FALSE(f->LabelTotals->text().contains("差異")) << f->LabelTotals->text().toStdString();
    EXPECT_FALSE(f->ButtonAdjust->isVisible());
    // The tolerance is a manager's: its captions go with its boxes.
    EXPECT_FALSE(f->LabelTolPercent->isVisible());
    EXPECT_FALSE(f->LabelTolValue->isVisible());
    QHeaderView* header = f->GridLines->horizontalHeader();
    const int last = header->count() - 1;
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last), f->GridLines->viewport()->width());
    QStringList filters, reports;
    for (int i = 0; i < f->ComboFilter->count(); ++i)
        filters << f->ComboFilter->itemText(i);
    for (int i = 0; i < f->ComboReport->count(); ++i)
        reports << f->ComboReport->itemText(i);
    EXPECT_EQ(filters.join(","), "全部明細,只顯示未盤,複盤明細");
    EXPECT_EQ(reports.join(","), "複盤單");
    // The adjustment refuses a clerk even when its button is reached.
    f->ButtonAdjust->click();
    EXPECT_EQ(boxes.take(), std::vector<QString>{"權限不足...!"});
}

// Another open document lists P1 in this warehouse: the line says so, in the clerk's grid too.
TEST(ResultsWindow, ALineAnotherOpenDocumentListsIsMarked)
{
    for (bool manager : {true, false}) {
        SCOPED_TRACE(manager ? "manager" : "clerk");
        test::ScriptedMessages boxes;
        ResultsHost host(manager);
        host.db.document("202612220002");
        host.db.line("202612220002", "P1", 10);
        auto f = host.open();
        EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::OtherOpen), "另有未調整盤點單 202612220002");
        EXPECT_EQ(cell(*f, 1, ResultLinesModel::Column::OtherOpen), "");
        EXPECT_TRUE(boxes.take().empty());
    }
}

// A sale between two counts of one product: the grid shows the book at the first count beside
// the sheet and flags the line; the manager may leave the product out of the adjustment.
TEST(ResultsWindow, ABookThatMovedDuringTheCountIsFlaggedAndMayBeLeftOut)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    const int count = f->linesModel()->columnOf(ResultLinesModel::Column::PtQty);
    f->GridLines->setFocus();
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "4");
    f->GridLines->setCurrentIndex(f->linesModel()->index(1, count));
    typeCount(*f, "5");
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::BookQty), "10");
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::BookChanged), "");
    host.db.exec("update STORE_QTY set NOW_QTY = NOW_QTY - 1 where PROD_ID = 'P1'"); // a sale
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "9"); // the rest of P1, on another shelf
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::BookQty), "10");
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::BookChanged), "庫存於盤點中異動");
    EXPECT_EQ(cell(*f, 1, ResultLinesModel::Column::BookChanged), "");
    EXPECT_TRUE(boxes.take().empty());

    PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
        EXPECT_EQ(previewRows(d), (std::vector<QString>{"P1|商品P1|W01|9|8|-1|庫存於盤點中異動", "P2|商品P2|W01|3|5|+2|"}));
        EXPECT_TRUE(d.LabelSummary->text().contains("1 項商品庫存於盤點中異動，可先複盤。"))
            << d.LabelSummary->text().toStdString();
        EXPECT_TRUE(d.CheckLeaveOut->isVisibleTo(&d));
        d.CheckLeaveOut->setChecked(true); // leave P1 out
        d.ButtonConfirm->click();
    });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"庫存調整完成，共 1 項商品..!"});
    EXPECT_EQ(host.db.storeQty("P1"), 9.0);
    EXPECT_EQ(host.db.storeQty("P2"), 5.0);
}

namespace {

// P1 is counted here (8) and on 202612220002 (7), which is then adjusted; P2 here (4).
void countHereAndAdjustP1Elsewhere(ResultsHost& host)
{
    const std::string other = "202612220002";
    host.db.document(other);
    host.db.line(other, "P1", 10);
    auto count = [&](const std::string& document, const QString& product, double qty) {
        documents::results::ResultLines lines;
        lines.load(host.db.connection, document);
        documents::results::PendingCounts pending;
        pending.typed(test::key(product), std::nullopt, qty);
        documents::results::saveCounts(host.db.connection, document, "U01", pending, &lines);
    };
    count(kDoc, "P1", 8);
    count(kDoc, "P2", 4);
    count(other, "P1", 7);
    documents::results::adjustStock(host.db.connection, other, "MGR", "2026/12/22");
}

} // namespace

// P1 was counted here and on 202612220002, which was adjusted since: the preview lists it as not
// moved, P2 with the open document that also lists it, and only P2 moves.
TEST(ResultsWindow, TheAdjustmentLeavesAProductAnotherDocumentAdjustedMeanwhile)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    countHereAndAdjustP1Elsewhere(host);
    host.db.document("202612220003");
    host.db.line("202612220003", "P2", 3);
    auto f = host.open();

    PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
        EXPECT_EQ(previewRows(d),
                  (std::vector<QString>{"P1|商品P1|W01|7|5|-2|已由盤點單 202612220002 於 2026/12/22 調整，不調整",
                                        "P2|商品P2|W01|3|4|+1|另有未調整盤點單 202612220003"}));
        for (const char* said : {"盤點單 202612220001 將調整 1 項商品的庫存：", "1 項商品已由其他盤點單調整，不調整，可先複盤。"})
            EXPECT_TRUE(d.LabelSummary->text().contains(QString::fromUtf8(said)))
                << said << "\n" << d.LabelSummary->text().toStdString();
        // Nothing of P1 is left to adjust as it stands: only a recount brings it back.
        EXPECT_FALSE(d.CheckLeaveOut->isVisibleTo(&d));
        EXPECT_TRUE(d.ButtonMarkRecount->isVisibleTo(&d));
        d.ButtonConfirm->click();
    });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"庫存調整完成，共 1 項商品..!"});
    EXPECT_EQ(host.db.storeQty("P1"), 7.0);
    EXPECT_EQ(host.db.storeQty("P2"), 4.0);
}

// The product another document adjusted meanwhile is offered for a recount from the preview.
TEST(ResultsWindow, AProductAdjustedElsewhereMeanwhileIsMarkedForRecountFromThePreview)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    countHereAndAdjustP1Elsewhere(host);
    auto f = host.open();
    PreviewAnswer preview(*f, [](forms::AdjustPreview& d) { d.ButtonMarkRecount->click(); });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_EQ(host.db.storeQty("P2"), 3.0); // nothing moved
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::Recount), "✓");
    EXPECT_EQ(cell(*f, 1, ResultLinesModel::Column::Recount), "");
    EXPECT_TRUE(boxes.take().empty());
}

TEST(ResultsWindow, CountsTypedInTheGridAreQuantitiesEnterToTheNextLine)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    const int count = f->linesModel()->columnOf(ResultLinesModel::Column::PtQty);
    f->GridLines->setFocus();
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "12.5");
    EXPECT_EQ(f->GridLines->currentIndex().row(), 1);
    typeCount(*f, "0");
    EXPECT_EQ(f->GridLines->currentIndex().row(), 2);
    // A text that is no quantity is refused with its word and nothing is taken, never read
    // as another number: a key filter once made "1e308" 1308, "1,5" 15 and "x-7" -7.
    const std::pair<QString, QString> refused[] = {
        {"x-7", "數量「x-7」不是數字，未盤點..!"},
        {"-7", "數量「-7」不可為負數，未盤點..!"},
        {"1e308", "數量「1e308」不可用指數寫法，未盤點..!"},
        {"1,5", "數量「1,5」不可有逗號，小數請用小數點，未盤點..!"},
        {"nan", "數量「nan」不是數字，未盤點..!"},
        {"inf", "數量「inf」不是數字，未盤點..!"},
        {"1000000000", "數量「1000000000」超過 999999999，未盤點..!"},
        {"1.23456", "數量「1.23456」最多 4 位小數，未盤點..!"},
    };
    for (const auto& [typed, word] : refused) {
        SCOPED_TRACE(typed.toStdString());
        f->GridLines->setCurrentIndex(f->linesModel()->index(2, count));
        typeCount(*f, typed);
        EXPECT_EQ(boxes.take(), std::vector<QString>{word});
        EXPECT_EQ(cell(*f, 2, ResultLinesModel::Column::PtQty), "");
    }
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::PtQty), "12.5");
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::ErQty), "2.5");
    EXPECT_EQ(cell(*f, 1, ResultLinesModel::Column::ErQty), "-3");
    EXPECT_TRUE(f->hasPendingCounts());
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_FALSE(f->hasPendingCounts());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 12.5);
    EXPECT_EQ(stored(host.db, "ER_QTY", "P2"), -3.0);
    EXPECT_EQ(stored(host.db, "PT_QTY", "P3"), std::nullopt) << "a refused text stores nothing";

    // An empty count takes the line back: not counted again.
    f->GridLines->setCurrentIndex(f->linesModel()->index(1, count));
    typeCount(*f, "");
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(stored(host.db, "PT_QTY", "P2"), std::nullopt);
    EXPECT_EQ(stored(host.db, "ER_QTY", "P2"), std::nullopt);
}

// PUT_ID keeps 10 bytes and a code 20, in Big5: two a Chinese character.
TEST(ResultsWindow, ALocationIsCutToItsColumnsBytesAndACodeTooLongIsRefused)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    f->EditLocation->setFocus();
    // Chinese comes from the input method, a character at a time.
    for (const QChar c : QStringLiteral("東區一號倉庫第三層架")) {
        QInputMethodEvent typed;
        typed.setCommitString(QString(c));
        QApplication::sendEvent(f->EditLocation, &typed);
    }
    EXPECT_EQ(f->EditLocation->text(), QStringLiteral("東區一號倉"));
    EXPECT_EQ(f->LabelScan->text(), QStringLiteral("盤點儲位最多 10 個位元組（中文字每字 2 個），已截為「東區一號倉」"));

    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("東區一號倉庫"), QStringLiteral("盤點儲位「東區一號倉庫」超過 10 個位元組（中文字每字 2 個），未盤點")},
        {QStringLiteral("A😀"), QStringLiteral("盤點儲位「A😀」有 Big5 無法表示的字，未盤點")},
    };
    for (const auto& [location, said] : refused) {
        f->EditLocation->setText(location); // as a program would, past the clerk's typing
        QTest::keyClicks(f->EditScan, "P1");
        QTest::keyClick(f->EditScan, Qt::Key_Return);
        EXPECT_EQ(f->LabelScan->text(), said);
    }
    f->EditLocation->setText(QStringLiteral("東區一號倉"));
    f->EditScan->setText(QStringLiteral("條碼條碼條碼條碼條碼條"));
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    EXPECT_EQ(f->LabelScan->text(),
              QStringLiteral("條碼「條碼條碼條碼條碼條碼條」超過 20 個位元組（中文字每字 2 個），未盤點"));
    EXPECT_FALSE(f->hasPendingCounts());

    // Held to its bytes, a Chinese location and code are stored as they were typed.
    f->EditScan->setText(QStringLiteral("條碼條碼條碼條碼條碼*2"));
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_FALSE(f->hasPendingCounts());
    auto rows = host.db.rows("select PUT_ID, PT_QTY from PT_SUB where PROD_ID = ?", {val(QStringLiteral("條碼條碼條碼條碼條碼"))});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(data::fromBig5(rows[0][0].bytes()), QStringLiteral("東區一號倉"));
    EXPECT_EQ(rows[0][1].toDouble(), 2.0);
}

TEST(ResultsWindow, AToleranceIsAQuantityAndANegativeOneIsSaidSo)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    const std::pair<const char*, QString> refused[] = {
        {"-5", "容許差異%「-5」不可為負數..!"},
        {"nan", "容許差異%「nan」不是數字..!"},
        {"inf", "容許差異%「inf」不是數字..!"},
        {"1e308", "容許差異%「1e308」不可用指數寫法..!"},
        {"1,5", "容許差異%「1,5」不可有逗號，小數請用小數點..!"},
        {"1000000000", "容許差異%「1000000000」超過 999999999..!"},
    };
    for (const auto& [typed, word] : refused) {
        f->EditTolPercent->setText(typed);
        f->ButtonTolerance->click();
        EXPECT_EQ(boxes.take(), std::vector<QString>{word}) << typed;
    }
    f->EditTolPercent->setText("5");
    f->EditTolValue->setText("nan");
    f->ButtonTolerance->click();
    EXPECT_EQ(boxes.take(), std::vector<QString>{"容許差異金額「nan」不是數字..!"});
    EXPECT_EQ(host.db.number("select count(*) from PT_TOLERANCE"), 0.0) << "a refused tolerance stores nothing";
    f->EditTolValue->setText("999999999");
    f->ButtonTolerance->click();
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(host.db.number("select QTY_PERCENT from PT_TOLERANCE"), 5.0);
    EXPECT_EQ(host.db.number("select VALUE_LIMIT from PT_TOLERANCE"), 999999999.0);
}

TEST(ResultsWindow, EachScanSaysWhatItDidAndUnknownCodesBecomeFoundLines)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    f->EditLocation->setText("A01");
    QTest::keyClicks(f->EditScan, "471P1"); // the line's bar code
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    EXPECT_EQ(f->EditScan->text(), "");
    EXPECT_EQ(f->LabelScan->text(), "471P1 商品P1 +1，盤點數 1");
    QTest::keyClicks(f->EditScan, "P1*4");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    EXPECT_EQ(f->LabelScan->text(), "P1 商品P1 +4，盤點數 5");
    // A quantity that is no quantity counts nothing and says why; a correction takes back at
    // most what the line was counted, and none of a line the document lacks.
    const std::pair<const char*, QString> refused[] = {
        {"P1*nan", "數量「nan」不是數字，未盤點"},
        {"P1*inf", "數量「inf」不是數字，未盤點"},
        {"P1*1e308", "數量「1e308」不可用指數寫法，未盤點"},
        {"P1*99999999999", "數量「99999999999」超過 999999999，未盤點"},
        {"P1*1,5", "數量「1,5」不可有逗號，小數請用小數點，未盤點"},
        {"P1*0", "數量不可為 0，未盤點"},
        {"P1*", "沒有輸入數量，未盤點"},
        {"*3", "「*3」沒有條碼，未盤點"},
        {"P1*-6", "P1 盤點數 5，不能再減 6，未盤點"},
        {"NOPE*-1", "NOPE 盤點數 0，不能再減 1，未盤點"},
    };
    for (const auto& [typed, said] : refused) {
        QTest::keyClicks(f->EditScan, typed);
        QTest::keyClick(f->EditScan, Qt::Key_Return);
        EXPECT_EQ(f->LabelScan->text(), said) << typed;
    }
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::PtQty), "5");
    EXPECT_EQ(f->linesModel()->rowCount(), 3) << "a refused correction makes no found line";
    QTest::keyClicks(f->EditScan, "4719999");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    EXPECT_EQ(f->LabelScan->text(), "4719999 商品M9 不在盤點明細中，已新增一筆 +1");
    QTest::keyClicks(f->EditScan, "NOPE");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    EXPECT_EQ(f->LabelScan->text(), "查無條碼 NOPE，已新增待查明細 +1");
    EXPECT_EQ(f->linesModel()->rowCount(), 5);
    EXPECT_EQ(cell(*f, 4, ResultLinesModel::Column::Remark), "查無此商品，待查");
    // Four counts, found lines or not: the totals and the save say the same number.
    EXPECT_TRUE(f->LabelTotals->text().endsWith("（4 筆盤點未儲存）")) << f->LabelTotals->text().toStdString();
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "已儲存 4 筆盤點...");
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 5.0);
    EXPECT_EQ(stored(host.db, "NOW_QTY", "M9"), 6.0);
    EXPECT_EQ(host.db.number("select count(*) from PT_COUNT where KIND = 'S' and USER_ID = 'U01'"), 4.0);
}

// The documents are made in the count window: this one's toolbar has no New, Delete or Edit
// to refuse, and F8 saves the counts taken, by the S_POST of the window's row, posting nothing.
TEST(ResultsWindow, TheToolbarChangesNoDocumentAndF8SavesTheCounts)
{
    struct Case {
        const char* what;
        int post;
        std::vector<QString> shown;
        std::optional<double> saved;
    };
    const Case cases[] = {
        {"may save", 1, {}, 1.0},
        {"may not save", 0, {"權限不足...!"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedMessages boxes;
        ResultsHost host(false, {"FormPtResult", 1, 1, 1, c.post, 1, 1});
        auto f = host.open();
        for (const char* gone : {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit"})
            EXPECT_EQ(f->findChild<QToolButton*>(gone), nullptr) << gone;
        for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7})
            QTest::keyClick(f.get(), k);
        EXPECT_TRUE(boxes.take().empty());
        EXPECT_EQ(f->CDS_PTMaster.recordCount(), 1);
        EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
        EXPECT_TRUE(f->dbSBtnSave->isEnabled());
        QTest::keyClicks(f->EditScan, "P1");
        QTest::keyClick(f->EditScan, Qt::Key_Return);
        QTest::keyClick(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), c.shown);
        EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), c.saved);
        EXPECT_EQ(f->hasPendingCounts(), !c.saved);
        EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Browse);
    }
}

TEST(ResultsWindow, ClosingSavesTheCountsNotYetSaved)
{
    test::ScriptedMessages boxes;
    ResultsHost host(false);
    auto f = host.open();
    QTest::keyClicks(f->EditScan, "P2*2");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    f->SpeedButtonN->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P2"), 2.0);
}

// A count the database refuses is set aside with its reason: the other counts of the save are
// stored, and it blocks neither the next save nor the close.
TEST(ResultsWindow, ACountTheDatabaseRefusesIsSetAsideAndBlocksNothing)
{
    test::ScriptedMessages boxes;
    ResultsHost host(false);
    host.db.exec("create exception E_TEST_NO_P2 'P2 is not counted here'");
    host.db.exec("create trigger T_TEST_NO_P2 for PT_COUNT before insert as begin "
                 "if (new.PROD_ID = 'P2') then exception E_TEST_NO_P2; end");
    auto f = host.open();
    for (const char* scan : {"P1*3", "P2*2", "P3*1"}) {
        QTest::keyClicks(f->EditScan, scan);
        QTest::keyClick(f->EditScan, Qt::Key_Return);
    }
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"下列盤點資料庫不接受，未儲存（其餘已儲存）：\n"
                                                 "商品 P2 儲位 A01 盤點 2：資料庫拒絕了這項變更：P2 is not counted here\n"});
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "已儲存 2 筆盤點，1 筆未能儲存...");
    EXPECT_FALSE(f->hasPendingCounts());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 3.0);
    EXPECT_EQ(stored(host.db, "PT_QTY", "P2"), std::nullopt);
    EXPECT_EQ(stored(host.db, "PT_QTY", "P3"), 1.0);
    EXPECT_EQ(cell(*f, 1, ResultLinesModel::Column::PtQty), "") << "the grid shows what was stored";

    QTest::keyClicks(f->EditScan, "P1");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    f->SpeedButtonN->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 4.0);
}

// The connection cut before a save: the box says so in the clerk's words, the counts stay
// unsaved in the window, and the next save stores them.
TEST(ResultsWindow, CountsASaveLosesToACutConnectionAreKeptAndSavedNextTime)
{
    test::ScriptedMessages boxes;
    ResultsHost host(false);
    auto f = host.open();
    QTest::keyClicks(f->EditScan, "P2*2");
    QTest::keyClick(f->EditScan, Qt::Key_Return);
    host.db.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
    QTest::keyClick(f.get(), Qt::Key_F8);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "與資料庫的連線已中斷..!\n\n尚未存檔的資料仍保留在視窗中，可以再存檔一次。");
    EXPECT_TRUE(boxes.shown()[0].detail.contains("shutdown")) << boxes.shown()[0].detail.toStdString();
    boxes.clear();
    EXPECT_TRUE(f->hasPendingCounts());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P2"), std::nullopt);
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    EXPECT_FALSE(f->hasPendingCounts());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P2"), 2.0);
}

// What takes counts, tolerances and marks, and the adjustment.
std::vector<QWidget*> countingControls(forms::TFormPtResult& f)
{
    return {f.ButtonSave,     f.EditScan,      f.ComboTerminal,   f.ButtonTerminal, f.ButtonZero,
            f.EditTolPercent, f.EditTolValue,  f.ButtonTolerance, f.ButtonRecount,  f.ButtonAdjust,
            f.dbSBtnSave};
}

TEST(ResultsWindow, AdjustsOnceAfterItsPreviewAndRefusesTheSecondTime)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    host.db.line(kDoc, "M9", 6); // left uncounted
    auto f = host.open();
    const int count = f->linesModel()->columnOf(ResultLinesModel::Column::PtQty);
    f->GridLines->setFocus();
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "8");
    typeCount(*f, "3");
    typeCount(*f, "2");
    f->EditTolPercent->setText("5");
    f->ButtonRecount->click(); // P1 and P3
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "已標記 2 筆複盤...");
    {
        PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
            EXPECT_EQ(previewRows(d), (std::vector<QString>{"P1|商品P1|W01|10|8|-2|", "P3|商品P3|W01|0|2|+2|"}));
            // What is left open is named before the question; no book moved.
            EXPECT_EQ(d.LabelSummary->text(), "盤點單 202612220001 將調整 2 項商品的庫存：\n2 筆標記複盤的明細尚未複盤。\n"
                                              "1 筆明細尚未盤點，不調整庫存。");
            EXPECT_EQ(d.LabelQuestion->text(), "調整後盤點數量不能再修改，確定調整庫存嗎？");
            EXPECT_FALSE(d.CheckLeaveOut->isVisibleTo(&d));
            EXPECT_FALSE(d.ButtonMarkRecount->isVisibleTo(&d));
            d.ButtonCancel->click();
        });
        f->ButtonAdjust->click();
        EXPECT_EQ(preview.shown(), 1);
    }
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(host.db.storeQty("P1"), 10.0); // not confirmed: nothing moved; the counts were saved
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 8.0);

    // P1 recounted: the same count, counted again, once the window is active again after its
    // preview (the offscreen platform does not give it back by itself).
    test::showActive(f.get());
    f->GridLines->setFocus();
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "");
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    typeCount(*f, "8");
    {
        PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
            EXPECT_TRUE(d.LabelSummary->text().contains("1 筆標記複盤的明細尚未複盤。")) << d.LabelSummary->text().toStdString();
            d.ButtonConfirm->click();
        });
        f->ButtonAdjust->click();
        EXPECT_EQ(preview.shown(), 1);
    }
    EXPECT_EQ(boxes.take(), std::vector<QString>{"庫存調整完成，共 2 項商品..!"});
    EXPECT_EQ(host.db.storeQty("P1"), 8.0);
    EXPECT_EQ(host.db.storeQty("P2"), 3.0);
    EXPECT_EQ(host.db.storeQty("P3"), 2.0);
    EXPECT_EQ(f->LabelAdjusted->text(), "已於 2026/12/22 由 U01 調整庫存");
    // Nothing that counts is open any more, and the status line says why.
    for (QWidget* w : countingControls(*f))
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "已於 2026/12/22 由 U01 調整庫存，盤點數量不能再修改...");

    // A count typed afterwards opens no editor, and nothing changes.
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    EXPECT_FALSE(f->linesModel()->flags(f->GridLines->currentIndex()) & Qt::ItemIsEditable);
    QTest::keyClicks(f->GridLines, "9");
    QTest::keyClick(f->GridLines, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(cell(*f, 0, ResultLinesModel::Column::PtQty), "8");
    EXPECT_EQ(host.db.storeQty("P1"), 8.0);
    // The model still refuses a count that reaches it another way.
    EXPECT_FALSE(f->linesModel()->setData(f->GridLines->currentIndex(), "9"));
    EXPECT_EQ(boxes.take(), std::vector<QString>{"盤點單 202612220001 已調整庫存，盤點數量不能再修改。"});
    EXPECT_EQ(host.db.storeQty("P1"), 8.0);
}

// A column the clerk widened keeps its width through a change of filter and of document.
TEST(ResultsWindow, ColumnWidthsTheClerkSetOutliveARefilter)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    const int name = f->linesModel()->columnOf(ResultLinesModel::Column::Name);
    const int unit = f->linesModel()->columnOf(ResultLinesModel::Column::Unit);
    EXPECT_EQ(f->GridLines->columnWidth(name), 190);
    f->GridLines->horizontalHeader()->resizeSection(name, 260);
    f->ComboFilter->setCurrentIndex(1);
    EXPECT_EQ(f->GridLines->columnWidth(name), 260);
    EXPECT_EQ(f->GridLines->columnWidth(unit), 40);
    f->ComboFilter->setCurrentIndex(0);
    EXPECT_EQ(f->GridLines->columnWidth(name), 260);
    EXPECT_TRUE(boxes.take().empty());
}

// Runs `statements` on the server once for each of `n` products Q000000, Q000001, ..., whose
// number they take as :p.
void forEachProduct(test::ResultsDb& db, int n, const std::string& statements)
{
    db.exec("execute block as declare i int = 0; declare p varchar(20); begin while (i < " + std::to_string(n) +
            ") do begin p = 'Q' || lpad(i, 6, '0'); " + statements + " i = i + 1; end end");
}

// Watches a window through long work started by a command: whether it was drawn meanwhile
// with the busy cursor, and whether a close asked for at its first frame was refused.
class LongWorkWatch {
public:
    explicit LongWorkWatch(forms::TFormPtResult& f)
        : f_(f)
    {
        frame_.setInterval(1);
        QObject::connect(&frame_, &QTimer::timeout, [this] {
            // The work's frames, not those of the question before it.
            if (!QGuiApplication::overrideCursor())
                return;
            busyCursor_ = busyCursor_ || QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (frames_++ == 0)
                QCoreApplication::postEvent(&f_, new QCloseEvent);
            closeRefused_ = closeRefused_ ||
                            f_.bsSkinStatusPanel1->text() == QString::fromUtf8(forms::TFormBaseData::busyText);
        });
        frame_.start();
    }
    void stop() { frame_.stop(); }
    void expectDrawnBusyAndNotClosed() const
    {
        EXPECT_GT(frames_, 1);
        EXPECT_TRUE(busyCursor_);
        EXPECT_TRUE(closeRefused_);
        EXPECT_TRUE(f_.isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

private:
    forms::TFormPtResult& f_;
    QTimer frame_;
    bool busyCursor_ = false, closeRefused_ = false;
    int frames_ = 0;
};

// An adjustment of many products is long work: the window is drawn and refuses its close
// meanwhile, and takes commands again once the stock has moved.
TEST(ResultsWindow, AnAdjustmentOfManyProductsKeepsTheWindowDrawn)
{
    constexpr int kProducts = 20000;
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    forEachProduct(host.db, kProducts,
                   "insert into PRODUCT (PROD_ID, PROD_NAME, AVG_COST, STD_COST) values (:p, :p, 1, 1); "
                   "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (:p, 'W01', 5); "
                   "insert into PT_SUB (MASTERBILLID, PROD_ID, NOW_QTY, PUT_IT, STOCK_ID, AVG_COST) "
                   "values ('" + kDoc + "', :p, 5, 'A01', 'W01', 1); "
                   "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, ENTERED_AT) "
                   "values (GEN_ID(GEN_PT_COUNT, 1), '" + kDoc + "', :p, 'W01', 'A01', 7, 'T', CURRENT_TIMESTAMP);");
    auto f = host.open();

    LongWorkWatch watch(*f);
    PreviewAnswer preview(*f, [&](forms::AdjustPreview& d) {
        EXPECT_EQ(d.movements()->rowCount(), kProducts); // every one, in a list
        d.ButtonConfirm->click();
    });
    f->ButtonAdjust->click();
    watch.stop();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_EQ(boxes.take(), std::vector<QString>{QStringLiteral("庫存調整完成，共 %1 項商品..!").arg(kProducts)});
    watch.expectDrawnBusyAndNotClosed();
    EXPECT_EQ(host.db.storeQty("Q000000"), 7.0);
    EXPECT_EQ(host.db.storeQty("Q019999"), 7.0);
    EXPECT_EQ(f->LabelAdjusted->text(), "已於 2026/12/22 由 U01 調整庫存");
    f->close();
    EXPECT_FALSE(f->isVisible());
}

// Thirty products Q000000 ... Q000029 beside the host's three, each on hand 5 and counted twice
// (10 + i, then 1): every one differs, and the book of Q000003, Q000013 and Q000023 moved (one
// sold) between their two counts.
void thirtyMovements(test::ResultsDb& db)
{
    const std::string entry = "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, "
                              "ENTERED_AT) values (GEN_ID(GEN_PT_COUNT, 1), '" + kDoc + "', :p, 'W01', 'A01', ";
    forEachProduct(db, 30,
                   "insert into PRODUCT (PROD_ID, PROD_NAME, AVG_COST, STD_COST) values (:p, '" +
                       test::b5(QStringLiteral("測試商品")) + "' || :i, 1, 1); "
                   "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (:p, 'W01', 5); "
                   "insert into PT_SUB (MASTERBILLID, PROD_ID, NOW_QTY, PUT_IT, STOCK_ID, AVG_COST) "
                   "values ('" + kDoc + "', :p, 5, 'A01', 'W01', 1); " +
                   entry + "10 + :i, 'T', CURRENT_TIMESTAMP); "
                   "if (mod(i, 10) = 3) then update STORE_QTY set NOW_QTY = NOW_QTY - 1 where PROD_ID = :p; " +
                   entry + "1, 'T', CURRENT_TIMESTAMP);");
}

// The products of the rows shown, in the order shown.
QStringList previewProducts(const forms::AdjustPreview& d)
{
    QStringList out;
    for (int r = 0; r < d.movements()->rowCount(); ++r)
        out << d.movements()->index(r, 0).data().toString();
    return out;
}

// Clicks the title of column `c` of the preview's list, as the manager sorts by it.
void clickTitle(forms::AdjustPreview& d, forms::MovementsModel::Column c)
{
    QHeaderView* header = d.GridMovements->horizontalHeader();
    const int section = static_cast<int>(c);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
}

// Every movement is in the preview's list, which sorts by the column whose title is clicked
// (ascending, then descending); cancelled, nothing moves.
TEST(ResultsWindow, ThePreviewListsEveryMovementAndSortsByAnyColumn)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    thirtyMovements(host.db);
    auto f = host.open();
    using C = forms::MovementsModel::Column;
    PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
        EXPECT_EQ(d.windowTitle(), "調整庫存");
        QStringList titles;
        for (int c = 0; c < d.movements()->columnCount(); ++c)
            titles << d.movements()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles.join(","), "商品編號,商品名稱,分倉,現有數量,調整後,差異,註記");
        QStringList all;
        for (int i = 0; i < 30; ++i)
            all << QStringLiteral("Q%1").arg(i, 6, 10, QLatin1Char('0'));
        EXPECT_EQ(previewProducts(d), all);
        const std::vector<QString> rows = previewRows(d);
        EXPECT_EQ(rows[0], "Q000000|測試商品0|W01|5|11|+6|");
        EXPECT_EQ(rows[3], "Q000003|測試商品3|W01|4|13|+9|庫存於盤點中異動");
        EXPECT_EQ(d.LabelSummary->text(), "盤點單 202612220001 將調整 30 項商品的庫存：\n3 項商品庫存於盤點中異動，可先複盤。\n"
                                          "3 筆明細尚未盤點，不調整庫存。");
        // The docs' picture of the preview: VARNOK_PREVIEW_PNG=docs/screenshots/adjust-preview.png.
        if (const char* png = std::getenv("VARNOK_PREVIEW_PNG")) {
            EXPECT_TRUE(d.grab().save(QString::fromLocal8Bit(png)));
        }

        clickTitle(d, C::Difference);
        EXPECT_EQ(previewProducts(d), all);
        clickTitle(d, C::Difference);
        QStringList reversed(all.rbegin(), all.rend());
        EXPECT_EQ(previewProducts(d), reversed);
        clickTitle(d, C::OnHand); // the three of 4 first, each group in the order it had
        EXPECT_EQ(previewProducts(d).mid(0, 4), (QStringList{"Q000023", "Q000013", "Q000003", "Q000029"}));
        clickTitle(d, C::Note);
        clickTitle(d, C::Note);
        EXPECT_EQ(previewProducts(d).mid(0, 3), (QStringList{"Q000023", "Q000013", "Q000003"}));
        QStringList sorted = previewProducts(d);
        sorted.sort();
        EXPECT_EQ(sorted, all); // every one still, once each
        d.ButtonCancel->click();
    });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(host.db.number("select count(*) from PT_APPLY"), 0.0);
    EXPECT_EQ(host.db.number("select sum(NOW_QTY) from STORE_QTY where PROD_ID starting with 'Q'"), 30 * 5 - 3);
    EXPECT_FALSE(f->LabelAdjusted->text().contains("調整庫存"));
}

// "異動商品標記複盤" marks the products whose book moved during their count, and only those, for
// a recount instead of adjusting; the grid shows them marked.
TEST(ResultsWindow, ThePreviewMarksTheProductsWhoseBookMovedForARecount)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    thirtyMovements(host.db);
    auto f = host.open();
    PreviewAnswer preview(*f, [](forms::AdjustPreview& d) {
        EXPECT_EQ(d.changed(), 3);
        EXPECT_TRUE(d.ButtonMarkRecount->isVisibleTo(&d));
        d.ButtonMarkRecount->click();
    });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    EXPECT_TRUE(boxes.take().empty());
    const QStringList flagged{"Q000003", "Q000013", "Q000023"};
    QStringList marked;
    for (auto& r : host.db.rows("select PROD_ID from PT_RECOUNT order by 1"))
        marked << QString::fromLatin1(r[0].bytes());
    EXPECT_EQ(marked, flagged);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "已標記 3 筆複盤...");
    QStringList shownMarked;
    for (int line = 0; line < f->lines().size(); ++line)
        if (cell(*f, f->linesModel()->gridRow(line), ResultLinesModel::Column::Recount) == "✓")
            shownMarked << QString::fromUtf8(f->lines().at(line).product());
    EXPECT_EQ(shownMarked, flagged);
    // Nothing moved: the document is still open for the recount.
    EXPECT_EQ(host.db.number("select count(*) from PT_APPLY"), 0.0);
    EXPECT_EQ(host.db.number("select sum(NOW_QTY) from STORE_QTY where PROD_ID starting with 'Q'"), 30 * 5 - 3);
    for (QWidget* w : countingControls(*f))
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// Setting many uncounted lines to 0 is long work as well: the window is drawn and refuses its
// close while the counts are saved, and every line is counted afterwards.
TEST(ResultsWindow, ASaveOfManyCountsKeepsTheWindowDrawn)
{
    constexpr int kLines = 20000;
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    forEachProduct(host.db, kLines,
                   "insert into PT_SUB (MASTERBILLID, PROD_ID, NOW_QTY, PUT_IT, STOCK_ID) "
                   "values ('" + kDoc + "', :p, 5, 'A01', 'W01');");
    auto f = host.open();

    LongWorkWatch watch(*f);
    boxes.answer(platform::MessageButton::Yes);
    f->ButtonZero->click();
    watch.stop();
    EXPECT_EQ(boxes.take().size(), 1u);
    watch.expectDrawnBusyAndNotClosed();
    EXPECT_EQ(host.db.number("select count(*) from PT_SUB where MASTERBILLID = ? and PT_QTY is null",
                             {data::Value::fromBytes(kDoc)}),
              0.0);
    EXPECT_EQ(host.db.number("select count(*) from PT_COUNT where MASTERBILLID = ?", {data::Value::fromBytes(kDoc)}),
              static_cast<double>(kLines + 3));
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), QStringLiteral("已儲存 %1 筆盤點...").arg(kLines + 3));
    f->close();
    EXPECT_FALSE(f->isVisible());
}

// Another workstation adjusted the document while this window showed it open: the second
// adjustment is refused, and the window then shows the document adjusted.
TEST(ResultsWindow, AnAdjustmentMadeElsewhereMeanwhileRefusesTheSecond)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    for (QWidget* w : countingControls(*f))
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    documents::results::adjustStock(host.db.connection, kDoc, "U02", "2026/12/22");
    f->ButtonAdjust->click();
    EXPECT_EQ(boxes.take(), std::vector<QString>{"盤點單 202612220001 已於 2026/12/22 由 U02 調整過庫存，不能再次調整。"});
    EXPECT_EQ(f->LabelAdjusted->text(), "已於 2026/12/22 由 U02 調整庫存");
    for (QWidget* w : countingControls(*f))
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// Two managers adjust at once: the window that loses, past its preview (the other adjusts while
// this one's is read), shows the document as the winner left it, adjusted and its counting
// controls off.
TEST(ResultsWindow, AWindowThatLosesTheAdjustmentRaceShowsTheDocumentAdjusted)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    PreviewAnswer preview(*f, [&](forms::AdjustPreview& d) {
        documents::results::adjustStock(host.db.connection, kDoc, "U02", "2026/12/22");
        d.ButtonConfirm->click();
    });
    f->ButtonAdjust->click();
    EXPECT_EQ(preview.shown(), 1);
    std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("U02")) << shown[0].toStdString();
    EXPECT_EQ(f->LabelAdjusted->text(), "已於 2026/12/22 由 U02 調整庫存");
    for (QWidget* w : countingControls(*f))
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(host.db.number("select count(*) from PT_APPLY"), 1.0);
}

// Setting every uncounted line to 0 decides their counts: a manager's, not a blind clerk's.
TEST(ResultsWindow, OnlyAManagerSetsTheUncountedLinesToZero)
{
    struct Case {
        bool manager;
        std::vector<QString> shown;
        std::optional<double> countAfter;
    };
    const Case cases[] = {
        {false, {"權限不足...!"}, std::nullopt},
        // Four lines: P1 has two on one shelf, set to 0 by one count.
        {true, {"確定將 4 筆未盤明細的盤點數設為 0 嗎？"}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager ? "a manager" : "a blind clerk");
        test::ScriptedMessages boxes;
        ResultsHost host(c.manager);
        host.db.line(kDoc, "P1", 4, "A01", 2.5);
        auto f = host.open();
        EXPECT_EQ(f->ButtonZero->isVisible(), c.manager);
        boxes.answer(platform::MessageButton::Yes);
        f->ButtonZero->click();
        EXPECT_EQ(boxes.take(), c.shown);
        EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), c.countAfter);
        EXPECT_EQ(stored(host.db, "PT_QTY", "P3"), c.countAfter);
    }
}

TEST(ResultsWindow, F1FindsADocumentAndItsLinesComeWithIt)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    host.db.document("202612220002");
    host.db.line("202612220002", "P2", 3);
    host.db.line("202612220002", "M9", 6);
    auto f = host.open();
    ASSERT_EQ(f->lines().size(), 3);
    QTimer::singleShot(0, f.get(), [] {
        ASSERT_TRUE(forms::Frmgetdata && forms::Frmgetdata->isVisible()) << "no search dialog";
        forms::TFrmgetdata& d = *forms::Frmgetdata;
        d.ComboBox1->setCurrentIndex(0); // the number
        d.setMatchMode(0);
        d.Edit1->setText("202612220002");
        d.SpeedButton1->click();
        d.BTCMDOK->click();
    });
    QTest::keyClick(f.get(), Qt::Key_F1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f->EditNumber->text(), "202612220002");
    EXPECT_EQ(f->lines().size(), 2);
    EXPECT_TRUE(boxes.take().empty());
}

// The rows of the window's list of records a terminal import could not use, a row each:
// file, line, text and reason between bars; none while it is hidden.
std::vector<QString> unusableRows(const forms::TFormPtResult& f)
{
    std::vector<QString> rows;
    if (f.PanelUnusable->isHidden())
        return rows;
    for (int r = 0; r < f.ListUnusable->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < f.ListUnusable->columnCount(); ++c)
            cells << f.ListUnusable->item(r, c)->text();
        rows.push_back(cells.join(QLatin1Char('|')));
    }
    return rows;
}

TEST(ResultsWindow, TerminalQuantitiesAreAddedOrReplaceAndUnusableRecordsAreListed)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    const std::filesystem::path folder = settings::hostFolder();
    std::filesystem::copy_file(VARNOK_NODIALOG_DRIVER, folder / "PT600Dll.so");
    writeTerminalRecords(folder / "temppdt.dat",
                         {{"P1", "A01", "4"}, {"P1", "A01", "2.5"}, {"", "A01", "1"}, {"P2", "A01", "x"}, {"NEW9", "B02", "3"}});
    auto f = host.open();
    EXPECT_EQ(unusableRows(*f), std::vector<QString>{});
    f->ButtonTerminal->click();
    // Listed in the window after the import, each with its line, its text and its reason.
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(unusableRows(*f), (std::vector<QString>{"temppdt.dat|3|商品「」儲位「A01」數量「1」|沒有商品編號",
                                                      "temppdt.dat|4|商品「P2」儲位「A01」數量「x」|數量「x」不是數字"}));
    EXPECT_EQ(f->LabelScan->text(), "盤點機轉入 5 筆紀錄，2 項商品（新增 1 筆明細），2 筆無法使用");
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 6.5);
    EXPECT_EQ(stored(host.db, "PT_QTY", "NEW9"), 3.0);
    EXPECT_EQ(host.db.number("select count(*) from PT_COUNT where KIND = 'P'"), 2.0);

    writeTerminalRecords(folder / "temppdt.dat", {{"P1", "A01", "2"}});
    f->ComboTerminal->setCurrentIndex(1); // replacing
    f->ButtonTerminal->click();
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(unusableRows(*f), std::vector<QString>{}) << "an import with every record used lists none";
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), 2.0);
    EXPECT_EQ(stored(host.db, "ER_QTY", "P1"), -8.0);
}

// The driver lists the upload lines it cannot take in its own dialog and in its rejects file,
// written with the records; the summary counts them with the records the window cannot use.
TEST(ResultsWindow, TheTerminalSummaryCountsTheDriversRejectsToo)
{
    struct Case {
        const char* what;
        bool withTheseRecords;
        const char* summary;
        std::vector<QString> listed;
    };
    const QString ours = "temppdt.dat|2|商品「P2」儲位「A01」數量「x」|數量「x」不是數字";
    const Case cases[] = {
        {"rejects of this import", true, "盤點機轉入 2 筆紀錄，1 項商品（新增 0 筆明細），4 筆無法使用",
         {ours, "up.csv|2|A01,,1|沒有商品編號", "up.csv|5|A01,P3,y|數量「y」不是數字",
          "up.csv|-||另有 1 行無法取用，未列出"}},
        {"rejects of an earlier import", false, "盤點機轉入 2 筆紀錄，1 項商品（新增 0 筆明細），1 筆無法使用", {ours}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedMessages boxes;
        ResultsHost host(true);
        const std::filesystem::path folder = settings::hostFolder();
        std::filesystem::copy_file(VARNOK_NODIALOG_DRIVER, folder / "PT600Dll.so");
        writeTerminalRecords(folder / "temppdt.dat", {{"P1", "A01", "4"}, {"P2", "A01", "x"}});
        const std::filesystem::path rejects = folder / "pt600-rejects.txt";
        {
            std::ofstream out(rejects);
            out << "檔案\t行號\t原因\t內容\n"
                << "up.csv\t2\t沒有商品編號\tA01,,1\n"
                << "up.csv\t5\t數量「y」不是數字\tA01,P3,y\n"
                << "up.csv\t-\t另有 1 行無法取用，未列出\t\n";
        }
        if (!c.withTheseRecords)
            std::filesystem::last_write_time(rejects, std::filesystem::last_write_time(folder / "temppdt.dat") -
                                                          std::chrono::hours(1));
        auto f = host.open();
        f->ButtonTerminal->click();
        EXPECT_TRUE(boxes.take().empty());
        EXPECT_EQ(f->LabelScan->text(), c.summary);
        // Listed whatever the driver's mode: this one shows no dialog, as an unattended one.
        EXPECT_EQ(unusableRows(*f), c.listed);
        f->ButtonUnusableClose->click();
        EXPECT_EQ(unusableRows(*f), std::vector<QString>{});
    }
}

// A count is stamped with the moment it was scanned or typed, not with the save's.
TEST(ResultsWindow, EachCountIsStampedWhenItWasTaken)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    QDateTime clock(QDate(2026, 12, 22), QTime(10, 0, 0));
    documents::setClockForTesting([&clock] { return clock; });
    auto f = host.open();
    for (const char* code : {"P1", "P2"}) {
        QTest::keyClicks(f->EditScan, code);
        QTest::keyClick(f->EditScan, Qt::Key_Return);
        clock = clock.addSecs(90);
    }
    QTest::keyClick(f.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    const auto r = host.db.rows(
        "select DATEDIFF(MILLISECOND FROM a.ENTERED_AT TO b.ENTERED_AT), DATEDIFF(MILLISECOND FROM b.ENTERED_AT TO "
        "CURRENT_TIMESTAMP) from PT_COUNT a, PT_COUNT b where a.PROD_ID = 'P1' and b.PROD_ID = 'P2'");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0][0].toDouble(), 90000, 2000);
    EXPECT_GE(r[0][1].toDouble(), 89000); // P2 waited 90 s for the save
}

TEST(ResultsWindow, PrintStartsTheReportProgramWithTheReportChosen)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    const std::filesystem::path folder = settings::hostFolder();
    std::filesystem::copy_file(VARNOK_ARGV_RECORDER, folder / "RptDlg");
    auto f = host.open();
    f->ComboReport->setCurrentIndex(f->ComboReport->findText("差異報表"));
    QTest::keyClick(f.get(), Qt::Key_F2);
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(folder / "args.txt") && clock.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(test::readFile(folder / "args.txt"), "[--differences]\n[--]\n[FormPtResult]\n[202612220001]\n");
    EXPECT_TRUE(boxes.take().empty());
}

} // namespace

// The window goes with a count typed into an open editor: the lines' model goes with the
// lines, before the grid, and the editor commits to nothing on the way out.
TEST(ResultsWindow, GoesWithACountEditorOpen)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    auto f = host.open();
    const int count = f->linesModel()->columnOf(ResultLinesModel::Column::PtQty);
    f->GridLines->setFocus();
    f->GridLines->setCurrentIndex(f->linesModel()->index(0, count));
    QTest::keyClicks(f->GridLines, "4");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && editor->objectName() == "CountEditor");
    f.reset();
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(stored(host.db, "PT_QTY", "P1"), std::nullopt);
}

// Enough lines that reading them takes several display frames.
constexpr int kManyLines = 40000;

// A document of kManyLines lines after the host's, made on the server.
void addLargeDocument(ResultsHost& host, const std::string& number)
{
    host.db.document(number);
    host.db.exec("execute block (B varchar(12) = ?, N integer = ?) as declare i integer = 0; begin while (i < N) do "
                 "begin insert into PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, NOW_QTY) values (:B, 'Q' || :i, 'W01', "
                 "1); i = i + 1; end end",
                 {data::Value::fromBytes(number), data::Value::fromInt(kManyLines)});
}

// Reading a document of many lines is long work, at the first open and at a move: the window is
// drawn meanwhile with the document it comes to, no line of the one it left, and the status line
// counting the lines read; it ends with every line.
TEST(ResultsWindow, ALargeDocumentIsReadDrawnWithNoLineOfTheDocumentLeft)
{
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    for (const char* number : {"202612220002", "202612220003"})
        addLargeDocument(host, number);
    struct Frames {
        int count = 0;
        std::set<QString> numbers, status;
        std::set<int> rows;
    } frames;
    auto see = [&](forms::TFormPtResult& f) {
        if (!platform::isBusy(&f))
            return;
        ++frames.count;
        frames.numbers.insert(f.EditNumber->text());
        frames.rows.insert(f.linesModel()->rowCount());
        frames.status.insert(f.bsSkinStatusPanel1->text());
        // What a paint of the grid reads.
        for (int r = 0; r < f.linesModel()->rowCount(); ++r)
            cell(f, r, ResultLinesModel::Column::Product);
    };
    auto counted = [&] {
        return std::count_if(frames.status.begin(), frames.status.end(),
                             [](const QString& s) { return s.startsWith(QStringLiteral("資料讀取中... ")); });
    };
    QTimer frame;
    frame.setInterval(1);

    auto f = host.open();
    ASSERT_EQ(f->EditNumber->text(), QString::fromStdString(kDoc));
    QObject::connect(&frame, &QTimer::timeout, [&] { see(*f); });
    for (const char* to : {"202612220002", "202612220003"}) {
        frames = {};
        frame.start();
        QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
        frame.stop();
        EXPECT_GT(frames.count, 0) << to << ": no frame while its lines were read";
        EXPECT_EQ(frames.numbers, std::set<QString>{QString::fromLatin1(to)});
        EXPECT_EQ(frames.rows, std::set<int>{0}) << to << ": lines of the document left were shown";
        EXPECT_GT(counted(), 0) << to << ": the status line did not count the lines";
        EXPECT_EQ(f->lines().size(), kManyLines);
        EXPECT_EQ(f->linesModel()->rowCount(), kManyLines);
        EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    }
    EXPECT_TRUE(boxes.take().empty());
}

// The connection cut while a document's lines are read: the clerk is told so, the window holds
// none of its lines rather than some and takes no count for it, and reads them all once asked.
TEST(ResultsWindow, AConnectionCutWhileTheLinesAreReadLeavesNoneAndTakesNoCount)
{
    const std::string large = "202612220002";
    test::ScriptedMessages boxes;
    ResultsHost host(true);
    addLargeDocument(host, large);
    auto f = host.open();
    bool cut = false;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        if (!std::exchange(cut, true))
            host.db.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and "
                         "MON$SYSTEM_FLAG = 0");
    });
    frame.start();
    QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
    frame.stop();
    QCoreApplication::processEvents();

    ASSERT_TRUE(cut) << "no frame while the lines were read";
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("與資料庫的連線已中斷..!")) << shown[0].toStdString();
    EXPECT_EQ(f->lines().size(), 0);
    EXPECT_EQ(f->linesModel()->rowCount(), 0);
    EXPECT_FALSE(f->EditScan->isEnabled());
    EXPECT_FALSE(f->ButtonSave->isEnabled());
    EXPECT_THROW(f->scan("Q7"), documents::CountsRefused);
    EXPECT_FALSE(f->hasPendingCounts());

    QTest::mouseClick(f->dbSBtnRefresh, Qt::LeftButton);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->EditNumber->text(), QString::fromStdString(large));
    EXPECT_EQ(f->lines().size(), kManyLines);
    EXPECT_TRUE(f->EditScan->isEnabled());
}
