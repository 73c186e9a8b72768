/*
 * Lets a user pick one record, either from a dataset the caller already holds or from a like
 * search run against a table. Execute blocks until the dialog closes. The first showing fills the
 * field boxes; after that a reset, or a search that finds rows, switches source_ between
 * SearchDataSet and CDS_Query, and the grid and the move buttons follow it. ComboBox1 and the
 * hidden ComboBox2 share one index per field, so their entries must stay in step. Confirming sets
 * the global SearchConfirmed before closing, and closing schedules the dialog's deletion, so the
 * caller reads the chosen value straight after Execute.
 */
#include "forms/search/getdata.h"

#include "data/textcodec.h"
#include "platform/command.h"
#include "platform/dbgrid.h"
#include "platform/dbspeedbutton.h"
#include "platform/eabort.h"
#include "platform/messages.h"
#include "platform/skin.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnok::forms {

TFrmgetdata* Frmgetdata = nullptr;
bool SearchConfirmed = false;
QStringList* SearchSqlLines = nullptr;

namespace {

// Serves both as the width of the cast and as the limit on typed text: 1024 / 2 - 2 = 510
// characters, at most 1020 bytes in Big5, and 1022 with a % at each end.
constexpr int kMaxPatternBytes = 1024;

QFrame* whitePanel(QWidget* parent, const char* name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    return p;
}

QToolButton* speedButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setGeometry(geometry);
    // Without focus of its own the button leaves the focus where it is when clicked, so pressing
    // one from the match mode group does not set off the search of RadioGroup1Exit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

TFrmgetdata* TFrmgetdata::CreateDialog(data::Connection& connection)
{
    // Owned by the application: no parent; it deletes itself after it has closed.
    Frmgetdata = new TFrmgetdata(connection);
    return Frmgetdata;
}

TFrmgetdata::TFrmgetdata(data::Connection& connection)
    : QDialog(nullptr)
    , DataSetProvider1(connection, QString(), true, QStringLiteral("DataSetProvider1"))
{
    setObjectName(QStringLiteral("Frmgetdata"));
    setWindowTitle(QStringLiteral("資料查詢擷取"));
    // Closing must not delete the dialog at once: callers still read chosenValue after Execute
    // returns, and FormClose arranges the deletion itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(535, 388);
    QFont f;
    f.setFamilies({QStringLiteral("新細明體"), QStringLiteral("AR PL UMing TW")});
    f.setPixelSize(12);
    setFont(f);
    CDS_Query.setProvider(&DataSetProvider1);
    build();
    FormCreate();
}

TFrmgetdata::~TFrmgetdata()
{
    // The globals are cleared only while they still point here: a later dialog may have put its
    // own addresses in them, and those must survive the end of this one.
    if (Frmgetdata == this)
        Frmgetdata = nullptr;
    if (SearchSqlLines == &sqlLines_)
        SearchSqlLines = nullptr;
}

void TFrmgetdata::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = whitePanel(this, "Panel1");
    Panel1->setFixedHeight(90);
    outer->addWidget(Panel1);

    Label1 = new QLabel(QStringLiteral("搜尋欄位選擇"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(26, 4);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    Label1->adjustSize();

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed text must not become an entry, or ComboBox1 would have an index with no counterpart in
    // ComboBox2.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(24, 19, 129, 21);

    RadioGroup1 = new QGroupBox(Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(158, 8, 211, 34);
    auto* modes = new QHBoxLayout(RadioGroup1);
    modes->setContentsMargins(4, 2, 4, 2);
    const QString captions[] = {QStringLiteral("完全"), QStringLiteral("字首"), QStringLiteral("其中有")};
    for (int i = 0; i < 3; ++i) {
        modeButtons[i] = new QRadioButton(captions[i], RadioGroup1);
        modes->addWidget(modeButtons[i]);
        modeButtons[i]->installEventFilter(this);
    }

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(372, 17, 128, 21);
    Edit1->setMaxLength(kMaxPatternBytes / 2 - 2); // Big5 takes two bytes a character

    using A = platform::DBSpeedButton::Action;
    using R = platform::DBSpeedButton;
    struct Nav {
        platform::DBSpeedButton** slot;
        const char* name;
        const char* caption;
        const char* hint;
        A action;
        int reasons;
        int left;
        QStyle::StandardPixmap icon;
    } navs[] = {
        {&dbSBtnFirst, "dbSBtnFirst", "首筆", "首筆記錄", A::First, R::AtFirst | R::Editing | R::Empty, 23,
         QStyle::SP_MediaSkipBackward},
        {&dbSBtnPrior, "dbSBtnPrior", "前筆", "前筆記錄", A::Prior, R::AtFirst | R::Editing | R::Empty, 68,
         QStyle::SP_MediaSeekBackward},
        {&dbSBtnNext, "dbSBtnNext", "次筆", "次筆記錄", A::Next, R::AtEnd | R::Editing | R::Empty, 113,
         QStyle::SP_MediaSeekForward},
        {&dbSBtnLast, "dbSBtnLast", "末筆", "末筆記錄", A::Last, R::AtEnd | R::Editing | R::Empty, 159,
         QStyle::SP_MediaSkipForward},
    };
    for (const Nav& n : navs) {
        auto* b = new platform::DBSpeedButton(QString::fromLatin1(n.name), QString::fromUtf8(n.caption), n.action,
                                              n.reasons, Panel1);
        b->setGeometry(n.left, 44, 45, 38);
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setIcon(platform::standardIcon(n.icon));
        *n.slot = b;
    }

    SpeedButton1 = speedButton(Panel1, "SpeedButton1", QStringLiteral("開始尋找"), QRect(326, 56, 81, 26));
    SpeedButton2 = speedButton(Panel1, "SpeedButton2", QStringLiteral("條件重設"), QRect(419, 56, 81, 26));
    SpeedButton2->setToolTip(QStringLiteral("重設條件"));

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    Panel3 = whitePanel(this, "Panel3");
    Panel3->setFixedWidth(17);
    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel4 = whitePanel(this, "Panel4");
    Panel4->setFixedWidth(20);
    middle->addWidget(Panel3);
    middle->addWidget(Panel5, 1);
    middle->addWidget(Panel4);
    outer->addLayout(middle, 1);

    auto* gridBox = new QVBoxLayout(Panel5);
    gridBox->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new platform::DBGrid(QStringLiteral("DBGrid1"), Panel5);
    DBGrid1->setEditable(false);
    DBGrid1->setShowGrid(false);
    DBGrid1->setRowColors(Qt::white, QColor(255, 255, 128));
    DBGrid1->installEventFilter(this);
    gridBox->addWidget(DBGrid1);
    ComboBox2 = new QComboBox(Panel5);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->hide();

    Panel2 = whitePanel(this, "Panel2");
    Panel2->setFixedHeight(41);
    outer->addWidget(Panel2);
    BTCMDOK = speedButton(Panel2, "BTCMDOK", QStringLiteral("確定&Y"), QRect(327, 8, 73, 22));
    BDCMDNOT = speedButton(Panel2, "BDCMDNOT", QStringLiteral("取消&C"), QRect(418, 8, 73, 22));

    ComboBox1->installEventFilter(this);
    Edit1->installEventFilter(this);
    setTabOrder(ComboBox1, modeButtons[0]);
    setTabOrder(modeButtons[2], Edit1);
    setTabOrder(Edit1, DBGrid1);

    platform::connectCommand(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    platform::connectCommand(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    platform::connectCommand(BTCMDOK, &QToolButton::clicked, this, [this] { BTCMDOK1Click(); });
    platform::connectCommand(BDCMDNOT, &QToolButton::clicked, this, [this] { BDCMDNOTClick(); });
}

void TFrmgetdata::FormCreate()
{
    SearchSqlLines = &sqlLines_;
}

// The flag is cleared first, so closing by Escape or by the window frame counts as no
// confirmation; only BTCMDOK1Click and dbgrid1KeyDown set it to true.
bool TFrmgetdata::Execute()
{
    SearchConfirmed = false;
    exec();
    return SearchConfirmed;
}

void searchAndLocate(data::Connection& connection, data::ClientDataSet& documents, const QString& table,
                     const QString& keyField, const std::function<void(const std::function<void()>& move)>& frame)
{
    TFrmgetdata* dialog = TFrmgetdata::CreateDialog(connection);
    dialog->SearchTable = table;
    // Has to be set before Execute, since the opening throws without it. SearchTable is read only
    // when a search is run.
    dialog->SearchDataSet = &documents;
    if (!dialog->Execute())
        return;
    // The dialog and its result live until control goes back to the event loop.
    const data::Value chosen = dialog->chosenValue(keyField);
    // Holds references to the locals and arguments here, so frame must run it before returning and
    // not keep it for later.
    auto move = [&] { documents.locate(keyField, chosen); };
    if (frame)
        frame(move);
    else
        move();
}

// Reads the current record of whichever dataset is on show. No dataset, a closed one, or a value
// that is not text all yield the empty text.
data::Value TFrmgetdata::chosenValue(const QString& field) const
{
    data::ClientDataSet* chosen = source_.dataSet();
    if (chosen && chosen->active()) {
        data::Value v = chosen->fieldByName(field).value();
        if (v.isText())
            return v;
    }
    return data::Value::fromBytes("");
}

int TFrmgetdata::matchMode() const
{
    for (int i = 0; i < 3; ++i)
        if (modeButtons[i]->isChecked())
            return i;
    return -1;
}

void TFrmgetdata::setMatchMode(int mode)
{
    if (mode >= 0 && mode < 3)
        modeButtons[mode]->setChecked(true);
}

void TFrmgetdata::switchSource(data::ClientDataSet* ds)
{
    source_.setDataSet(ds);
}

// Meant to run once, from the first showEvent, because it appends to the field boxes: a second run
// would list the fields twice.
void TFrmgetdata::FormActivate()
{
    try {
        switchSource(SearchDataSet);
        DBGrid1->bindAllFields(SearchSource);
        for (platform::DBSpeedButton* b : {dbSBtnFirst, dbSBtnPrior, dbSBtnNext, dbSBtnLast})
            b->setDataSource(SearchSource);
        if (!SearchDataSet)
            throw std::runtime_error("The search dialog has no SearchDataSet");
        for (const auto& f : SearchDataSet->fields()) {
            ComboBox1->addItem(f->displayLabel());
            ComboBox2->addItem(f->fieldName());
        }
        // The reset only rewrites entries that exist, so it has to follow the filling of both
        // boxes.
        SpeedButton2Click();
    } catch (...) {
        setMatchMode(0);
        throw;
    }
    setMatchMode(0);
    // The second entry: with a single field, none is chosen.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 1 ? 1 : -1);
    if (ComboBox1->currentIndex() < 0)
        ComboBox1->setEditText(QString());
}

// The field check comes before anything is closed or cleared, so a refused search leaves the shown
// records and the previous statement untouched.
void TFrmgetdata::SpeedButton1Click()
{
    // The column comes only from the hidden list at the chosen entry, never from typed text:
    // text that is none of the entries means no field is chosen.
    int chosen = ComboBox1->currentIndex();
    QString shown = ComboBox1->currentText();
    if (shown.isEmpty() || chosen < 0 || chosen >= ComboBox2->count() || ComboBox1->itemText(chosen) != shown) {
        platform::showMessage(this, QStringLiteral("請選擇查詢條件!"));
        throw platform::EAbort();
    }
    QString column = ComboBox2->itemText(chosen);

    CDS_Query.close();
    // For table T and column F the lines read select *, from, T, where, F, like cast(? as
    // varchar(1024)), then SearchExtra. That last part follows the condition directly, so it must
    // be empty or continue the where clause.
    sqlLines_.clear();
    sqlLines_ << QStringLiteral("select *") << QStringLiteral("from") << SearchTable + QLatin1Char(' ')
                    << QStringLiteral("where") << column
                    // A pattern may be longer than the column it is matched against.
                    << QStringLiteral("like cast(? as varchar(%1))").arg(kMaxPatternBytes) << SearchExtra;
    QString text = Edit1->text();
    QString pattern;
    // For the text 12 the modes give 12, 12% and %12%; with no button checked, mode -1 falls to
    // the whole value. With no text they give an empty pattern, % and %%, and the last two match
    // every value that is not null.
    switch (matchMode()) {
    case 1:
        pattern = text + QLatin1Char('%');
        break;
    case 2:
        pattern = QLatin1Char('%') + text + QLatin1Char('%');
        break;
    default:
        pattern = text;
        break;
    }
    QString sql;
    for (const QString& line : sqlLines_)
        sql += line + QStringLiteral("\r\n");
    // The pattern is bound to the ? as Big5 bytes, so a quote in the typed text does not end up in
    // the statement. The table, the column and the extra text do go in as they are.
    CDS_Query.setCommandText(sql, {data::Value::fromBytes(data::toBig5(pattern))});
    CDS_Query.open();

    // The grid moves to the result only when it has rows; otherwise the source is left as it was.
    if (!CDS_Query.isEmpty())
        switchSource(&CDS_Query);
    else
        platform::showMessage(this, QStringLiteral("找不到該條件資料!"));

    // Titles by position, from the field box.
    platform::DataSetModel* model = DBGrid1->dataSetModel();
    for (int i = 0; i < ComboBox1->count() && i < model->columnCount(); ++i)
        model->setHeaderData(i, Qt::Horizontal, ComboBox1->itemText(i), Qt::DisplayRole);
}

void TFrmgetdata::SpeedButton2Click()
{
    Edit1->clear();
    try {
        switchSource(SearchDataSet);
    } catch (...) {
        // The field box is refreshed from the grid all the same.
    }
    // Every column but the last, as the grid shows them now.
    platform::DataSetModel* model = DBGrid1->dataSetModel();
    // With five columns, entries 0 to 3 are rewritten and entry 4 keeps its text. Both boxes are
    // written at the same index, which keeps each display name paired with its column name.
    for (int i = 0; i + 1 < model->columnCount(); ++i) {
        data::Field* f = model->fieldAt(i);
        if (!f)
            continue;
        if (i < ComboBox1->count())
            ComboBox1->setItemText(i, f->displayLabel());
        if (i < ComboBox2->count())
            ComboBox2->setItemText(i, f->fieldName());
    }
}

// The flag is set before close, because closing ends the exec call after which Execute returns it.
void TFrmgetdata::BTCMDOK1Click()
{
    SearchConfirmed = true;
    close();
}

void TFrmgetdata::BDCMDNOTClick()
{
    SearchConfirmed = false;
    close();
}

void TFrmgetdata::ComboBox1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        DBGrid1->setFocus();
    else if (key == Qt::Key_Escape)
        close();
}

void TFrmgetdata::Edit1KeyDown(int key)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Edit1->text().isEmpty())
        SpeedButton1Click();
}

void TFrmgetdata::dbgrid1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SearchConfirmed = true;
        close();
    }
}

// Both texts are tested first, so that passing through the group with nothing entered does not
// raise the message about a missing field.
void TFrmgetdata::RadioGroup1Exit()
{
    if (!Edit1->text().isEmpty() && !ComboBox1->currentText().isEmpty())
        SpeedButton1Click();
}

void TFrmgetdata::FormClose()
{
    sqlLines_.clear();
    if (SearchSqlLines == &sqlLines_)
        SearchSqlLines = nullptr;
    // Keeps a second close event from running this again.
    closed_ = true;
    // Released, to be destroyed once the caller's handler has finished.
    deleteLater();
}

void TFrmgetdata::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (opened_)
        return;
    // Set before the opening runs, so a later showing neither refills the boxes nor recentres the
    // window, even if the opening failed.
    opened_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    platform::runCommand(this, [this] { FormActivate(); });
}

void TFrmgetdata::closeEvent(QCloseEvent* event)
{
    if (!closed_)
        FormClose();
    QDialog::closeEvent(event);
}

void TFrmgetdata::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to the field box; Enter presses no default button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // QDialog's own handler is bypassed, since it would close the dialog on Escape and click a
    // default button on Enter.
    QWidget::keyPressEvent(event);
}

// A key pressed in a watched box or the grid goes to its handler first; returning true then stops
// the key there. The field box and the text box swallow both Enter keys and Escape, the grid only
// the Enter keys, and other keys travel on to the widget.
bool TFrmgetdata::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        bool handled = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        if (watched == ComboBox1) {
            platform::runCommand(this, [this, key] { ComboBox1KeyDown(key); });
            return handled;
        }
        if (watched == Edit1) {
            platform::runCommand(this, [this, key] { Edit1KeyDown(key); });
            return handled;
        }
        if (watched == DBGrid1) {
            platform::runCommand(this, [this, key] { dbgrid1KeyDown(key); });
            return key == Qt::Key_Return || key == Qt::Key_Enter;
        }
    } else if (event->type() == QEvent::FocusOut) {
        bool leavesGroup = false;
        for (QRadioButton* b : modeButtons)
            if (watched == b) {
                // Qt has already recorded the new focus widget when FocusOut arrives, so moving
                // from one mode button to another is seen as staying in the group. No focus widget
                // at all counts as leaving.
                QWidget* next = QApplication::focusWidget();
                leavesGroup = !next || next->parentWidget() != RadioGroup1;
            }
        if (leavesGroup)
            platform::runCommand(this, [this] { RadioGroup1Exit(); });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace varnok::forms
