/*
 * Shows and edits count documents: header fields bound through DataSource1 to CDS_PTMaster, and a
 * grid of lines bound through DS_PTSUB to CDS_PTSUB. The constructor builds the controls, binds
 * them and opens countDocuments; FormCreate then passes on the workstation's identity and fills
 * the pick lists, and the lines are read at the first show. Storing and numbering are left to
 * countDocuments, while the window asks before a delete or a close, guards the editing of lines
 * and shows progress. A delete runs in two halves, before and after the row goes, joined by
 * deletedNumber_.
 */
#include "forms/count/formvarnok.h"

#include "documents/core/records.h"
#include "documents/core/workstation.h"
#include "platform/command.h"
#include "platform/dbcombobox.h"
#include "platform/dbdateedit.h"
#include "platform/dbedit.h"
#include "platform/dbgrid.h"
#include "platform/dblookupcombo.h"
#include "platform/dbradiogroup.h"
#include "platform/gauge.h"
#include "platform/eabort.h"
#include "platform/messages.h"
#include "platform/skin.h"
#include "platform/skinpanel.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace varnok::forms {

// These start empty; FormCreate sets all three again, from the workstation, for each window of
// this class that is created.
std::string CurrentUserId;
std::string CurrentStoreId;
std::string CurrentStockId;

namespace {

const QString kNumber = QStringLiteral("MASTERBILLID");
const QString kDate = QStringLiteral("BILL_DATE");

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    // No layout manages the label, so it must take the size of its text itself; the parent owns
    // it.
    l->adjustSize();
    return l;
}

} // namespace

TFormVarnok::TFormVarnok(QWidget* parent)
    : TFormBaseData(parent)
{
    // FormCreate registers the window under this name and title, so both have to be set by then.
    setObjectName(QStringLiteral("FormVarnok"));
    setWindowTitle(QStringLiteral("盤點單據"));
    // The order matters: bindData() uses controls that both build steps create, and it sets the
    // dataset hooks before open() runs below.
    buildHeader();
    buildLines();
    bindData();

    // The window is built with its connection open and its documents read; a failure here
    // leaves the constructor, and no window is shown. The lines come once it is drawn.
    countDocuments.open("Tolmar", false);
}

void TFormVarnok::readFirstDocument()
{
    countDocuments.loadLines();
}

void TFormVarnok::buildHeader()
{
    auto* client = new QVBoxLayout(bsSkinPanel4);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    // The panels stack in the order they are added, not by number: header (6), lines (8), bottom
    // (7). Only the middle one has a stretch factor, so it takes the height that is left: a client
    // area 600 high gives it 600 - 104 - 41 = 455.
    bsSkinPanel6 = new platform::SkinPanel(QStringLiteral("bsSkinPanel6"), QStringLiteral("true"), bsSkinPanel4);
    bsSkinPanel6->setFixedHeight(104);
    client->addWidget(bsSkinPanel6);
    bsSkinPanel8 = new platform::SkinPanel(QStringLiteral("bsSkinPanel8"), QStringLiteral("true"), bsSkinPanel4);
    client->addWidget(bsSkinPanel8, 1);
    bsSkinPanel7 = new platform::SkinPanel(QStringLiteral("bsSkinPanel7"), QStringLiteral("true"), bsSkinPanel4);
    bsSkinPanel7->setFixedHeight(41);
    client->addWidget(bsSkinPanel7);

    QWidget* p = bsSkinPanel6;
    QFont skinFont(QStringLiteral("Arial"));
    skinFont.setFamilies(platform::skinFontFamilies(QStringLiteral("Arial")));
    skinFont.setPixelSize(14);
    // The font is set before the children are made, because they inherit it and label() measures
    // its text with it; set later, the labels would keep sizes taken from another font.
    p->setFont(skinFont);

    label(p, "單據日期", 16, 8);
    bsSkinDBDateEdit1 = new platform::DBDateEdit(QStringLiteral("bsSkinDBDateEdit1"), p);
    bsSkinDBDateEdit1->setGeometry(70, 5, 121, 20);

    label(p, "盤點單號", 216, 8);
    bsSkinDBEdit1 = new platform::DBEdit(QStringLiteral("bsSkinDBEdit1"), p);
    bsSkinDBEdit1->setGeometry(272, 5, 121, 20);
    bsSkinDBEdit1->setAlwaysReadOnly(true);
    // Click focus leaves this field out of the Tab chain, though the mouse can still enter it.
    bsSkinDBEdit1->setFocusPolicy(Qt::ClickFocus);

    label(p, "盤點人員", 16, 32);
    wwDBLookupCombo1 = new platform::DBLookupCombo(QStringLiteral("wwDBLookupCombo1"), p);
    wwDBLookupCombo1->setGeometry(70, 29, 121, 21);

    bsSkinDBEdit2 = new platform::DBEdit(QStringLiteral("bsSkinDBEdit2"), p);
    bsSkinDBEdit2->setGeometry(192, 29, 121, 20);
    bsSkinDBEdit2->setAlwaysReadOnly(true);
    bsSkinDBEdit2->setFocusPolicy(Qt::ClickFocus);

    label(p, "分倉代號", 16, 56);
    bsSkinDBComboBox1 = new platform::DBComboBox(QStringLiteral("bsSkinDBComboBox1"), true, p);
    bsSkinDBComboBox1->setGeometry(70, 53, 120, 20);

    label(p, "儲位代號", 490, 53);
    bsSkinDBComboBox2 = new platform::DBComboBox(QStringLiteral("bsSkinDBComboBox2"), true, p);
    bsSkinDBComboBox2->setGeometry(555, 51, 120, 20);

    label(p, "盤點週期", 490, 77);
    bsSkinDBComboBox3 = new platform::DBComboBox(QStringLiteral("bsSkinDBComboBox3"), false, p);
    bsSkinDBComboBox3->setGeometry(555, 74, 53, 20);
    for (const char* word : {"日", "週", "月", "年"})
        bsSkinDBComboBox3->addItem(QString::fromUtf8(word));

    bsSkinButton1 = new QPushButton(QStringLiteral("條件確定"), p);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setGeometry(613, 76, 75, 25);
    // A push button in a dialog is auto-default unless told otherwise, so Enter in a field could
    // click it; here Enter is meant to move the focus (bsSkinDBDateEdit1KeyDown).
    bsSkinButton1->setAutoDefault(false);

    label(p, "商品小類", 490, 29);
    wwDBLookupCombo2 = new platform::DBLookupCombo(QStringLiteral("wwDBLookupCombo2"), p);
    wwDBLookupCombo2->setGeometry(555, 27, 98, 21);

    // Bound to no dataset: wwDBLookupCombo2Change writes the name belonging to the combo's value
    // here.
    Edit1 = new QLineEdit(p);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(653, 27, 95, 21);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::ClickFocus);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(217, 217, 255); }"));

    // Captions and values run in parallel, so a new choice needs an entry at the same place in
    // both lists: the third caption, 週期, goes with "2".
    bsSkinDBRadioGroup1 = new platform::DBRadioGroup(
        QStringLiteral("bsSkinDBRadioGroup1"), QStringLiteral("資料轉入方式"),
        {QStringLiteral("類別"), QStringLiteral("儲位"), QStringLiteral("週期"), QStringLiteral("盤點機")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, p);
    bsSkinDBRadioGroup1->setGeometry(402, 4, 84, 93);

    bsSkinButton2 = new QPushButton(QStringLiteral("盤點轉入"), p);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setGeometry(689, 76, 75, 25);
    bsSkinButton2->setAutoDefault(false);

    // Tab follows this list rather than the order of creation; twelve widgets make eleven links.
    // The date editor is entered through its inner line edit, the same widget
    // DataSource1StateChange focuses.
    QWidget* order[] = {bsSkinDBDateEdit1->lineEdit(), bsSkinDBEdit1, wwDBLookupCombo1, bsSkinDBEdit2,
                        bsSkinDBComboBox1, bsSkinDBComboBox2, bsSkinDBComboBox3, bsSkinButton1,
                        wwDBLookupCombo2, Edit1, bsSkinDBRadioGroup1, bsSkinButton2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Only the widgets listed here get the Enter and Escape moves of eventFilter; a field left out
    // keeps its own handling of both keys.
    for (QWidget* w : std::initializer_list<QWidget*>{bsSkinDBDateEdit1->lineEdit(), bsSkinDBEdit1, wwDBLookupCombo1,
                                                      bsSkinDBEdit2, bsSkinDBComboBox1, bsSkinDBComboBox2,
                                                      bsSkinDBComboBox3}) {
        // A combo box keeps the focus itself and hands keys on to its edit: watch the box.
        w->installEventFilter(this);
    }

    wwDBLookupCombo1->beforeDropDown = [this] { wwDBLookupCombo1BeforeDropDown(); };
    wwDBLookupCombo2->beforeDropDown = [this] { wwDBLookupCombo2BeforeDropDown(); };
    platform::connectCommand(wwDBLookupCombo2, &platform::DBLookupCombo::textChangedAnyWay, this,
                             [this] { wwDBLookupCombo2Change(); });
}

void TFormVarnok::buildLines()
{
    auto* lines = new QVBoxLayout(bsSkinPanel8);
    lines->setContentsMargins(0, 0, 0, 0);
    bsSkinDBGrid1 = new platform::DBGrid(QStringLiteral("bsSkinDBGrid1"), bsSkinPanel8);
    bsSkinDBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bsSkinDBGrid1->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 20px; }"));
    lines->addWidget(bsSkinDBGrid1);

    auto* bottom = new QVBoxLayout(bsSkinPanel7);
    bottom->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, so the gauge sits at the panel's lower edge: 41 - 20
    // leaves 21 pixels above it.
    bottom->addStretch(1);
    bsSkinGauge1 = new platform::Gauge(QStringLiteral("bsSkinGauge1"), bsSkinPanel7);
    bsSkinGauge1->setFixedHeight(20);
    bottom->addWidget(bsSkinGauge1);
}

void TFormVarnok::showProgress(std::size_t done, std::size_t total)
{
    // The maximum goes first, so the new position is set against the range of the present work and
    // not that of the work before.
    bsSkinGauge1->setMaxValue(static_cast<int>(total));
    bsSkinGauge1->setProgress(static_cast<int>(done));
}

void TFormVarnok::bindData()
{
    DS_Employee.setDataSet(&CDS_Employee);
    DS_PDITEM.setDataSet(&CDS_PDITEM);

    // The documents hang their own steps on their datasets; the window adds the question before
    // a delete and the frames of long work.
    CDS_PTMaster.beforeDelete = [this](data::ClientDataSet&) { CDS_PTMasterBeforeDelete(); };
    CDS_PTMaster.afterDelete = [this](data::ClientDataSet&) { CDS_PTMasterAfterDelete(); };
    // workProgress ignores a report that comes with no work under way, so this hook can stay set
    // for the window's whole life.
    CDS_PTSUB.onApplyProgress = [this](std::size_t written, std::size_t total) { workProgress(written, total); };
    // A document's lines are read at every move to it: the status line counts them, and the
    // window is drawn meanwhile, when the move is long work.
    CDS_PTSUB.onFetchProgress = [this](std::size_t fetched) { workFetched(fetched); };

    DataSource1.setDataSet(&CDS_PTMaster);
    DS_PTSUB.setDataSet(&CDS_PTSUB);

    bsSkinDBDateEdit1->bind(&DataSource1, kDate);
    bsSkinDBEdit1->bind(&DataSource1, kNumber);
    wwDBLookupCombo1->bind(&DataSource1, QStringLiteral("EMPLOYEE_ID"));
    wwDBLookupCombo1->setLookup(&CDS_Employee, QStringLiteral("EMPLOYEE_ID"),
                                {{QStringLiteral("EMPLOYEE_ID"), 10, QStringLiteral("人員代號")},
                                 {QStringLiteral("EMPLOYEE_NAME"), 20, QStringLiteral("人員姓名")}});
    // This name is the master's own EMPLOYEE_NAME column, not one looked up in CDS_Employee, so it
    // shows even while the lookup list is still closed.
    bsSkinDBEdit2->bind(&DataSource1, QStringLiteral("EMPLOYEE_NAME"));
    bsSkinDBComboBox1->bind(&DataSource1, QStringLiteral("STOCK_ID"));
    bsSkinDBComboBox2->bind(&DataSource1, QStringLiteral("PUT_IT"));
    bsSkinDBComboBox3->bind(&DataSource1, QStringLiteral("PT_CLASS"));
    wwDBLookupCombo2->bind(&DataSource1, QStringLiteral("PD_ITEMID"));
    wwDBLookupCombo2->setLookup(&CDS_PDITEM, QStringLiteral("PD_ITEMID"),
                                {{QStringLiteral("PD_ITEMID"), 10, QStringLiteral("PD_ITEMID")},
                                 {QStringLiteral("PD_ITEMNAME"), 20, QStringLiteral("PD_ITEMNAME")}});
    bsSkinDBRadioGroup1->bind(&DataSource1, QStringLiteral("PT_KIND"));

    std::vector<platform::DBGrid::Column> columns;
    for (const documents::Column* c : documents::lineGridColumns())
        columns.push_back({QString::fromLatin1(c->name), c->gridWidth});
    bsSkinDBGrid1->bind(&DS_PTSUB, columns);
    bsSkinDBGrid1->setEditable(true);
    // Typing into a line of a browsed document starts editing it, which takes the same right
    // as the Edit command; the lines of a document being inserted or edited are part of that.
    bsSkinDBGrid1->beforeEdit = [this] {
        // A missing right leaves by the abort that checkRight throws; returning normally is what
        // lets the typing go on.
        if (CDS_PTMaster.state() == data::DataSetState::Browse)
            checkRight({"S_EDIT"});
    };
}

// --- creation ---------------------------------------------------------------------------------

void TFormVarnok::FormCreate()
{
    // The base step comes first because it loads CDS_Power, the table the window's rights are
    // checked against.
    TFormBaseData::FormCreate();

    const documents::Workstation ws = documents::thisWorkstation();
    CurrentUserId = ws.userId;
    CurrentStoreId = ws.storeId;
    CurrentStockId = ws.stockId;
    countDocuments.workstation = {CurrentUserId, CurrentStoreId, CurrentStockId};

    // An exception from here on skips the remaining steps, yet create() still returns the window:
    // if the warehouses fail, both boxes stay unfilled and the form goes unregistered.
    fillPickList(bsSkinDBComboBox1, countDocuments.warehouses());
    fillPickList(bsSkinDBComboBox2, countDocuments.storageLocations());
    // Registered the first time the window meets a database, never again.
    countDocuments.registerForm(objectName(), windowTitle());
}

void TFormVarnok::fillPickList(platform::DBComboBox* box, const std::vector<data::Value>& values)
{
    // Clearing first makes a second filling replace the entries instead of doubling them.
    box->clear();
    for (const data::Value& v : values)
        box->addValue(v);
}

// --- commands and state -----------------------------------------------------------------------

std::vector<ToolbarCommand> TFormVarnok::toolbarCommands()
{
    // Starting from the base's list keeps its order, keys and rights; only the way long work is
    // run changes below.
    std::vector<ToolbarCommand> toolbar = TFormBaseData::toolbarCommands();
    // The deletion is stored with all the document's lines, after the question
    // (CDS_PTMasterAfterDelete).
    commandNamed(toolbar, "dbSBtnDelete1").longWork = LongWork::Framed;
    // A move reads all the lines of the document it comes to. Frames are drawn only every so
    // many lines fetched and some time on, so a move between small documents draws none.
    for (const char* move : {"dbSBtnFirst", "dbSBtnPrior", "dbSBtnNext", "dbSBtnLast"})
        commandNamed(toolbar, move).longWork = LongWork::Action;
    return toolbar;
}

std::vector<Command> TFormVarnok::windowCommands()
{
    // Lines are made only while a document is being inserted or edited.
    auto editing = [this] { return DataSource1.state() != data::DataSetState::Browse; };
    // The base finds each button by this name, so it must equal the object name given in
    // buildHeader(). The rule is asked again whenever the state of DataSource1's dataset changes.
    return {
        {.name = "bsSkinButton1", .handler = [this] { bsSkinButton1Click(); }, .longWork = LongWork::Framed,
         .enabledWhen = editing},
        {.name = "bsSkinButton2", .handler = [this] { bsSkinButton2Click(); }, .longWork = LongWork::Framed,
         .enabledWhen = editing},
    };
}

void TFormVarnok::DataSource1StateChange()
{
    TFormBaseData::DataSource1StateChange();
    // Only a new document moves the focus, to its date; starting an edit leaves the focus in the
    // field the user is working in.
    if (DataSource1.state() == data::DataSetState::Insert)
        bsSkinDBDateEdit1->lineEdit()->setFocus();
}

// --- numbering and lookups --------------------------------------------------------------------

QString TFormVarnok::GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                                  const QString& date)
{
    return countDocuments.GetNewBillID(table, numberColumn, dateColumn, date);
}

void TFormVarnok::wwDBLookupCombo1BeforeDropDown()
{
    // Opened at the first drop-down, which spares the window this fetch while it is being built;
    // as long as the dataset stays active, later drop-downs reuse its rows.
    if (!CDS_Employee.active())
        CDS_Employee.open();
}

void TFormVarnok::wwDBLookupCombo2BeforeDropDown()
{
    if (!CDS_PDITEM.active())
        CDS_PDITEM.open();
}

void TFormVarnok::wwDBLookupCombo2Change()
{
    // The value comes from the combo and not from the field of CDS_PTMaster, so the name follows
    // what the box shows.
    Edit1->setText(countDocuments.subclassName(wwDBLookupCombo2->shownValue()));
}

// --- delete -----------------------------------------------------------------------------------

void TFormVarnok::CDS_PTMasterBeforeDelete()
{
    // Any answer other than Yes throws, which stops the delete while the row is still there.
    if (platform::askYesNo(this, QStringLiteral("確定刪除該筆資料.  Exit now?"), platform::MessageStyle::Skinned)
        != platform::MessageButton::Yes)
        throw platform::EAbort();
    // The number has to be kept now: once the row is gone, the master stands on another record or
    // on none, and CDS_PTMasterAfterDelete needs the number of the deleted one.
    deletedNumber_ = CDS_PTMaster.fieldByName(kNumber).value();
}

void TFormVarnok::CDS_PTMasterAfterDelete()
{
    // Work lasts until the end of this scope, also when storeDeletion throws, so the window cannot
    // stay busy after a failure. It starts only here, after the question, so the window is not
    // marked busy by this step while the user decides.
    Work work(*this);
    countDocuments.storeDeletion(deletedNumber_,
                                 [this](std::size_t done, std::size_t total) { workProgress(done, total); });
}

// --- closing --------------------------------------------------------------------------------

bool TFormVarnok::hasUnsavedChanges()
{
    data::DataSetState state = CDS_PTMaster.state();
    // Outside an insert or an edit there is no open document to lose, so the lines are not looked
    // at either.
    if (state != data::DataSetState::Insert && state != data::DataSetState::Edit)
        return false;
    // Values still held by the bound controls are taken into the records first; without this, text
    // typed in a field not yet left could be missed below.
    CDS_PTMaster.updateRecord();
    // The lines need two tests afterwards: modified() speaks for the line being typed,
    // changeCount() for lines already posted but not yet stored. A line that was typed and then
    // left counts only in the second.
    CDS_PTSUB.updateRecord();
    // A new document's own values (its date, number, warehouse) are no change of the user's.
    return CDS_PTMaster.modified() || CDS_PTSUB.modified() || CDS_PTSUB.changeCount() > 0;
}

bool TFormVarnok::FormCloseQuery()
{
    // A new document holding just its default values closes without a question.
    if (!hasUnsavedChanges())
        return true;
    switch (platform::askYesNoCancel(this, QStringLiteral("資料尚未存檔，是否存檔?"), platform::MessageStyle::Skinned)) {
    case platform::MessageButton::Yes:
        // The save of F8, with its right: a refusal or a failure keeps the window open with the
        // document still being edited.
        dbSBtnSave->performClick();
        // Reached only when the save did not throw; an exception leaves the function before it can
        // allow the close.
        return true;
    case platform::MessageButton::No:
        // No closes the window without posting, so the pending edit is given up.
        return true;
    default:
        // Cancel, like any answer other than Yes and No, keeps the window open and the edit as it
        // was.
        return false;
    }
}

// --- keys -------------------------------------------------------------------------------------

void TFormVarnok::bsSkinDBDateEdit1KeyDown(int key)
{
    // Serves every field that eventFilter watches, not the date alone. Enter on the main keys or
    // the keypad goes forward and Escape goes back, along the order set in buildHeader(); fields
    // with click focus are passed over, so Enter in the date skips bsSkinDBEdit1.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        focusNextPrevChild(true);
    else if (key == Qt::Key_Escape)
        focusNextPrevChild(false);
}

bool TFormVarnok::eventFilter(QObject* watched, QEvent* event)
{
    // The key is not used up here: after the focus has moved, the watched widget still receives
    // the event unless the base filter takes it.
    if (event->type() == QEvent::KeyPress)
        bsSkinDBDateEdit1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return TFormBaseData::eventFilter(watched, event);
}

} // namespace varnok::forms
