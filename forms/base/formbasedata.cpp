/*
 * Gives data-entry windows their frame, their commands and their life cycle. bindCommands turns
 * the command lists into buttons and keys; a click passes runGate, which checks the rights against
 * the table FormCreate loaded and runs the handler, after which a toolbar button performs its data
 * action on DataSource1. State changes of that source come back to set the status text and enable
 * the buttons. Work objects nest through work_ and restore the status text when the outermost
 * ends. Showing the window runs FormShow once, then reads the first document, unless the user may
 * not browse and Timer1 is about to fade the window out.
 */
#include "forms/base/formbasedata.h"

#include "data/errors.h"
#include "forms/base/datatoolbar.h"
#include "forms/base/permissions.h"
#include "platform/command.h"
#include "platform/eabort.h"
#include "platform/messages.h"
#include "platform/skin.h"
#include "platform/skinpanel.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace varnok::forms {

using platform::DBSpeedButton;

const char* const TFormBaseData::permissionFileName = settings::kPermissionTableFile;
const char* const TFormBaseData::busyText = "處理中，請稍候...";
const char* const TFormBaseData::fetchingText = "資料讀取中... %1 筆";

namespace {

QFrame* panel(QWidget* parent, const char* name, const char* look = "true")
{
    return new platform::SkinPanel(QString::fromLatin1(name), QString::fromLatin1(look), parent);
}

} // namespace

TFormBaseData::TFormBaseData(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormBaseData"));
    setWindowTitle(QStringLiteral("FormBaseData"));
    resize(792, 487);
    QFont f;
    f.setFamilies(platform::skinFontFamilies(QStringLiteral("MS Sans Serif")));
    f.setPixelSize(11);
    setFont(f);
    setStyleSheet(platform::skinStyleSheet(platform::Skin::Window));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    bsSkinPanel1 = panel(this, "bsSkinPanel1");
    bsSkinPanel1->setFixedHeight(53);
    outer->addWidget(bsSkinPanel1);

    // The side panels keep their 11 pixels; the stretch of 1 gives the centre panel all the width
    // that is left.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    bsSkinPanel2 = panel(this, "bsSkinPanel2", "flat");
    bsSkinPanel2->setFixedWidth(11);
    bsSkinPanel4 = panel(this, "bsSkinPanel4");
    bsSkinPanel3 = panel(this, "bsSkinPanel3", "flat");
    bsSkinPanel3->setFixedWidth(11);
    middle->addWidget(bsSkinPanel2);
    middle->addWidget(bsSkinPanel4, 1);
    middle->addWidget(bsSkinPanel3);
    outer->addLayout(middle, 1);

    bsSkinStatusPanel1 = new QLabel(this);
    bsSkinStatusPanel1->setObjectName(QStringLiteral("bsSkinStatusPanel1"));
    bsSkinStatusPanel1->setFixedHeight(21);
    outer->addWidget(bsSkinStatusPanel1);

    // The toolbar's commands are the window's: bindCommands() makes its buttons, and the
    // panel takes their width.
    bsSkinPanel5 = panel(bsSkinPanel1, "bsSkinPanel5");
    bsSkinPanel5->setFrameShape(QFrame::Box);
    bsSkinPanel5->setGeometry(12, 4, 0, 47);

    // Only set up here: FormShow starts it for a user who may not browse, and its first tick stops
    // it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    platform::connectCommand(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    DataSource1.onStateChange = [this](data::DataSource&) { DataSource1StateChange(); };
}

TFormBaseData::~TFormBaseData() = default;

// The entries hold pointers to this window's members and handlers that capture `this`, so a list
// serves only the window that made it. The last three have no data action: their handler is all
// they do.
std::vector<ToolbarCommand> TFormBaseData::toolbarCommands()
{
    using A = DBSpeedButton::Action;
    using S = QStyle;
    // The flags are joined with |, and each one names a state that disables the button. New leaves
    // out `empty`, which delete and edit carry, because a first record can be inserted into an
    // empty dataset.
    constexpr int atFirst = DBSpeedButton::AtFirst, atEnd = DBSpeedButton::AtEnd, empty = DBSpeedButton::Empty,
                  readOnly = DBSpeedButton::ReadOnly, editing = DBSpeedButton::Editing,
                  notEditing = DBSpeedButton::NotEditing;
    constexpr Qt::Key none = Qt::Key_unknown;
    const std::vector<Right> browse{{"S_BROWSE"}};
    // A post writes the document with all its lines: long work.
    return {
        {{"dbSBtnNew1", Qt::Key_F5, "ActionNew", {{"S_INSERT"}}, [this] { dbSBtnNew1Click(); }, A::Insert,
          LongWork::No, readOnly | editing},
         "新增F5", 3, 45, S::SP_FileIcon, nullptr, &dbSBtnNew1, &ActionNew},
        {{"dbSBtnDelete1", Qt::Key_F6, "ActionDelete", {{"S_DELETE"}}, [this] { dbSBtnDelete1Click(); }, A::Delete,
          LongWork::No, readOnly | editing | empty},
         "刪除F6", 48, 45, S::SP_TrashIcon, nullptr, &dbSBtnDelete1, &ActionDelete},
        {{"dbSBtnEdit", Qt::Key_F7, "ActionEdit", {{"S_EDIT"}}, [this] { dbSBtnEditClick(); }, A::Edit, LongWork::No,
          readOnly | editing | empty},
         "修改F7", 93, 45, S::SP_FileDialogDetailedView, nullptr, &dbSBtnEdit, &ActionEdit},
        {{"dbSBtnSave", Qt::Key_F8, "ActionPost", {{"S_POST"}}, [this] { dbSBtnSaveClick(); }, A::Post,
          LongWork::Action, notEditing},
         "儲存F8", 138, 45, S::SP_DialogSaveButton, nullptr, &dbSBtnSave, &ActionPost},
        {{"dbSBtnCancel", Qt::Key_F9, "ActionCancel", {}, {}, A::Cancel, LongWork::No, notEditing},
         "還原F9", 183, 45, S::SP_DialogCancelButton, nullptr, &dbSBtnCancel, &ActionCancel},
        {{"dbSBtnRefresh", none, nullptr, {}, {}, A::Refresh, LongWork::No, editing},
         "更新", 228, 45, S::SP_BrowserReload, nullptr, &dbSBtnRefresh},
        {{"dbSBtnFirst", none, nullptr, browse, [this] { dbSBtnFirstClick(); }, A::First, LongWork::No,
          atFirst | editing | empty},
         "首筆", 273, 45, S::SP_MediaSkipBackward, "首筆記錄", &dbSBtnFirst},
        {{"dbSBtnPrior", none, nullptr, browse, [this] { dbSBtnPriorClick(); }, A::Prior, LongWork::No,
          atFirst | editing | empty},
         "前筆", 318, 45, S::SP_MediaSeekBackward, "前筆記錄", &dbSBtnPrior},
        {{"dbSBtnNext", none, nullptr, browse, [this] { dbSBtnNextClick(); }, A::Next, LongWork::No,
          atEnd | editing | empty},
         "次筆", 361, 47, S::SP_MediaSeekForward, "次筆記錄", &dbSBtnNext},
        {{"dbSBtnLast", none, nullptr, browse, [this] { dbSBtnLastClick(); }, A::Last, LongWork::No,
          atEnd | editing | empty},
         "末筆", 408, 45, S::SP_MediaSkipForward, "末筆記錄", &dbSBtnLast},
        {{"SpeedButton1", Qt::Key_F1, "ActionSearch", browse, [this] { SpeedButton1Click(); }},
         "查詢F1", 453, 45, S::SP_FileDialogContentsView, nullptr, &SpeedButton1, &ActionSearch},
        {{"SpeedButton2", Qt::Key_F2, "ActionPrint", {{"S_PRINT"}}, [this] { SpeedButton2Click(); }},
         "列印F2", 499, 45, S::SP_FileDialogListView, nullptr, &SpeedButton2, &ActionPrint},
        {{"SpeedButtonN", none, nullptr, {}, [this] { SpeedButtonNClick(); }},
         "關閉", 544, 45, S::SP_DialogCloseButton, nullptr, &SpeedButtonN},
    };
}

std::vector<Command> TFormBaseData::windowCommands()
{
    return {};
}

// The buttons of windowCommands() must exist, under their component names, before this runs, for
// they are looked up by name.
void TFormBaseData::bindCommands()
{
    toolbar_ = std::make_unique<DataToolbar>(
        bsSkinPanel5, toolbarCommands(), [this](const Command& c) { runGate(c); },
        [this](const std::function<void()>& action) {
            // Lives exactly as long as the action, so the status text is also restored when the
            // action throws.
            Work work(*this);
            action();
        });
    toolbar_->bind(&DataSource1);
    for (std::size_t i = 0; i < toolbar_->commands().size(); ++i) {
        const ToolbarCommand& t = toolbar_->commands()[i];
        DBSpeedButton* button = toolbar_->button(i);
        // The key goes through performClick, so it meets the same gate and data action as the
        // mouse.
        QAction* action = addKeyAction(t.command, QString::fromUtf8(t.caption), [button] { button->performClick(); });
        if (t.action)
            *t.action = action;
    }
    for (Command& c : windowCommands()) {
        auto* button = findChild<QAbstractButton*>(QString::fromLatin1(c.name));
        // Stops at once on a name that matches no button, rather than leaving a command that
        // cannot be clicked.
        if (!button)
            throw std::logic_error(std::string("a command without its button: ") + c.name);
        // Both handlers take their own copy of the command, which is why it can be moved into
        // buttonCommands_ afterwards.
        platform::connectCommand(button, &QAbstractButton::clicked, this, [this, c] { runGate(c); });
        addKeyAction(c, button->text(), [this, c] { runGate(c); });
        buttonCommands_.emplace_back(button, std::move(c));
    }
    updateCommands();
}

// Returns null for a command without a key, and the window's member for that action then holds
// null too.
QAction* TFormBaseData::addKeyAction(const Command& command, const QString& caption, std::function<void()> click)
{
    if (command.key == Qt::Key_unknown)
        return nullptr;
    auto* a = new QAction(caption, this);
    if (command.keyAction)
        a->setObjectName(QString::fromLatin1(command.keyAction));
    a->setShortcut(QKeySequence(command.key));
    a->setShortcutContext(Qt::WindowShortcut);
    // The key clicks the button even while it is disabled.
    platform::connectCommand(a, &QAction::triggered, this, std::move(click));
    // A shortcut works only once its action belongs to a widget; being the action's parent is not
    // enough.
    addAction(a);
    return a;
}

// A refused right leaves by the exception of checkRight, so neither the handler nor the data
// action that would follow it runs. The first refusal ends the loop, so the user sees one message.
void TFormBaseData::runGate(const Command& command)
{
    for (const Right& right : command.rights)
        checkRight(right);
    if (command.handler)
        command.handler();
}

void TFormBaseData::updateCommands()
{
    // The state handler is connected in the constructor, so it can call this before bindCommands
    // has made the toolbar.
    if (toolbar_)
        toolbar_->updateEnabled();
    // A button whose command has no enabledWhen is left as it is.
    for (auto& [button, command] : buttonCommands_)
        if (command.enabledWhen)
            button->setEnabled(command.enabledWhen());
}

// Saves the status text on entry and becomes the window's current work, remembering the one around
// it so that works can nest.
TFormBaseData::Work::Work(TFormBaseData& form)
    : form_(form)
    , outer_(form.work_)
    , status_(form.bsSkinStatusPanel1->text())
    , busy_(&form, [&form] { form.bsSkinStatusPanel1->setText(QString::fromUtf8(busyText)); })
{
    form_.work_ = this;
}

// An inner work only hands the window back to the one around it; the outermost cleans up the
// status text.
TFormBaseData::Work::~Work()
{
    form_.work_ = outer_;
    if (outer_)
        return;
    // The word of a refusal and the count of a fetch go with the work; a new state's text stays.
    const QString shown = form_.bsSkinStatusPanel1->text();
    // The test for an empty countedText_ matters: without it, a status panel that is blank on
    // purpose would match and be overwritten.
    if (shown == QString::fromUtf8(busyText) || (!form_.countedText_.isEmpty() && shown == form_.countedText_))
        form_.bsSkinStatusPanel1->setText(status_);
    form_.countedText_.clear();
}

// Does nothing outside a Work, so code that reports its progress need not know whether it is
// framed. The second argument is true once the last row is done.
void TFormBaseData::workProgress(std::size_t done, std::size_t total)
{
    if (work_)
        work_->busy_.step([&] { showProgress(done, total); }, done >= total);
}

void TFormBaseData::showProgress(std::size_t, std::size_t) {}

void TFormBaseData::workFetched(std::size_t rows)
{
    if (!work_)
        return;
    work_->busy_.step([&] {
        // Grouped the Taiwanese way: 12345 rows show as "資料讀取中... 12,345 筆". The text is kept so
        // that the end of the work can recognise it as its own.
        countedText_ = QString::fromUtf8(fetchingText).arg(QLocale(QLocale::Chinese, QLocale::Taiwan).toString(
            static_cast<qulonglong>(rows)));
        bsSkinStatusPanel1->setText(countedText_);
    });
}

// Only an insert or an edit under way counts; a source that is browsing or inactive holds nothing
// unsaved.
bool TFormBaseData::holdsUnsavedWork() const
{
    const data::DataSetState state = DataSource1.state();
    return state == data::DataSetState::Insert || state == data::DataSetState::Edit;
}

void TFormBaseData::runCreate()
{
    platform::runCommand(this, [this] { FormCreate(); });
}

int TFormBaseData::GetPowerValue(const QString& formName, const QString& right) const
{
    return permissionValue(CDS_Power, formName, right);
}

// Without a named row the window's object name is the row, so {"S_EDIT"} in a window named
// FormBaseData reads S_EDIT of the row FormBaseData. Renaming a window therefore changes which
// rights apply to it.
bool TFormBaseData::hasRight(const Right& right) const
{
    return GetPowerValue(right.row ? QString::fromLatin1(right.row) : objectName(), QString::fromLatin1(right.column))
        == 1;
}

// The user is told here, before the throw, as the exception carries no text of its own.
void TFormBaseData::checkRight(const Right& right)
{
    if (hasRight(right))
        return;
    platform::showMessage(this, QStringLiteral("權限不足...!"));
    throw platform::EAbort();
}

// Has to run before the window is shown, since FormShow already asks for a right.
void TFormBaseData::FormCreate()
{
    loadPermissionTable(CDS_Power, settings::sideFile(permissionFileName));
}

// The running timer is also the sign by which setVisible knows not to read a document.
void TFormBaseData::FormShow()
{
    if (!hasRight({"S_BROWSE"}))
        Timer1->start();
}

void TFormBaseData::DataSource1StateChange()
{
    switch (DataSource1.state()) {
    case data::DataSetState::Browse:
        bsSkinStatusPanel1->setText(QStringLiteral("資料檢視狀態..."));
        break;
    case data::DataSetState::Edit:
        bsSkinStatusPanel1->setText(QStringLiteral("資料編輯狀態..."));
        break;
    case data::DataSetState::Insert:
        bsSkinStatusPanel1->setText(QStringLiteral("資料新增狀態..."));
        break;
    case data::DataSetState::Inactive:
        // An inactive dataset keeps the text already shown, but the buttons are still updated
        // below.
        break;
    }
    updateCommands();
}

void TFormBaseData::SpeedButtonNClick()
{
    reject();
}

bool TFormBaseData::FormCloseQuery()
{
    return true;
}

// The close button and the fade-out end here, and so does the title bar's close, which QDialog
// turns into a reject.
void TFormBaseData::reject()
{
    // The fade-out closes a window its user may not keep: nothing to ask him.
    bool mayClose = true;
    // While fading, the query is skipped and mayClose keeps its true. Otherwise a false from
    // runCommand keeps the window open, whatever mayClose holds.
    if (!fading_ && !platform::runCommand(this, [&] { mayClose = FormCloseQuery(); }))
        return;
    if (mayClose)
        QDialog::reject();
}

void TFormBaseData::Timer1Timer()
{
    // The timer repeats; left running, it would start the fade again a second later.
    Timer1->stop();
    // All steps in one go, as the platform's fade does; the window then closes.
    alphaBlendValue_ = 255;
    fadeSteps_.clear();
    // Runs 25 times, from 245 down to 5: at 15 it takes one more step, and 5 ends it. The bound of
    // 11 keeps the value above zero.
    while (alphaBlendValue_ >= 11) {
        alphaBlendValue_ -= 10;
        fadeSteps_.push_back(alphaBlendValue_);
        setWindowOpacity(alphaBlendValue_ / 255.0);
    }
    hide();
    // Set only around this one reject, so a later close asks FormCloseQuery again.
    fading_ = true;
    reject();
    fading_ = false;
}

void TFormBaseData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown many times; placing it and running FormShow belong to the first time
    // only.
    if (shown_)
        return;
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // The two centres are made to meet: a 792 by 487 window in a 1920 by 1040 area at the
        // origin moves to 564, 276.
        move(area.center() - rect().center());
    }
    platform::runCommand(this, [this] { FormShow(); });
}

void TFormBaseData::setVisible(bool visible)
{
    // Comes first because showing delivers showEvent, and with it FormShow, so the timer already
    // tells below whether the user may browse.
    QDialog::setVisible(visible);
    if (!visible || !firstDocumentAwaited_)
        return;
    // Cleared before the read, so that showing the window again does not read a second time, even
    // if this read fails.
    firstDocumentAwaited_ = false;
    // A window its user may not browse is fading out (FormShow): it reads nothing.
    if (Timer1->isActive())
        return;
    platform::runCommand(this, [this] {
        // Frames the read, so that rows reported through workFetched reach the status panel.
        Work work(*this);
        readFirstDocument();
    });
}

// Calls QWidget's handler directly, past QDialog's, which is the one that gives those two keys
// their meaning.
void TFormBaseData::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter belong to the controls of a data-entry window; they neither close it nor
    // press a default button.
    QWidget::keyPressEvent(event);
}

} // namespace varnok::forms
