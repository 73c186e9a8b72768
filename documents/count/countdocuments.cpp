#include "documents/count/countdocuments.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"
#include "documents/core/clock.h"
#include "documents/core/document.h"
#include "documents/core/records.h"
#include "documents/count/numbering.h"
#include "settings/namedconnection.h"

#include <stdexcept>

namespace varnok::documents {

namespace {

const QString kTable = QStringLiteral("PT_MASTER");
const QString kLinesTable = QStringLiteral("PT_SUB");
const QString kNumber = QStringLiteral("MASTERBILLID");
const QString kDate = QStringLiteral("BILL_DATE");
const QString kLinesOfDocument = QStringLiteral("select * from PT_SUB where MASTERBILLID = ?");

// The exception the results tables' trigger raises to refuse the delete of an adjusted document.
constexpr char kAdjustedException[] = "E_PT_ADJUSTED";

data::Value textValue(const QString& s)
{
    return data::Value::fromBytes(data::toBig5(s));
}

} // namespace

CountDocuments::CountDocuments()
{
    defineFields(CDS_PTMaster, kMasterRecord);
    defineFields(CDS_PTSUB, kLineRecord);
    defineFields(CDS_Employee, kEmployeeRecord);
    defineFields(CDS_PDITEM, kSubclassRecord);
    CDS_PTMaster.setProvider(&DSP_PTMaster);
    CDS_PTSUB.setProvider(&DSP_PTSUB);
    DSP_PTSUB.setTableName(QStringLiteral("PT_SUB"));
    CDS_Employee.setProvider(&DSP_Employee);
    CDS_PDITEM.setProvider(&DSP_PDITEM);
    CDS_Query1.setProvider(&DataSetProvider1);
    CDS_Query.setProvider(&DataSetProvider1);
    lineStart_ = {&CDS_PTSUB.fieldByName(kNumber), &CDS_PTSUB.fieldByName(QStringLiteral("KEYINTIME")),
                  &CDS_PTSUB.fieldByName(QStringLiteral("PUT_IT")), &CDS_PTMaster.fieldByName(kNumber),
                  &CDS_PTMaster.fieldByName(QStringLiteral("PUT_IT"))};

    // A document and its lines are one unit: the lines are those of the current document,
    // posting it stores both in one transaction, and cancelling it undoes both.
    CDS_PTSUB.setMaster(&CDS_PTMaster, kNumber);
    CDS_PTSUB.setDetailCommand(kLinesOfDocument);
    CDS_PTMaster.onNewRecord = [this](data::ClientDataSet&) { startDocument(); };
    CDS_PTMaster.fieldByName(kDate).onValidate = [this](data::Field&) {
        // A posted document keeps the date digits it was numbered with.
        if (CDS_PTMaster.state() == data::DataSetState::Insert)
            renumber();
    };
    CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_ID")).onValidate = [this](data::Field&) { takeEmployeeName(); };
    CDS_PTMaster.beforePost = [this](data::ClientDataSet&) { stampForPost(); };
    CDS_PTMaster.beforeStore = [this](data::ClientDataSet&) { holdDocument(); };
    CDS_PTMaster.onStoreRefused = [this](data::ClientDataSet&, const data::ApplyError& e, int) {
        return numberTakenMeanwhile(e);
    };
    CDS_PTSUB.onNewRecord = [this](data::ClientDataSet&) { startLine(); };
}

void CountDocuments::open(const std::string& connectionName, bool withLines)
{
    SQLConnection1.open(settings::namedConnection(connectionName));
    if (withLines) {
        CDS_PTMaster.open();
        return;
    }
    // Without its command the lines dataset does not follow the documents' open; it follows
    // every move after it.
    CDS_PTSUB.setDetailCommand({});
    struct Follow {
        data::ClientDataSet& lines;
        ~Follow() { lines.setDetailCommand(kLinesOfDocument); }
    } follow{CDS_PTSUB};
    CDS_PTMaster.open();
}

// --- numbering --------------------------------------------------------------------------------

QString CountDocuments::GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                                     const QString& date)
{
    // A number that lines still carry (left by a document deleted without them, in a database
    // made elsewhere) is passed over: the new document would start with those lines.
    return firstFreeBillId(SQLQuery1, table, kLinesTable, numberColumn,
                           newBillId(SQLQuery1, table, numberColumn, dateColumn, date));
}

void CountDocuments::renumber()
{
    QString date = CDS_PTMaster.fieldByName(kDate).asString();
    CDS_PTMaster.fieldByName(kNumber).setAsString(GetNewBillID(kTable, kNumber, kDate, date));
}

void CountDocuments::holdDocument()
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
    const data::Value held = number.value();
    if (!data::inTurns(SQLConnection1, [&](data::Turn& turn) { return holdHeader(turn, held.bytes()); }))
        throw data::ApplyError(kTable.toStdString() + ": " + data::msg::recordChanged().toStdString(), 1, {},
                               {data::FailureKind::Changed});
}

bool CountDocuments::numberTakenMeanwhile(const data::ApplyError& e)
{
    if (CDS_PTMaster.state() != data::DataSetState::Insert || data::kindOf(e) != data::FailureKind::UniqueViolation)
        return false;
    // Another workstation took the number meanwhile, or is posting it right now and has not
    // committed: the store runs again from the next number on.
    data::Field& number = CDS_PTMaster.fieldByName(kNumber);
    number.setAsString(nextBillId(number.asString()));
    return true;
}

// --- the document's steps ---------------------------------------------------------------------

void CountDocuments::loadLines()
{
    CDS_PTSUB.fetchMasterRows();
}

void CountDocuments::startDocument()
{
    CDS_PTMaster.fieldByName(kDate).setAsString(dateText(now().date()));
    CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).setAsBytes(workstation.stockId);
    CDS_PTMaster.fieldByName(QStringLiteral("STORE_ID")).setAsBytes(workstation.storeId);
    CDS_PTMaster.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("0"));
}

void CountDocuments::startLine()
{
    lineStart_.number->setValue(lineStart_.documentNumber->value());
    lineStart_.keyInTime->setAsBytes(keyInTimeNow());
    lineStart_.place->setValue(lineStart_.documentPlace->value());
}

void CountDocuments::takeEmployeeName()
{
    CDS_Query1.close();
    CDS_Query1.setCommandText(QStringLiteral("select EMPLOYEE_NAME from EMPLOYEE where EMPLOYEE_ID = ?"),
                              {CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_ID")).value()});
    CDS_Query1.open();
    if (!CDS_Query1.isEmpty())
        CDS_PTMaster.fieldByName(QStringLiteral("EMPLOYEE_NAME")).setValue(CDS_Query1.cell(0, 0));
}

void CountDocuments::stampForPost()
{
    CDS_PTMaster.fieldByName(QStringLiteral("CHG_DATE")).setAsString(dateText(now().date()));
    CDS_PTMaster.fieldByName(QStringLiteral("CHG_USER")).setAsBytes(workstation.userId);
    if (CDS_PTMaster.state() == data::DataSetState::Insert)
        renumber();
    // Going to the first line ends a line still being edited; the lines took the number as it
    // was given. The dataset layer then stores the document with its lines.
    CDS_PTSUB.first();
}

void CountDocuments::storeDeletion(const data::Value& deletedNumber,
                                  const std::function<void(std::size_t done, std::size_t total)>& progress)
{
    try {
        // The lines go with their header, in one transaction, whatever triggers the database
        // has. The header goes last: until then a failure still finds its deletion pending.
        std::unique_ptr<data::TransactionGuard> transaction = DSP_PTMaster.startTransaction(data::HeldRows::Wait);
        const std::size_t blocks = progress ? deleteLinesInBlocks(deletedNumber, progress) : 0;
        SQLQuery1.setSql(QStringLiteral("delete from %1 where %2 = ?").arg(kLinesTable, kNumber), {deletedNumber});
        const std::size_t lines = blocks + SQLQuery1.execSql();
        if (progress)
            progress(lines, lines);
        CDS_PTMaster.applyUpdates(0);
        transaction->commit();
    } catch (...) {
        // The server kept the document: show it again, with its lines, rather than pretend
        // it is gone.
        CDS_PTMaster.cancelUpdates();
        try {
            if (!CDS_PTMaster.locate(kNumber, deletedNumber))
                loadLines();
        } catch (...) {
        }
        try {
            throw;
        } catch (const std::exception& e) {
            if (auto* refused = dynamic_cast<const data::DatabaseFailure*>(&e);
                refused && refused->kind() == data::FailureKind::Refused &&
                refused->failure().exceptionName == kAdjustedException)
                throw std::runtime_error(refused->failure().exceptionText);
            throw;
        }
    }
}

std::size_t CountDocuments::deleteLinesInBlocks(const data::Value& number,
                                         const std::function<void(std::size_t done, std::size_t total)>& progress)
{
    // Every block's last product, read through the line index: each block is then one short
    // range of it, a few milliseconds of work, and the window is told between them. The single
    // delete that follows takes whatever lines remain (those without a product among them).
    constexpr int kBlock = 2048;
    CDS_Query1.close();
    CDS_Query1.setCommandText(QStringLiteral("select %2, LINES from (select %2, count(*) over () as LINES, "
                                             "row_number() over (order by %2) as N from %1 where %3 = ?) "
                                             "where mod(N, %4) = 0")
                                  .arg(kLinesTable, QStringLiteral("PROD_ID"), kNumber)
                                  .arg(kBlock),
                              {number});
    CDS_Query1.open();
    std::vector<data::Value> bounds;
    std::size_t lines = 0;
    for (int row = 0; row < CDS_Query1.recordCount(); ++row) {
        bounds.push_back(CDS_Query1.cell(row, 0));
        lines = static_cast<std::size_t>(CDS_Query1.cell(row, 1).toInt());
    }
    CDS_Query1.close();
    std::size_t done = 0;
    for (const data::Value& last : bounds) {
        SQLQuery1.setSql(QStringLiteral("delete from %1 where %2 = ? and PROD_ID <= ?").arg(kLinesTable, kNumber),
                         {number, last});
        done += SQLQuery1.execSql();
        progress(done, lines);
    }
    return done;
}

// --- lists and registration -------------------------------------------------------------------

std::vector<data::Value> CountDocuments::pickList(const QString& sql)
{
    CDS_Query1.close();
    CDS_Query1.setCommandText(sql);
    CDS_Query1.open();
    std::vector<data::Value> values;
    values.reserve(static_cast<std::size_t>(CDS_Query1.recordCount()));
    for (int row = 0; row < CDS_Query1.recordCount(); ++row)
        values.push_back(CDS_Query1.cell(row, 0));
    return values;
}

std::vector<data::Value> CountDocuments::warehouses()
{
    return pickList(QStringLiteral("SELECT STOCK_ID FROM STOCK_ITEM ORDER BY STOCK_ID "));
}

std::vector<data::Value> CountDocuments::storageLocations()
{
    return pickList(QStringLiteral("SELECT PUT_ID,COUNT(*) FROM PRODUCT GROUP BY PUT_ID ORDER BY PUT_ID "));
}

QString CountDocuments::subclassName(const data::Value& id)
{
    SQLQuery3.close();
    SQLQuery3.setSql(QStringLiteral("select pd_itemname from prod_item where pd_itemid = ?"), {id});
    SQLQuery3.open();
    return SQLQuery3.fieldAsString(QStringLiteral("pd_itemname"));
}

void CountDocuments::registerForm(const QString& formName, const QString& caption)
{
    SQLQuery1.close();
    SQLQuery1.setSql(QStringLiteral("select Form_name from SYS_FORMDATA where Form_name = ?"), {textValue(formName)});
    SQLQuery1.open();
    if (!SQLQuery1.fieldAsString(QStringLiteral("Form_name")).isEmpty())
        return;
    SQLQuery1.setSql(QStringLiteral("insert into SYS_FORMDATA (Form_name, Form_caption, master_table) values (?, ?, ?)"),
                     {textValue(formName), textValue(caption), textValue(kTable)});
    try {
        SQLQuery1.execSql();
    } catch (const std::exception& e) {
        // Another window opened on this database at the same moment registered it first.
        if (data::kindOf(e) != data::FailureKind::UniqueViolation)
            throw;
    }
}

} // namespace varnok::documents
