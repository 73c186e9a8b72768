// The server gone while a count window is open: every command, then the server back.
#include "tests/drills/drillfixture.h"

#include "platform/dblookupcombo.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;

namespace {

// One step of the drill. The name labels failures through SCOPED_TRACE, and run gets the scripted
// boxes too because a command that asks a question must queue its answer first.
struct Command {
    const char* name;
    std::function<void(forms::TFormVarnok&, test::ScriptedMessages&)> run;
};

void press(forms::TFormVarnok& f, Qt::Key k)
{
    test::key(&f, k);
}

// Every command of the window that talks to the database.
const std::vector<Command>& commands()
{
    // The order matters: the list runs from top to bottom on one window, so the moves after the
    // delete work on the documents it left, and each entry must cope with whatever row is current
    // by then.
    static const std::vector<Command> all = {
        {"F5 new", [](auto& f, auto&) { press(f, Qt::Key_F5); }},
        {"F7 edit, F8 post",
         [](auto& f, auto&) {
             press(f, Qt::Key_F7);
             f.CDS_PTMaster.fieldByName("PUT_IT").setAsString("MOVED");
             press(f, Qt::Key_F8);
         }},
        {"F7 edit, generation",
         [](auto& f, auto&) {
             press(f, Qt::Key_F7);
             QTest::mouseClick(f.bsSkinButton1, Qt::LeftButton);
         }},
        {"F9 cancel, F6 delete after Yes",
         [](auto& f, auto& boxes) {
             press(f, Qt::Key_F9);
             // The answer is queued before F6, since the question comes up while the key is still
             // being handled.
             boxes.answer(platform::MessageButton::Yes);
             press(f, Qt::Key_F6);
         }},
        {"next or prior",
         [](auto& f, auto&) {
             // After the delete the current row may be at either end, so the click takes whichever
             // direction is open. Clicking a disabled button does nothing, and the drill would
             // then blame the window for showing no error. The assertion leaves only this lambda;
             // later commands still run.
             ASSERT_TRUE(f.dbSBtnNext->isEnabled() || f.dbSBtnPrior->isEnabled());
             QTest::mouseClick(f.dbSBtnNext->isEnabled() ? f.dbSBtnNext : f.dbSBtnPrior, Qt::LeftButton);
         }},
        {"last or first",
         [](auto& f, auto&) {
             ASSERT_TRUE(f.dbSBtnLast->isEnabled() || f.dbSBtnFirst->isEnabled());
             QTest::mouseClick(f.dbSBtnLast->isEnabled() ? f.dbSBtnLast : f.dbSBtnFirst, Qt::LeftButton);
         }},
        {"refresh", [](auto& f, auto&) { QTest::mouseClick(f.dbSBtnRefresh, Qt::LeftButton); }},
        {"employee list", [](auto& f, auto&) {
             f.wwDBLookupCombo1->showPopup();
             f.wwDBLookupCombo1->hidePopup();
         }},
        {"F1 search",
         [](auto& f, auto&) {
             // The dialog itself has to open even with the server down, or withSearchDialog
             // records a failure.
             test::withSearchDialog(f, [](forms::TFrmgetdata& d) { test::search(d, 0, 1, "2026"); });
         }},
    };
    return all;
}

// Members are destroyed in reverse order, so the window goes first, while the host and the
// scripted boxes it may use still exist.
struct Drill {
    test::ScriptedMessages boxes;
    test::DrillHost d;
    std::unique_ptr<forms::TFormVarnok> f;
    Drill()
    {
        d.exec("insert into EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) values ('E1', 'one')");
        d.exec("insert into STOCK_ITEM (STOCK_ID) values ('W01')");
        d.exec("insert into PRODUCT (PROD_ID, FLAG, STOCK_QTY) values ('P1', ?, 'Y')", {big5("商品")});
        // Three, so that one may go and the window can still move.
        for (const char* n : {"202612010001", "202612020001", "202612030001"}) {
            d.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, STOCK_ID) values (?, '2026/12/01', 'W01')",
                   {big5(n)});
            d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'L1')", {big5(n)});
        }
        f = d.host->open();
        // Opening must show no box, otherwise a leftover would be counted against the first
        // command.
        EXPECT_TRUE(boxes.take().empty());
    }
    // Runs every command; returns the boxes of each.
    std::vector<std::vector<QString>> runAll()
    {
        std::vector<std::vector<QString>> shown;
        for (const Command& c : commands()) {
            c.run(*f, boxes);
            // Taken before the F9 below, so the entry holds only the command's own boxes. The
            // result has one entry per command, in the order of commands(), and the test relies on
            // that to match them by index.
            shown.push_back(boxes.take());
            // Whatever went wrong, the window is back in a state the clerk can leave.
            if (f->CDS_PTMaster.state() != data::DataSetState::Browse)
                press(*f, Qt::Key_F9);
            boxes.take();
        }
        return shown;
    }
};

// In the clerk's words: the connection is gone.
bool talksOfTheConnection(const QString& text)
{
    return text.startsWith(QStringLiteral("與資料庫的連線已中斷..!"));
}

} // namespace

TEST(ServerGone, EveryCommandSaysSoAndTheWindowWorksAgainOnceItIsBack)
{
    Drill w;
    // Killed only after the constructor has opened the window, so the commands meet a connection
    // that was good until now.
    w.d.server.kill();
    const auto down = w.runAll();
    for (std::size_t i = 0; i < commands().size(); ++i) {
        SCOPED_TRACE(commands()[i].name);
        std::vector<QString> errors;
        // The delete question is no error. Leaving it out keeps the delete from passing on its
        // question alone: Yes must still lead to a connection box.
        for (const QString& s : down[i])
            if (s != "確定刪除該筆資料.  Exit now?")
                errors.push_back(s);
        ASSERT_FALSE(errors.empty()) << "no error box";
        for (const QString& s : errors)
            EXPECT_TRUE(talksOfTheConnection(s)) << s.toStdString();
    }
    EXPECT_TRUE(w.f->isVisible());
    // The documents are still shown, nothing was dropped from the window or the server.
    EXPECT_EQ(w.f->CDS_PTMaster.recordCount(), 3);
    // The counts below query the server, so they have to wait for the restart.
    w.d.server.restart();
    EXPECT_EQ(w.d.count("select count(*) from PT_MASTER"), 3);
    EXPECT_EQ(w.d.count("select count(*) from PT_SUB"), 3);

    // The same window, without being opened again.
    const auto back = w.runAll();
    for (std::size_t i = 0; i < commands().size(); ++i) {
        SCOPED_TRACE(commands()[i].name);
        for (const QString& s : back[i])
            EXPECT_EQ(s, "確定刪除該筆資料.  Exit now?");
    }
    // Three documents less the one deleted. The document begun by F5 adds none, because runAll
    // cancels it with F9.
    EXPECT_EQ(w.d.count("select count(*) from PT_MASTER"), 2) << "the delete after Yes";
    // A last full round, new document, one line, post, shows that writing works again and not just
    // reading.
    test::key(w.f.get(), Qt::Key_F5);
    test::appendLines(*w.f, 1, "N");
    test::key(w.f.get(), Qt::Key_F8);
    EXPECT_EQ(w.boxes.take(), std::vector<QString>{});
    EXPECT_EQ(w.d.count("select count(*) from PT_SUB where PROD_ID = 'N00001'"), 1);
}
