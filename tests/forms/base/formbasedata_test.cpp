/*
 * Drives a data-entry window through real key presses and mouse clicks and checks the dataset
 * state, the buttons and the message boxes that follow. TestForm supplies an in-memory table and
 * fills the permission table itself, so no file or server is involved; CommandForm builds on it
 * with a reduced toolbar and a command of its own. TFormBaseData::create builds the window and has
 * FormCreate run, after which a test either shows it or calls exec. The scripted boxes are set up
 * before the window in each test, so that a box raised during creation or showing is caught as
 * well.
 */
#include "data/textcodec.h"
#include "forms/base/formbasedata.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/windows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace varnok;
using forms::Command;
using forms::TFormBaseData;
using forms::ToolbarCommand;
using platform::DBSpeedButton;

namespace {

// Text cells hold Big5 bytes, not Unicode, so strings are converted before they go into a table.
data::Value text(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

// The defaults grant everything, so a test names just the rights it takes away. Only 1 grants; 0
// and 2 are both used below as refusals.
struct Rights {
    int insert = 1, del = 1, edit = 1, post = 1, browse = 1, print = 1;
};

// A data-entry window over an in-memory table, with its permission row given directly.
class TestForm : public TFormBaseData {
public:
    // With the default of three rows the table holds R1, R2 and R3 with QTY 1, 2 and 3. Zero rows
    // gives an open but empty table, which the button rules treat differently from a closed one.
    explicit TestForm(Rights r = {}, int rows = 3)
        : rights_(r)
    {
        // Must equal the Form_name in the row loaded by FormCreate, since the window's rights are
        // looked up under its own name.
        setObjectName("FormTest");
        std::vector<std::vector<data::Value>> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back({text(QString("R%1").arg(i)), data::Value::fromDouble(i)});
        table.loadData({data::FieldDef::text("ID", 10), data::FieldDef::number("QTY")}, std::move(data));
        DataSource1.setDataSet(&table);
    }
    data::ClientDataSet table{"CDS_Table"};
    std::vector<std::string> trace;

protected:
    // Replaces the base step without calling it, so no permission file is read. It uses rights_,
    // which is set by then because the override can only be reached once the object is fully
    // constructed.
    void FormCreate() override
    {
        // The permission table as the file would give it.
        auto v = [](int n) { return data::Value::fromInt(n); };
        // The cells of the row are matched to these columns by position, so both lists must keep
        // the same order.
        CDS_Power.loadData({data::FieldDef::text("Form_name", 30), data::FieldDef::integer("S_INSERT"),
                            data::FieldDef::integer("S_DELETE"), data::FieldDef::integer("S_EDIT"),
                            data::FieldDef::integer("S_POST"), data::FieldDef::integer("S_BROWSE"),
                            data::FieldDef::integer("S_PRINT")},
                           {{text("FormTest"), v(rights_.insert), v(rights_.del), v(rights_.edit), v(rights_.post),
                             v(rights_.browse), v(rights_.print)}});
    }

private:
    Rights rights_;
};

// For tests that work on a window already on screen. Those that call exec use create directly,
// because exec shows the window itself.
std::unique_ptr<TestForm> makeForm(Rights r = {}, int rows = 3)
{
    auto f = TFormBaseData::create<TestForm>(r, rows);
    test::showActive(f.get());
    return f;
}

void press(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }

} // namespace

TEST(FormBaseData, ToolbarLayoutCaptionsHintsAndIcons)
{
    test::ScriptedMessages boxes;
    auto f = makeForm();
    // A second window of the same class, to show that the icons do not depend on which window was
    // made first.
    auto second = makeForm();
    using S = QStyle;
    struct Row {
        const char* name;
        const char* caption;
        int left, width;
        const char* hint;
        QStyle::StandardPixmap icon;
    };
    // The positions are not an even grid. Most buttons follow each other at 45 pixels, but
    // dbSBtnNext starts at 361, two pixels under the end of dbSBtnPrior (318 + 45 = 363), and is
    // 47 wide, so it ends at 408 where dbSBtnLast begins. SpeedButton2 starts at 499, one pixel
    // after SpeedButton1 ends at 498.
    const Row rows[] = {
        {"dbSBtnNew1", "新增F5", 3, 45, "", S::SP_FileIcon},
        {"dbSBtnDelete1", "刪除F6", 48, 45, "", S::SP_TrashIcon},
        {"dbSBtnEdit", "修改F7", 93, 45, "", S::SP_FileDialogDetailedView},
        {"dbSBtnSave", "儲存F8", 138, 45, "", S::SP_DialogSaveButton},
        {"dbSBtnCancel", "還原F9", 183, 45, "", S::SP_DialogCancelButton},
        {"dbSBtnRefresh", "更新", 228, 45, "", S::SP_BrowserReload},
        {"dbSBtnFirst", "首筆", 273, 45, "首筆記錄", S::SP_MediaSkipBackward},
        {"dbSBtnPrior", "前筆", 318, 45, "前筆記錄", S::SP_MediaSeekBackward},
        {"dbSBtnNext", "次筆", 361, 47, "次筆記錄", S::SP_MediaSeekForward},
        {"dbSBtnLast", "末筆", 408, 45, "末筆記錄", S::SP_MediaSkipForward},
        {"SpeedButton1", "查詢F1", 453, 45, "", S::SP_FileDialogContentsView},
        {"SpeedButton2", "列印F2", 499, 45, "", S::SP_FileDialogListView},
        {"SpeedButtonN", "關閉", 544, 45, "", S::SP_DialogCloseButton},
    };
    // QIcon has no comparison of its own, so both icons are drawn at the same size and compared as
    // images.
    auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(20, 20)).toImage(); };
    for (const Row& r : rows) {
        auto* b = f->findChild<QToolButton*>(r.name);
        // Fatal, because the pointer is used in the lines below.
        ASSERT_TRUE(b) << r.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(b->geometry().left(), r.left) << r.name;
        EXPECT_EQ(b->width(), r.width) << r.name;
        EXPECT_EQ(b->height(), 45);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(r.hint)) << r.name;
        // The style's own picture, in every window alike.
        const QImage expected = picture(QApplication::style()->standardIcon(r.icon));
        // Without this, a style that lacks the picture would give two null images that compare
        // equal and prove nothing.
        EXPECT_FALSE(expected.isNull()) << r.name;
        EXPECT_EQ(picture(b->icon()), expected) << r.name;
        EXPECT_EQ(picture(second->findChild<QToolButton*>(r.name)->icon()), expected) << r.name;
    }
    EXPECT_EQ(f->size(), QSize(792, 487));
    EXPECT_EQ(f->bsSkinPanel5->geometry(), QRect(12, 4, 593, 47));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(FormBaseData, ButtonsFollowStateAndPosition)
{
    test::ScriptedMessages boxes;
    auto f = makeForm();
    // Puts the ten buttons into one string of 1s and 0s, in the order of the letters above the
    // first expectation, so a failure shows the whole toolbar at once.
    auto enabled = [&] {
        std::string s;
        for (auto* b : {f->dbSBtnNew1, f->dbSBtnDelete1, f->dbSBtnEdit, f->dbSBtnSave, f->dbSBtnCancel,
                        f->dbSBtnRefresh, f->dbSBtnFirst, f->dbSBtnPrior, f->dbSBtnNext, f->dbSBtnLast})
            s += b->isEnabled() ? '1' : '0';
        return s;
    };
    //                    NDESCRFPNL
    EXPECT_EQ(enabled(), "1110010011"); // browsing the first row
    f->table.next();
    // Row 2 of 3 has neighbours on both sides, so all four moves are on.
    EXPECT_EQ(enabled(), "1110011111");
    f->table.last();
    EXPECT_EQ(enabled(), "1110011100");
    f->table.edit();
    // While a record is being changed only Save and Cancel stay on; moving and refreshing wait
    // until it is posted or cancelled.
    EXPECT_EQ(enabled(), "0001100000");
    f->table.cancel();
    // Cancelled first, so that the insert starts from browsing and is seen as a state of its own.
    f->table.insert();
    EXPECT_EQ(enabled(), "0001100000");
    f->table.cancel();
    f->table.close();
    // A closed dataset turns everything off, New included, whereas the empty one below still
    // allows New.
    EXPECT_EQ(enabled(), "0000000000");

    auto empty = makeForm({}, 0);
    EXPECT_EQ(empty->dbSBtnDelete1->isEnabled(), false);
    EXPECT_EQ(empty->dbSBtnNext->isEnabled(), false);
    EXPECT_EQ(empty->dbSBtnNew1->isEnabled(), true);
}

TEST(FormBaseData, StatusLineNamesTheState)
{
    test::ScriptedMessages boxes;
    auto f = makeForm();
    // Taking the dataset away and giving it back must end with the browsing text again.
    f->DataSource1.setDataSet(nullptr);
    f->DataSource1.setDataSet(&f->table);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    press(f.get(), Qt::Key_F7);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料編輯狀態...");
    press(f.get(), Qt::Key_F9);
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料新增狀態...");
    f->table.cancel();
    f->table.close();
    // A closed dataset has no text of its own and reads the same as browsing.
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
}

TEST(FormBaseData, FunctionKeysActOnDisabledButtons)
{
    test::ScriptedMessages boxes;
    auto f = makeForm();

    // F8 while browsing: the dataset's own refusal, shown by the error report.
    ASSERT_FALSE(f->dbSBtnSave->isEnabled());
    // The key does not look at the button, so the call reaches the dataset, which refuses it. The
    // box starts with the dataset's name, CDS_Table.
    press(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"CDS_Table: 資料不在新增或修改狀態..!"});

    // F9 while browsing does nothing.
    press(f.get(), Qt::Key_F9);
    EXPECT_TRUE(boxes.take().empty());

    // F5 while editing: a changed record is posted, then a new one starts.
    press(f.get(), Qt::Key_F7);
    // Row 1 held QTY 1, so 10 is a real change and F5 has something to post.
    f->table.fieldByName("QTY").setAsFloat(10);
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(f->table.state(), data::DataSetState::Insert);
    // One change is the posted edit; the new record is still pending and not counted.
    EXPECT_EQ(f->table.changeCount(), 1);
    // F5 again on an untouched new record drops it and starts another.
    press(f.get(), Qt::Key_F5);
    // Three rows and one pending record. Had the first new record been kept, this would be 5.
    EXPECT_EQ(f->table.recordCount(), 4);

    // F6 while inserting cancels the new record.
    press(f.get(), Qt::Key_F6);
    // F6 has two meanings: on a record being inserted it drops the record, while on an existing
    // one, below, it deletes.
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);
    EXPECT_EQ(f->table.recordCount(), 3);

    // F6 while editing deletes the record, after the before-delete step.
    bool beforeDelete = false;
    f->table.beforeDelete = [&](data::ClientDataSet&) { beforeDelete = true; };
    press(f.get(), Qt::Key_F7);
    press(f.get(), Qt::Key_F6);
    EXPECT_TRUE(beforeDelete);
    EXPECT_EQ(f->table.recordCount(), 2);
    // The base window deletes without asking; a question here would have been recorded as a box.
    EXPECT_TRUE(boxes.take().empty());
}

TEST(FormBaseData, RefusedRightLeavesTheActionUndone)
{
    test::ScriptedMessages boxes;
    Rights r;
    r.insert = 0;
    // A value other than 0, to show that the check is for exactly 1 and not for any nonzero
    // number.
    r.post = 2;
    auto f = makeForm(r);
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"權限不足...!"});
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);

    // Editing starts on the table itself; the point here is the Save button, which has to apply
    // the same right as its key would.
    f->table.edit();
    f->table.fieldByName("QTY").setAsFloat(3);
    QTest::mouseClick(f->dbSBtnSave, Qt::LeftButton);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"權限不足...!"});
    // The refused save leaves the record open with its change, so nothing typed is lost.
    EXPECT_EQ(f->table.state(), data::DataSetState::Edit);

    // Cancel and Refresh are never gated.
    press(f.get(), Qt::Key_F9);
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);
    EXPECT_TRUE(boxes.take().empty());
}

TEST(FormBaseData, CloseButtonEndsTheModalCallWithCancel)
{
    test::ScriptedMessages boxes;
    for (bool closeBox : {false, true}) {
        auto f = TFormBaseData::create<TestForm>();
        // Queued before exec, because exec blocks: the timer fires once the modal loop is running
        // and is the only thing that ends it.
        QTimer::singleShot(0, f.get(), [&] {
            if (closeBox)
                f->close();
            else
                QTest::mouseClick(f->SpeedButtonN, Qt::LeftButton);
        });
        EXPECT_EQ(f->exec(), QDialog::Rejected);
    }
}

TEST(FormBaseData, WithoutBrowseRightTheWindowFadesOutAndCloses)
{
    test::ScriptedMessages boxes;
    Rights r;
    r.browse = 0;
    auto f = TFormBaseData::create<TestForm>(r);
    bool insertedDuringTheSecond = false;
    // Fires well inside the wait before the window closes, to show that a window without the
    // browse right still takes keys until then. The flag is copied at once, since the state may
    // differ by the time exec returns.
    QTimer::singleShot(100, f.get(), [&] {
        QTest::keyClick(f.get(), Qt::Key_F5);
        insertedDuringTheSecond = f->table.state() == data::DataSetState::Insert;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(f->exec(), QDialog::Rejected);
    // The wait is about one second; the bound is slightly lower to allow for timer tolerance.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_TRUE(insertedDuringTheSecond);
    // Twenty-five values from 245 down to 5 fit steps of 10: 245 - 24 * 10 = 5.
    ASSERT_EQ(f->fadeSteps().size(), 25u);
    EXPECT_EQ(f->fadeSteps().front(), 245);
    EXPECT_EQ(f->fadeSteps().back(), 5);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

namespace {

// A window of its own commands: a browsing toolbar, and a button whose command takes a right
// of its own row and one of another's.
class CommandForm : public TestForm {
public:
    // An empty bossPrint leaves the FormBoss row out altogether, which is a different case from a
    // row that holds 0.
    CommandForm(int edit, std::optional<int> bossPrint)
        : edit_(edit)
        , bossPrint_(bossPrint)
    {
        // The same name as in windowCommands, which is how the command and this button belong
        // together.
        go->setObjectName("ButtonGo");
    }
    QPushButton* go = new QPushButton("go", this);
    bool open = true;
    int ran = 0;
    using TFormBaseData::updateCommands;

protected:
    std::vector<ToolbarCommand> toolbarCommands() override
    {
        // Starts from the base list and takes commands out, so the remaining ones keep their
        // order, keys and rights.
        return forms::withoutCommands(TFormBaseData::toolbarCommands(), {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit"});
    }
    std::vector<Command> windowCommands() override
    {
        // A right without a form name is looked up in the window's own row, one with a name in
        // that form's row. The handlers capture this and so must not outlive the window.
        return {{.name = "ButtonGo", .key = Qt::Key_F11, .keyAction = "ActionGo",
                 .rights = {{"S_EDIT"}, {"S_PRINT", "FormBoss"}}, .handler = [this] { ++ran; },
                 .enabledWhen = [this] { return open; }}};
    }
    void FormCreate() override
    {
        auto v = [](int n) { return data::Value::fromInt(n); };
        std::vector<std::vector<data::Value>> rows{{text("FormTest"), v(1), v(1), v(edit_), v(1), v(1), v(1)}};
        // Only the last cell, S_PRINT, can grant anything here, so a pass on the second right
        // cannot come from another column of that row.
        if (bossPrint_)
            rows.push_back({text("FormBoss"), v(0), v(0), v(0), v(0), v(0), v(*bossPrint_)});
        CDS_Power.loadData({data::FieldDef::text("Form_name", 30), data::FieldDef::integer("S_INSERT"),
                            data::FieldDef::integer("S_DELETE"), data::FieldDef::integer("S_EDIT"),
                            data::FieldDef::integer("S_POST"), data::FieldDef::integer("S_BROWSE"),
                            data::FieldDef::integer("S_PRINT")},
                           std::move(rows));
    }

private:
    int edit_;
    std::optional<int> bossPrint_;
};

} // namespace

// A window that neither inserts, deletes nor edits declares a toolbar without those commands:
// they have no button and no key, and the buttons after them close up.
TEST(FormBaseData, AToolbarWithoutCommandsHasNeitherTheirButtonsNorTheirKeys)
{
    test::ScriptedMessages boxes;
    auto f = TFormBaseData::create<CommandForm>(1, 1);
    test::showActive(f.get());
    for (const char* gone : {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit"})
        EXPECT_EQ(f->findChild<QToolButton*>(gone), nullptr) << gone;
    // The members of removed commands stay null, so code that runs for such a window has to check
    // them before use.
    EXPECT_EQ(f->dbSBtnNew1, nullptr);
    EXPECT_EQ(f->ActionNew, nullptr);
    // The three missing buttons were 45 wide each, so what follows moves left by 135: Save from
    // 138 to 3, Next from 361 to 226. The panel shrinks by the same amount, from 593 to 458.
    EXPECT_EQ(f->dbSBtnSave->geometry().left(), 3);
    EXPECT_EQ(f->dbSBtnNext->geometry().left(), 361 - 135);
    EXPECT_EQ(f->SpeedButtonN->geometry().left(), 544 - 135);
    EXPECT_EQ(f->bsSkinPanel5->width(), 593 - 135);
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7})
        press(f.get(), k);
    // F5 or F7 would have changed the state and F6 the number of rows, so these two checks cover
    // all three keys.
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);
    EXPECT_EQ(f->table.recordCount(), 3);
    EXPECT_TRUE(boxes.take().empty());
}

// A command's rights are checked in their order, each in its own row of the table, before its
// handler runs; a refusal stops the click there.
TEST(FormBaseData, AWindowsOwnCommandTakesItsRightsInOrderBeforeItsHandler)
{
    struct Case {
        const char* what;
        int edit;
        std::optional<int> bossPrint;
        int ran;
    };
    // In the second case the check stops at S_EDIT; in the third S_EDIT passes and FormBoss
    // refuses. The last shows that a missing row counts as a refusal and not as an error.
    const Case cases[] = {
        {"both granted", 1, 1, 1},
        {"its own row refuses", 0, 1, 0},
        {"the other row refuses", 1, 0, 0},
        {"no other row", 1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedMessages boxes;
        auto f = TFormBaseData::create<CommandForm>(c.edit, c.bossPrint);
        test::showActive(f.get());
        QTest::mouseClick(f->go, Qt::LeftButton);
        EXPECT_EQ(f->ran, c.ran);
        // A refusal shows exactly one box.
        EXPECT_EQ(boxes.take(), c.ran ? std::vector<QString>{} : std::vector<QString>{"權限不足...!"});
    }
}

// The button follows its command's enable rule when the window asks; its key runs the command
// even while the button is disabled, as every function key does.
TEST(FormBaseData, AWindowsOwnCommandIsEnabledByItsRuleAndItsKeyActsAllTheSame)
{
    test::ScriptedMessages boxes;
    auto f = TFormBaseData::create<CommandForm>(1, 1);
    test::showActive(f.get());
    EXPECT_TRUE(f->go->isEnabled());
    f->open = false;
    // open is a plain member that nothing watches, so the button keeps its old state until the
    // rule is asked again.
    f->updateCommands();
    EXPECT_FALSE(f->go->isEnabled());
    press(f.get(), Qt::Key_F11);
    EXPECT_EQ(f->ran, 1);
    f->open = true;
    f->table.edit(); // a state change asks by itself
    EXPECT_TRUE(f->go->isEnabled());
    EXPECT_TRUE(boxes.take().empty());
}
