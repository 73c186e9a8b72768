// The window at long work: it is drawn, shows its progress, and takes no other command meanwhile.
#include "tests/forms/count/countfixture.h"
#include "tests/drills/searchdialog.h"

#include "platform/command.h"
#include "platform/dbedit.h"
#include "platform/dbgrid.h"
#include "platform/dbspeedbutton.h"
#include "platform/gauge.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace varnok;
using test::big5;

namespace {

// Enough lines that the post takes several display frames (one each 70 ms).
constexpr int kLines = 20000;

struct Seen {
    std::set<int> gauge;
    std::set<QString> status;
    bool busyCursor = false;
    int frames = 0;
};

TEST(LongWork, APostStaysDrawnAndTakesNoOtherCommandOrClose)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("longwork"));
    auto f = host.open();

    test::key(f.get(), Qt::Key_F5);
    const QString number = f->CDS_PTMaster.fieldByName("MASTERBILLID").asString();
    {
        data::ControlsDisabled held(f->CDS_PTSUB);
        for (int i = 1; i <= kLines; ++i) {
            f->CDS_PTSUB.append();
            f->CDS_PTSUB.fieldByName("PROD_ID").setAsString(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
        }
        f->CDS_PTSUB.post();
    }
    f->CDS_PTSUB.first();
    const int row = f->CDS_PTSUB.recNo();

    // What a person does while the post runs: a second F8, a key in the grid, a toolbar click,
    // the close box, each queued as the window system would queue it.
    Seen seen;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        if (seen.frames++ == 0) {
            QWidget* grid = f->bsSkinDBGrid1->viewport();
            QCoreApplication::postEvent(f.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier));
            QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
            const QPointF at(5, 5);
            QCoreApplication::postEvent(f->dbSBtnLast, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                        Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(f->dbSBtnLast, new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(f.get(), new QCloseEvent);
        }
        seen.gauge.insert(f->bsSkinGauge1->progress());
        seen.status.insert(f->bsSkinStatusPanel1->text());
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen.busyCursor = seen.busyCursor || (cursor && cursor->shape() == Qt::WaitCursor);
    });
    frame.start();
    test::key(f.get(), Qt::Key_F8);
    frame.stop();
    QCoreApplication::processEvents();

    // The window ran frames during the post, each refused command said why, and none ran.
    EXPECT_GT(seen.frames, 1);
    EXPECT_TRUE(seen.busyCursor);
    EXPECT_TRUE(seen.status.count(QString::fromUtf8(forms::TFormBaseData::busyText)));
    EXPECT_GT(seen.gauge.size(), 1u) << "the gauge did not move";
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->CDS_PTSUB.recNo(), row);
    EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Browse);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f->bsSkinGauge1->progress(), kLines);

    // The document is stored once, with every line.
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = ?", {big5(number)}), "1");
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID = ?", {big5(number)}).toInt(), kLines);

    // Once the work is done, the window takes commands again.
    test::key(f.get(), Qt::Key_F7);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料編輯狀態...");
    test::key(f.get(), Qt::Key_F9);

    // The delete goes block by block, the gauge with it, and takes every line.
    f->bsSkinGauge1->setProgress(0);
    boxes.answer(platform::MessageButton::Yes);
    test::key(f.get(), Qt::Key_F6);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"確定刪除該筆資料.  Exit now?"});
    EXPECT_EQ(f->bsSkinGauge1->progress(), kLines);
    EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = ?", {big5(number)}), "0");
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID = ?", {big5(number)}), "0");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    f->close();
    EXPECT_FALSE(f->isVisible());
}

} // namespace

namespace {

// Enough lines that reading them takes several display frames.
constexpr int kManyLines = 60000;

// Documents of the numbers given, in that order, each with its lines made on the server.
void addDocuments(test::CountHost& h, const std::vector<std::pair<const char*, int>>& documents)
{
    for (const auto& [number, lines] : documents) {
        h.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, '2026/12/20')", {big5(number)});
        h.exec("execute block (B varchar(12) = ?, N integer = ?) as declare i integer = 0; begin "
               "while (i < N) do begin insert into PT_SUB (MASTERBILLID, PROD_ID) values (:B, 'P' || :i); "
               "i = i + 1; end end",
               {big5(number), data::Value::fromInt(lines)});
    }
}

// What the window showed at each frame of its work, seen by a timer the frames let run.
struct Frames {
    int count = 0;
    std::set<QString> numbers; // the document's number in the header
    std::set<int> gridRows;
    std::set<QString> titles; // of the grid's first column
    std::set<QString> status;
    bool busyCursor = false;
    bool visible = true;

    void see(forms::TFormVarnok& f)
    {
        if (!platform::isBusy(&f))
            return;
        ++count;
        numbers.insert(f.bsSkinDBEdit1->text());
        gridRows.insert(f.bsSkinDBGrid1->model()->rowCount());
        titles.insert(f.bsSkinDBGrid1->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString());
        status.insert(f.bsSkinStatusPanel1->text());
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyCursor = busyCursor || (cursor && cursor->shape() == Qt::WaitCursor);
        visible = visible && f.isVisible();
    }
    // The counts of lines fetched that the status line gave, none if it gave none.
    std::set<int> counted() const
    {
        const QRegularExpression counting(QStringLiteral("^資料讀取中\\.\\.\\. ([0-9,]+) 筆$"));
        std::set<int> n;
        for (const QString& s : status)
            if (auto m = counting.match(s); m.hasMatch())
                n.insert(m.captured(1).remove(QLatin1Char(',')).toInt());
        return n;
    }
};

} // namespace

// A move to a document of many lines is long work: the window is drawn with the new document's
// header, no line of the old one, and the status line counting the lines read; no click counts
// meanwhile; it ends with every line and the buttons of where it stands.
TEST(LongWork, AMoveToALargeDocumentCountsItsLinesAndTakesNoOtherCommand)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("longmove"));
    addDocuments(host, {{"202612200001", 3}, {"202612200002", kManyLines}, {"202612200003", 2}});
    auto f = host.open();
    ASSERT_EQ(f->bsSkinDBEdit1->text(), "202612200001");

    Frames frames;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        if (frames.count == 0) {
            // A click on "末筆", F5 and the close box, queued as the window system queues them.
            const QPointF at(5, 5);
            QCoreApplication::postEvent(f->dbSBtnLast, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                        Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(f->dbSBtnLast, new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(f.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
            QCoreApplication::postEvent(f.get(), new QCloseEvent);
        }
        frames.see(*f);
    });
    frame.start();
    QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
    frame.stop();
    QCoreApplication::processEvents();

    EXPECT_GT(frames.count, 0) << "no frame while the lines were read";
    EXPECT_TRUE(frames.busyCursor);
    EXPECT_TRUE(frames.visible);
    EXPECT_EQ(frames.numbers, std::set<QString>{"202612200002"});
    EXPECT_EQ(frames.gridRows, std::set<int>{0}) << "lines of another document were shown";
    EXPECT_EQ(frames.titles, std::set<QString>{"商品編號"});
    const std::set<int> counted = frames.counted();
    ASSERT_FALSE(counted.empty()) << "the status line did not count the lines";
    EXPECT_GT(*counted.begin(), 0);
    EXPECT_LE(*counted.rbegin(), kManyLines);

    EXPECT_TRUE(boxes.take().empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Browse);
    EXPECT_EQ(f->bsSkinDBEdit1->text(), "202612200002");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), kManyLines);
    EXPECT_EQ(f->bsSkinDBGrid1->model()->rowCount(), kManyLines);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (auto* b : {f->dbSBtnFirst, f->dbSBtnPrior, f->dbSBtnNext, f->dbSBtnLast})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // Back to a document of a few lines: no frame, nothing counted, and every button as it
    // stands there.
    frames = Frames{};
    frames.count = 1; // no first frame to queue the clicks at
    frame.start();
    QTest::mouseClick(f->dbSBtnFirst, Qt::LeftButton);
    frame.stop();
    EXPECT_EQ(frames.count, 1) << "a small document drew frames";
    EXPECT_EQ(f->bsSkinDBEdit1->text(), "202612200001");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 3);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_FALSE(f->dbSBtnFirst->isEnabled());
    EXPECT_FALSE(f->dbSBtnPrior->isEnabled());
    EXPECT_TRUE(f->dbSBtnNext->isEnabled());
    EXPECT_TRUE(boxes.take().empty());
}

// The window opens on a document of many lines drawn: shown at once, its lines counted on
// the status line while they come.
TEST(LongWork, TheWindowOpensOnALargeDocumentDrawnAndCountsItsLines)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("longopen"));
    addDocuments(host, {{"202612200001", kManyLines}, {"202612200002", 3}});

    Frames frames;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<forms::TFormVarnok*>(w))
                frames.see(*f);
    });
    frame.start();
    auto f = host.open();
    frame.stop();

    EXPECT_GT(frames.count, 0) << "no frame while the lines were read";
    EXPECT_TRUE(frames.visible);
    EXPECT_EQ(frames.numbers, std::set<QString>{"202612200001"});
    EXPECT_EQ(frames.titles, std::set<QString>{"商品編號"});
    EXPECT_FALSE(frames.counted().empty()) << "the status line did not count the lines";
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), kManyLines);
    EXPECT_EQ(f->bsSkinDBGrid1->model()->rowCount(), kManyLines);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The connection cut while a document's lines are read: the clerk is told so, the window holds
// none of its lines rather than some, and reads them all once asked again.
TEST(LongWork, AConnectionCutWhileTheLinesAreReadSaysSoAndShowsNoPartOfThem)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("longcut"));
    addDocuments(host, {{"202612200001", 3}, {"202612200002", kManyLines}});
    auto f = host.open();

    bool cut = false;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        if (!std::exchange(cut, true))
            host.exec("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0");
    });
    frame.start();
    QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
    frame.stop();
    QCoreApplication::processEvents();

    ASSERT_TRUE(cut) << "no frame while the lines were read";
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("與資料庫的連線已中斷..!")) << shown[0].toStdString();
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), 0);
    EXPECT_EQ(f->bsSkinDBGrid1->model()->rowCount(), 0);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f->isVisible());

    // "更新" reads the document's lines again, all of them.
    QTest::mouseClick(f->dbSBtnRefresh, Qt::LeftButton);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->bsSkinDBEdit1->text(), "202612200002");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), kManyLines);
}

// The search (F1) moves to the document confirmed as any move does: once the dialog is gone, as
// long work, the lines counted while they come.
TEST(LongWork, TheSearchMovesToALargeDocumentAsLongWork)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("longfind"));
    addDocuments(host, {{"202612200001", 3}, {"202612200002", kManyLines}});
    auto f = host.open();

    Frames frames;
    QTimer frame;
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] { frames.see(*f); });
    frame.start();
    test::withSearchDialog(*f, [&](forms::TFrmgetdata& d) {
        test::search(d, 0, 1, "202612200002");
        ASSERT_EQ(d.CDS_Query.recordCount(), 1);
        d.BTCMDOK->click();
    });
    frame.stop();

    EXPECT_GT(frames.count, 0) << "no frame while the lines were read";
    EXPECT_EQ(frames.numbers, std::set<QString>{"202612200002"});
    EXPECT_EQ(frames.gridRows, std::set<int>{0});
    EXPECT_FALSE(frames.counted().empty());
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), kManyLines);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
}
