#include "forms/base/formbasedata.h"

#include "data/errors.h"
#include "forms/base/permissions.h"
#include "platform/command.h"
#include "platform/eabort.h"
#include "platform/messages.h"
#include "platform/skin.h"
#include "platform/skinpanel.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace varnok::forms {

using platform::DBSpeedButton;

const char* const TFormBaseData::permissionFileName = settings::kPermissionTableFile;
const char* const TFormBaseData::busyText = "處理中，請稍候...";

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

    bsSkinPanel5 = panel(bsSkinPanel1, "bsSkinPanel5");
    bsSkinPanel5->setFrameShape(QFrame::Box);
    bsSkinPanel5->setGeometry(12, 4, 593, 47);

    buildToolbar();
    buildActions();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    platform::connectCommand(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    DataSource1.onStateChange = [this](data::DataSource&) { DataSource1StateChange(); };
}

void TFormBaseData::buildToolbar()
{
    using A = DBSpeedButton::Action;
    constexpr int atFirst = DBSpeedButton::AtFirst, atEnd = DBSpeedButton::AtEnd, empty = DBSpeedButton::Empty,
                  readOnly = DBSpeedButton::ReadOnly, editing = DBSpeedButton::Editing,
                  notEditing = DBSpeedButton::NotEditing;
    struct Spec {
        DBSpeedButton** slot;
        const char* name;
        const char* caption;
        A action;
        int reasons;
        int left;
        int width;
        QStyle::StandardPixmap icon;
        const char* hint;
        void (TFormBaseData::*handler)();
    };
    const Spec specs[] = {
        {&dbSBtnNew1, "dbSBtnNew1", "新增F5", A::Insert, readOnly | editing, 3, 45, QStyle::SP_FileIcon, nullptr,
         &TFormBaseData::dbSBtnNew1Click},
        {&dbSBtnDelete1, "dbSBtnDelete1", "刪除F6", A::Delete, readOnly | editing | empty, 48, 45,
         QStyle::SP_TrashIcon, nullptr, &TFormBaseData::dbSBtnDelete1Click},
        {&dbSBtnEdit, "dbSBtnEdit", "修改F7", A::Edit, readOnly | editing | empty, 93, 45,
         QStyle::SP_FileDialogDetailedView, nullptr, &TFormBaseData::dbSBtnEditClick},
        {&dbSBtnSave, "dbSBtnSave", "儲存F8", A::Post, notEditing, 138, 45, QStyle::SP_DialogSaveButton, nullptr,
         &TFormBaseData::dbSBtnSaveClick},
        {&dbSBtnCancel, "dbSBtnCancel", "還原F9", A::Cancel, notEditing, 183, 45, QStyle::SP_DialogCancelButton,
         nullptr, nullptr},
        {&dbSBtnRefresh, "dbSBtnRefresh", "更新", A::Refresh, editing, 228, 45, QStyle::SP_BrowserReload, nullptr,
         nullptr},
        {&dbSBtnFirst, "dbSBtnFirst", "首筆", A::First, atFirst | editing | empty, 273, 45,
         QStyle::SP_MediaSkipBackward, "首筆記錄", &TFormBaseData::dbSBtnFirstClick},
        {&dbSBtnPrior, "dbSBtnPrior", "前筆", A::Prior, atFirst | editing | empty, 318, 45,
         QStyle::SP_MediaSeekBackward, "前筆記錄", &TFormBaseData::dbSBtnPriorClick},
        {&dbSBtnNext, "dbSBtnNext", "次筆", A::Next, atEnd | editing | empty, 361, 47, QStyle::SP_MediaSeekForward,
         "次筆記錄", &TFormBaseData::dbSBtnNextClick},
        {&dbSBtnLast, "dbSBtnLast", "末筆", A::Last, atEnd | editing | empty, 408, 45, QStyle::SP_MediaSkipForward,
         "末筆記錄", &TFormBaseData::dbSBtnLastClick},
        {&SpeedButton1, "SpeedButton1", "查詢F1", A::None, 0, 453, 45, QStyle::SP_FileDialogContentsView, nullptr,
         &TFormBaseData::SpeedButton1Click},
        {&SpeedButton2, "SpeedButton2", "列印F2", A::None, 0, 499, 45, QStyle::SP_FileDialogListView, nullptr,
         &TFormBaseData::SpeedButton2Click},
        {&SpeedButtonN, "SpeedButtonN", "關閉", A::None, 0, 544, 45, QStyle::SP_DialogCloseButton, nullptr,
         &TFormBaseData::SpeedButtonNClick},
    };
    for (const Spec& s : specs) {
        auto* b = new DBSpeedButton(QString::fromLatin1(s.name), QString::fromUtf8(s.caption), s.action, s.reasons,
                                    bsSkinPanel5);
        b->setGeometry(s.left, 1, s.width, 45);
        b->setIcon(platform::standardIcon(s.icon));
        b->setIconSize(QSize(20, 20));
        if (s.hint)
            b->setToolTip(QString::fromUtf8(s.hint));
        if (s.action != A::None)
            b->setDataSource(&DataSource1);
        if (s.handler) {
            auto handler = s.handler;
            b->onClick = [this, handler] { (this->*handler)(); };
        }
        // A post writes the document with all its lines. (A delete asks first: its window
        // frames the storing, after the question.)
        if (s.action == A::Post)
            b->aroundAction = [this](const std::function<void()>& action) {
                Work work(*this);
                action();
            };
        *s.slot = b;
    }
}

void TFormBaseData::buildActions()
{
    struct Spec {
        QAction** slot;
        const char* name;
        const char* caption;
        Qt::Key key;
        DBSpeedButton* button;
    };
    const Spec specs[] = {
        {&ActionNew, "ActionNew", "新增F5", Qt::Key_F5, dbSBtnNew1},
        {&ActionDelete, "ActionDelete", "刪除F6", Qt::Key_F6, dbSBtnDelete1},
        {&ActionEdit, "ActionEdit", "修改F7", Qt::Key_F7, dbSBtnEdit},
        {&ActionPost, "ActionPost", "儲存F8", Qt::Key_F8, dbSBtnSave},
        {&ActionCancel, "ActionCancel", "還原F9", Qt::Key_F9, dbSBtnCancel},
        {&ActionSearch, "ActionSearch", "查詢F1", Qt::Key_F1, SpeedButton1},
        {&ActionPrint, "ActionPrint", "列印F2", Qt::Key_F2, SpeedButton2},
    };
    for (const Spec& s : specs) {
        auto* a = new QAction(QString::fromUtf8(s.caption), this);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setShortcut(QKeySequence(s.key));
        a->setShortcutContext(Qt::WindowShortcut);
        DBSpeedButton* button = s.button;
        // The key clicks the button even while it is disabled.
        platform::connectCommand(a, &QAction::triggered, this, [button] { button->performClick(); });
        addAction(a);
        *s.slot = a;
    }
}

TFormBaseData::Work::Work(TFormBaseData& form)
    : form_(form)
    , outer_(form.work_)
    , status_(form.bsSkinStatusPanel1->text())
    , busy_(&form, [&form] { form.bsSkinStatusPanel1->setText(QString::fromUtf8(busyText)); })
{
    form_.work_ = this;
}

TFormBaseData::Work::~Work()
{
    form_.work_ = outer_;
    // The word of a refusal goes with the work; a new state's text stays.
    if (!outer_ && form_.bsSkinStatusPanel1->text() == QString::fromUtf8(busyText))
        form_.bsSkinStatusPanel1->setText(status_);
}

void TFormBaseData::workProgress(std::size_t done, std::size_t total)
{
    if (work_)
        work_->busy_.step([&] { showProgress(done, total); }, done >= total);
}

void TFormBaseData::showProgress(std::size_t, std::size_t) {}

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

void TFormBaseData::checkRight(const QString& right)
{
    if (GetPowerValue(objectName(), right) == 1)
        return;
    platform::showMessage(this, QStringLiteral("權限不足...!"));
    throw platform::EAbort();
}

void TFormBaseData::FormCreate()
{
    loadPermissionTable(CDS_Power, settings::sideFile(permissionFileName));
}

void TFormBaseData::FormShow()
{
    if (GetPowerValue(objectName(), QStringLiteral("S_BROWSE")) != 1)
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
        break;
    }
}

void TFormBaseData::SpeedButtonNClick()
{
    reject();
}

bool TFormBaseData::FormCloseQuery()
{
    return true;
}

void TFormBaseData::reject()
{
    // The fade-out closes a window its user may not keep: nothing to ask him.
    bool mayClose = true;
    if (!fading_ && !platform::runCommand(this, [&] { mayClose = FormCloseQuery(); }))
        return;
    if (mayClose)
        QDialog::reject();
}

void TFormBaseData::dbSBtnNew1Click() { checkRight(QStringLiteral("S_INSERT")); }
void TFormBaseData::dbSBtnDelete1Click() { checkRight(QStringLiteral("S_DELETE")); }
void TFormBaseData::dbSBtnEditClick() { checkRight(QStringLiteral("S_EDIT")); }
void TFormBaseData::dbSBtnSaveClick() { checkRight(QStringLiteral("S_POST")); }
void TFormBaseData::dbSBtnFirstClick() { checkRight(QStringLiteral("S_BROWSE")); }
void TFormBaseData::dbSBtnPriorClick() { checkRight(QStringLiteral("S_BROWSE")); }
void TFormBaseData::dbSBtnNextClick() { checkRight(QStringLiteral("S_BROWSE")); }
void TFormBaseData::dbSBtnLastClick() { checkRight(QStringLiteral("S_BROWSE")); }
void TFormBaseData::SpeedButton1Click() { checkRight(QStringLiteral("S_BROWSE")); }
void TFormBaseData::SpeedButton2Click() { checkRight(QStringLiteral("S_PRINT")); }

void TFormBaseData::Timer1Timer()
{
    Timer1->stop();
    // All steps in one go, as the platform's fade does; the window then closes.
    alphaBlendValue_ = 255;
    fadeSteps_.clear();
    while (alphaBlendValue_ >= 11) {
        alphaBlendValue_ -= 10;
        fadeSteps_.push_back(alphaBlendValue_);
        setWindowOpacity(alphaBlendValue_ / 255.0);
    }
    hide();
    fading_ = true;
    reject();
    fading_ = false;
}

void TFormBaseData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    platform::runCommand(this, [this] { FormShow(); });
}

void TFormBaseData::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter belong to the controls of a data-entry window; they neither close it nor
    // press a default button.
    QWidget::keyPressEvent(event);
}

} // namespace varnok::forms
