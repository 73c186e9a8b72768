#include "forms/count/formvarnok.h"

#include "data/errors.h"
#include "data/textcodec.h"
#include "forms/count/clock.h"
#include "forms/count/numbering.h"
#include "forms/count/records.h"
#include "forms/search/getdata.h"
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
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"
#include "settings/workstation.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnok::forms {

std::string CurrentUserId;
std::string CurrentStoreId;
std::string CurrentStockId;

namespace {

const QString kTable = QStringLiteral("PT_MASTER");
const QString kLinesTable = QStringLiteral("PT_SUB");
const QString kNumber = QStringLiteral("MASTERBILLID");
const QString kDate = QStringLiteral("BILL_DATE");

// Firebird's codes for a second row under one primary or unique key.
constexpr std::intptr_t kUniqueKeyViolation = 335544665;
constexpr std::intptr_t kNoDuplicates = 335544349;

data::Value textValue(const QString& s)
{
    return data::Value::fromBytes(data::toBig5(s));
}

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TFormVarnok::TFormVarnok(QWidget* parent)
    : TFormBaseData(parent)
{
    setObjectName(QStringLiteral("FormVarnok"));
    setWindowTitle(QStringLiteral("盤點單據"));
    buildHeader();
    buildLines();
    bindData();

    // The window is built with its connection open and its documents read; a failure here
    // leaves the constructor, and no window is shown.
    try {
        SQLConnection1.open("Tolmar");
        CDS_PTMaster.open();
    } catch (...) {
        releaseControls(); // the destructor does not run for a window that was never built
        throw;
    }
}

TFormVarnok::~TFormVarnok()
{
    releaseControls();
}

void TFormVarnok::releaseControls()
{
    // A search dialog still waiting for the event loop to remove it points at DS_Search.
    delete Frmgetdata;
    // Controls go before the datasets they show.
    CDS_PTMaster.afterScroll = nullptr;
    CDS_PTMaster.afterCancel = nullptr;
    DataSource1.onStateChange = nullptr;
    DataSource1.setDataSet(nullptr);
    DS_PTSUB.setDataSet(nullptr);
    // No focus-out handler may run while the controls go.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    delete bsSkinPanel6;
    delete bsSkinPanel8;
    delete bsSkinPanel7;
    bsSkinPanel6 = bsSkinPanel7 = bsSkinPanel8 = nullptr;
}

void TFormVarnok::buildHeader()
{
    auto* client = new QVBoxLayout(bsSkinPanel4);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);

    bsSkinPanel6 = new QFrame(bsSkinPanel4);
    bsSkinPanel6->setObjectName(QStringLiteral("bsSkinPanel6"));
    bsSkinPanel6->setProperty("skinPanel", QStringLiteral("true"));
    bsSkinPanel6->setFixedHeight(104);
    client->addWidget(bsSkinPanel6);
    bsSkinPanel8 = new QFrame(bsSkinPanel4);
    bsSkinPanel8->setObjectName(QStringLiteral("bsSkinPanel8"));
    bsSkinPanel8->setProperty("skinPanel", QStringLiteral("true"));
    client->addWidget(bsSkinPanel8, 1);
    bsSkinPanel7 = new QFrame(bsSkinPanel4);
    bsSkinPanel7->setObjectName(QStringLiteral("bsSkinPanel7"));
    bsSkinPanel7->setProperty("skinPanel", QStringLiteral("true"));
    bsSkinPanel7->setFixedHeight(41);
    client->addWidget(bsSkinPanel7);

    QWidget* p = bsSkinPanel6;
    QFont skinFont(QStringList{QStringLiteral("Arial"), QStringLiteral("AR PL UMing TW")}.first());
    skinFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("AR PL UMing TW")});
    skinFont.setPixelSize(14);
    p->setFont(skinFont);

    label(p, "單據日期", 16, 8);
    bsSkinDBDateEdit1 = new platform::DBDateEdit(QStringLiteral("bsSkinDBDateEdit1"), p);
    bsSkinDBDateEdit1->setGeometry(70, 5, 121, 20);

    label(p, "盤點單號", 216, 8);
    bsSkinDBEdit1 = new platform::DBEdit(QStringLiteral("bsSkinDBEdit1"), p);
    bsSkinDBEdit1->setGeometry(272, 5, 121, 20);
    bsSkinDBEdit1->setAlwaysReadOnly(true);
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
    bsSkinButton1->setAutoDefault(false);

    label(p, "商品小類", 490, 29);
    wwDBLookupCombo2 = new platform::DBLookupCombo(QStringLiteral("wwDBLookupCombo2"), p);
    wwDBLookupCombo2->setGeometry(555, 27, 98, 21);

    Edit1 = new QLineEdit(p);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(653, 27, 95, 21);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::ClickFocus);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(217, 217, 255); }"));

    bsSkinDBRadioGroup1 = new platform::DBRadioGroup(
        QStringLiteral("bsSkinDBRadioGroup1"), QStringLiteral("資料轉入方式"),
        {QStringLiteral("類別"), QStringLiteral("儲位"), QStringLiteral("週期"), QStringLiteral("盤點機")},
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, p);
    bsSkinDBRadioGroup1->setGeometry(402, 4, 84, 93);

    bsSkinButton2 = new QPushButton(QStringLiteral("盤點轉入"), p);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setGeometry(689, 76, 75, 25);
    bsSkinButton2->setAutoDefault(false);

    QWidget* order[] = {bsSkinDBDateEdit1->lineEdit(), bsSkinDBEdit1, wwDBLookupCombo1, bsSkinDBEdit2,
                        bsSkinDBComboBox1, bsSkinDBComboBox2, bsSkinDBComboBox3, bsSkinButton1,
                        wwDBLookupCombo2, Edit1, bsSkinDBRadioGroup1, bsSkinButton2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (QWidget* w : std::initializer_list<QWidget*>{bsSkinDBDateEdit1->lineEdit(), bsSkinDBEdit1, wwDBLookupCombo1,
                                                      bsSkinDBEdit2, bsSkinDBComboBox1, bsSkinDBComboBox2,
                                                      bsSkinDBComboBox3}) {
        // A combo box keeps the focus itself and hands keys on to its edit: watch the box.
        w->installEventFilter(this);
    }

    platform::connectCommand(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
    platform::connectCommand(bsSkinButton2, &QPushButton::clicked, this, [this] { bsSkinButton2Click(); });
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
    bottom->addStretch(1);
    bsSkinGauge1 = new platform::Gauge(QStringLiteral("bsSkinGauge1"), bsSkinPanel7);
    bsSkinGauge1->setFixedHeight(20);
    bottom->addWidget(bsSkinGauge1);
}

void TFormVarnok::bindData()
{
    definePTMasterFields(CDS_PTMaster);
    definePTSubFields(CDS_PTSUB);
    defineEmployeeFields(CDS_Employee);
    definePDItemFields(CDS_PDITEM);
    CDS_PTMaster.setProvider(&DSP_PTMaster);
    CDS_PTSUB.setProvider(&DSP_PTSUB);
    DSP_PTSUB.setTableName(QStringLiteral("PT_SUB"));
    CDS_Employee.setProvider(&DSP_Employee);
    CDS_PDITEM.setProvider(&DSP_PDITEM);
    CDS_Query1.setProvider(&DataSetProvider1);
    CDS_Query.setProvider(&DataSetProvider1);
    DS_Employee.setDataSet(&CDS_Employee);
    DS_PDITEM.setDataSet(&CDS_PDITEM);

    CDS_PTMaster.afterOpen = [this](data::ClientDataSet&) { CDS_PTMasterAfterOpen(); };
    CDS_PTMaster.afterScroll = [this](data::ClientDataSet&) { CDS_PTMasterAfterScroll(); };
    CDS_PTMaster.onNewRecord = [this](data::ClientDataSet&) { CDS_PTMasterNewRecord(); };
    CDS_PTMaster.beforePost = [this](data::ClientDataSet&) { CDS_PTMasterBeforePost(); };
    CDS_PTMaster.afterPost = [this](data::ClientDataSet&) { CDS_PTMasterAfterPost(); };
    CDS_PTMaster.afterCancel = [this](data::ClientDataSet&) { CDS_PTMasterAfterCancel(); };
    CDS_PTMaster.beforeDelete = [this](data::ClientDataSet&) { CDS_PTMasterBeforeDelete(); };
    CDS_PTMaster.afterDelete = [this](data::ClientDataSet&) { CDS_PTMasterAfterDelete(); };
    // A refresh may leave another document current: its lines come with it.
    CDS_PTMaster.afterRefresh = [this](data::ClientDataSet&) {
        if (!(CDS_PTMaster.fieldByName(kNumber).value() == linesNumber_))
            loadLines();
    };
    CDS_PTMaster.fieldByName(kDate).onValidate = [this](data::Field&) { CDS_PTMasterBILL_DATEValidate(); };
    CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_ID")).onValidate = [this](data::Field&) {
        CDS_PTMasterEMPLOYEE_IDValidate();
    };
    CDS_PTSUB.onNewRecord = [this](data::ClientDataSet&) { CDS_PTSUBNewRecord(); };
    // A document and its lines are one unit: posting it stores both in one transaction.
    CDS_PTSUB.setMaster(&CDS_PTMaster, kNumber);
    CDS_PTMaster.beforeStore = [this](data::ClientDataSet&) { holdDocument(); };
    CDS_PTMaster.onStoreRefused = [this](data::ClientDataSet&, const data::ApplyError& e, int attempt) {
        return numberTakenMeanwhile(e, attempt);
    };

    DataSource1.setDataSet(&CDS_PTMaster);
    DS_PTSUB.setDataSet(&CDS_PTSUB);

    bsSkinDBDateEdit1->bind(&DataSource1, kDate);
    bsSkinDBEdit1->bind(&DataSource1, kNumber);
    wwDBLookupCombo1->bind(&DataSource1, QStringLiteral("EMPLOYEE_ID"));
    wwDBLookupCombo1->setLookup(&CDS_Employee, QStringLiteral("EMPLOYEE_ID"),
                                {{QStringLiteral("EMPLOYEE_ID"), 10, QStringLiteral("人員代號")},
                                 {QStringLiteral("EMPLOYEE_NAME"), 20, QStringLiteral("人員姓名")}});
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
    for (const GridColumn& c : kLineGridColumns)
        columns.push_back({QString::fromLatin1(c.field), c.width});
    bsSkinDBGrid1->bind(&DS_PTSUB, columns);
    bsSkinDBGrid1->setEditable(true);
    // Typing into a line of a browsed document starts editing it, which takes the same right
    // as the Edit command; the lines of a document being inserted or edited are part of that.
    bsSkinDBGrid1->beforeEdit = [this] {
        if (CDS_PTMaster.state() == data::DataSetState::Browse)
            checkRight(QStringLiteral("S_EDIT"));
    };
}

data::Connection* TFormVarnok::findConnection(const QString& name)
{
    return name == SQLConnection1.name() ? &SQLConnection1 : nullptr;
}

// --- creation ---------------------------------------------------------------------------------

void TFormVarnok::FormCreate()
{
    TFormBaseData::FormCreate();

    settings::WorkstationSettings ws = settings::readWorkstationSettings(settings::sideFile(settings::kWorkstationSettingsFile));
    CurrentUserId = ws.userId;
    CurrentStoreId = ws.storeId;
    CurrentStockId = ws.stockId;

    fillPickList(bsSkinDBComboBox1, QStringLiteral("SELECT STOCK_ID FROM STOCK_ITEM ORDER BY STOCK_ID "));
    fillPickList(bsSkinDBComboBox2, QStringLiteral("SELECT PUT_ID,COUNT(*) FROM PRODUCT GROUP BY PUT_ID ORDER BY PUT_ID "));

    // Registered the first time the window meets a database, never again.
    SQLQuery1.close();
    SQLQuery1.setSql(QStringLiteral("select Form_name from SYS_FORMDATA where Form_name = ?"), {textValue(objectName())});
    SQLQuery1.open();
    if (SQLQuery1.fieldAsString(QStringLiteral("Form_name")).isEmpty()) {
        SQLQuery1.setSql(QStringLiteral("insert into SYS_FORMDATA (Form_name, Form_caption, master_table) values (?, ?, ?)"),
                         {textValue(objectName()), textValue(windowTitle()), textValue(kTable)});
        SQLQuery1.execSql();
    }
}

void TFormVarnok::fillPickList(platform::DBComboBox* box, const QString& sql)
{
    CDS_Query1.close();
    CDS_Query1.setCommandText(sql);
    CDS_Query1.open();
    box->clear();
    for (int row = 0; row < CDS_Query1.recordCount(); ++row) {
        box->addValue(CDS_Query1.cell(row, 0));
    }
}

// --- state and lines --------------------------------------------------------------------------

void TFormVarnok::DataSource1StateChange()
{
    TFormBaseData::DataSource1StateChange();
    data::DataSetState state = DataSource1.state();
    if (state == data::DataSetState::Insert)
        bsSkinDBDateEdit1->lineEdit()->setFocus();
    bool browsing = state == data::DataSetState::Browse;
    bsSkinButton1->setEnabled(!browsing);
    bsSkinButton2->setEnabled(!browsing);
}

void TFormVarnok::loadLines()
{
    data::Value number = CDS_PTMaster.fieldByName(kNumber).value();
    if (!number.isText())
        number = data::Value::fromBytes("");
    CDS_PTSUB.close();
    CDS_PTSUB.setCommandText(QStringLiteral("select * from PT_SUB where MASTERBILLID = ?"), {number});
    CDS_PTSUB.open();
    linesNumber_ = CDS_PTMaster.fieldByName(kNumber).value();
}

void TFormVarnok::CDS_PTMasterAfterOpen()
{
    loadLines();
}

void TFormVarnok::CDS_PTMasterAfterScroll()
{
    loadLines();
}

void TFormVarnok::CDS_PTMasterNewRecord()
{
    CDS_PTMaster.fieldByName(kDate).setAsString(dateText(now().date()));
    CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).setAsBytes(CurrentStockId);
    CDS_PTMaster.fieldByName(QStringLiteral("STORE_ID")).setAsBytes(CurrentStoreId);
    CDS_PTMaster.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("0"));
}

void TFormVarnok::CDS_PTSUBNewRecord()
{
    CDS_PTSUB.fieldByName(kNumber).setValue(CDS_PTMaster.fieldByName(kNumber).value());
    CDS_PTSUB.fieldByName(QStringLiteral("KEYINTIME")).setAsString(keyInTime(now()));
    CDS_PTSUB.fieldByName(QStringLiteral("PUT_IT")).setValue(CDS_PTMaster.fieldByName(QStringLiteral("PUT_IT")).value());
}

// --- field changes ----------------------------------------------------------------------------

QString TFormVarnok::GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                                  const QString& date)
{
    // A number that lines still carry (left by a document deleted without them, in a database
    // made elsewhere) is passed over: the new document would start with those lines.
    return firstFreeBillId(SQLQuery1, table, kLinesTable, numberColumn,
                           newBillId(SQLQuery1, table, numberColumn, dateColumn, date));
}

void TFormVarnok::CDS_PTMasterBILL_DATEValidate()
{
    data::ClientDataSet* ds = DataSource1.dataSet();
    if (!ds || ds->state() != data::DataSetState::Insert)
        return;
    QString date = CDS_PTMaster.fieldByName(kDate).asString();
    CDS_PTMaster.fieldByName(kNumber).setAsString(GetNewBillID(kTable, kNumber, kDate, date));
}

void TFormVarnok::CDS_PTMasterEMPLOYEE_IDValidate()
{
    CDS_Query1.close();
    CDS_Query1.setCommandText(QStringLiteral("select EMPLOYEE_NAME from EMPLOYEE where EMPLOYEE_ID = ?"),
                              {CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_ID")).value()});
    CDS_Query1.open();
    if (!CDS_Query1.isEmpty())
        CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_NAME")).setValue(CDS_Query1.cell(0, 0));
}

void TFormVarnok::wwDBLookupCombo1BeforeDropDown()
{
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
    SQLQuery3.close();
    SQLQuery3.setSql(QStringLiteral("select pd_itemname from prod_item where pd_itemid = ?"),
                     {wwDBLookupCombo2->shownValue()});
    SQLQuery3.open();
    Edit1->setText(SQLQuery3.fieldAsString(QStringLiteral("pd_itemname")));
}

// --- post, cancel, delete ---------------------------------------------------------------------

void TFormVarnok::CDS_PTMasterBeforePost()
{
    CDS_PTMaster.fieldByName(QStringLiteral("CHG_DATE")).setAsString(dateText(now().date()));
    CDS_PTMaster.fieldByName(QStringLiteral("CHG_USER")).setAsBytes(CurrentUserId);
    data::ClientDataSet* ds = DataSource1.dataSet();
    if (ds && ds->state() == data::DataSetState::Insert) {
        QString date = CDS_PTMaster.fieldByName(kDate).asString();
        CDS_PTMaster.fieldByName(kNumber).setAsString(GetNewBillID(kTable, kNumber, kDate, date));
    }
    // Going to the first line ends a line still being edited; the lines took the number above
    // as it was given. The dataset layer then stores the document with its lines.
    CDS_PTSUB.first();
}

void TFormVarnok::holdDocument()
{
    data::Field& number = CDS_PTMaster.fieldByName(kNumber);
    if (CDS_PTMaster.state() == data::DataSetState::Insert) {
        // Lines belong to a document by its number alone: never store a number another
        // document holds (posted meanwhile elsewhere, or kept by a re-dated document).
        QString free = firstFreeBillId(SQLQuery1, kTable, kLinesTable, kNumber, number.asString());
        if (free != number.asString())
            number.setAsString(free);
        return;
    }
    // The header is held first, so that no other workstation can delete the document (and its
    // lines) while its lines are written; a document deleted meanwhile is not posted.
    SQLQuery1.setSql(QStringLiteral("select MASTERBILLID from PT_MASTER where MASTERBILLID = ? with lock"),
                     {number.value()});
    SQLQuery1.open();
    if (SQLQuery1.isEmpty())
        throw data::ApplyError("PT_MASTER: Record not found or changed by another user", 1);
}

bool TFormVarnok::numberTakenMeanwhile(const data::ApplyError& e, int attempt) const
{
    constexpr int kAttempts = 50;
    bool taken = e.hasCode(kUniqueKeyViolation) || e.hasCode(kNoDuplicates);
    // Another workstation took the number meanwhile: the store runs again with the next free one.
    return CDS_PTMaster.state() == data::DataSetState::Insert && taken && attempt < kAttempts;
}

void TFormVarnok::CDS_PTMasterAfterPost()
{
    CDS_PTMaster.applyUpdates(0);
}

void TFormVarnok::CDS_PTMasterAfterCancel()
{
    CDS_PTSUB.cancelUpdates();
}

void TFormVarnok::CDS_PTMasterBeforeDelete()
{
    if (platform::askYesNo(this, QStringLiteral("確定刪除該筆資料.  Exit now?"), platform::MessageStyle::Skinned)
        != platform::MessageButton::Yes)
        throw platform::EAbort();
    deletedNumber_ = CDS_PTMaster.fieldByName(kNumber).value();
}

void TFormVarnok::CDS_PTMasterAfterDelete()
{
    try {
        // The lines go with their header, in one transaction, whatever triggers the database
        // has. The header goes last: until then a failure still finds its deletion pending.
        std::unique_ptr<data::TransactionGuard> transaction = DSP_PTMaster.startTransaction();
        SQLQuery1.setSql(QStringLiteral("delete from %1 where %2 = ?").arg(kLinesTable, kNumber), {deletedNumber_});
        SQLQuery1.execSql();
        CDS_PTMaster.applyUpdates(0);
        transaction->commit();
    } catch (...) {
        // The server kept the document: show it again, with its lines, rather than pretend
        // it is gone.
        CDS_PTMaster.cancelUpdates();
        try {
            if (!CDS_PTMaster.locate(kNumber, deletedNumber_))
                loadLines();
        } catch (...) {
        }
        throw;
    }
}

// --- keys -------------------------------------------------------------------------------------

void TFormVarnok::bsSkinDBDateEdit1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        focusNextPrevChild(true);
    else if (key == Qt::Key_Escape)
        focusNextPrevChild(false);
}

bool TFormVarnok::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        bsSkinDBDateEdit1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return TFormBaseData::eventFilter(watched, event);
}

} // namespace varnok::forms
