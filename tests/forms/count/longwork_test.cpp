// The window at long work: it is drawn, shows its gauge, and takes no other command meanwhile.
#include "tests/forms/count/countfixture.h"

#include "platform/dbgrid.h"
#include "platform/gauge.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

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
