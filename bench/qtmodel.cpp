/*
 * Runs Qt's QSqlTableModel over the QIBASE driver on the lines of one bill in PT_SUB. The
 * constructor opens a connection under a name of its own, which Impl looks up again whenever it
 * needs it. fetchLines builds a model, counts it and drops it. prepareApply builds one, fills its
 * cache with edits and new rows and leaves it in Impl; submit sends that cache in one transaction
 * and discards the model. So a prepareApply must come before each submit, and filling the cache
 * stays apart from sending it.
 */
#include "bench/qtmodel.h"

#include "bench/databases.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QVariant>

#include <stdexcept>

namespace varnok::bench::qt {

namespace {

// Keeps the names apart: Qt holds its connections in one table for the process, and adding a
// second under a name in use would replace the first.
int connections = 0;

std::runtime_error qtError(const char* what, const QSqlError& e)
{
    return std::runtime_error(std::string(what) + ": " + e.text().toStdString());
}

QVariant toVariant(const data::Value& v)
{
    switch (v.kind()) {
    case data::Value::Kind::Null: return {};
    case data::Value::Kind::Text: return QString::fromUtf8(v.bytes().data(), static_cast<qsizetype>(v.bytes().size()));
    case data::Value::Kind::Integer: return QVariant::fromValue<qlonglong>(v.toInt());
    case data::Value::Kind::Float: return v.toDouble();
    }
    return {};
}

} // namespace

struct Database::Impl {
    QString name;
    std::unique_ptr<QSqlTableModel> model;
    std::uint64_t pending = 0;

    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }

    std::unique_ptr<QSqlTableModel> linesModel(const std::string& bill)
    {
        auto m = std::make_unique<QSqlTableModel>(nullptr, db());
        m->setTable(QStringLiteral("PT_SUB"));
        m->setEditStrategy(QSqlTableModel::OnManualSubmit);
        m->setFilter(QStringLiteral("MASTERBILLID = '%1'").arg(QString::fromStdString(bill)));
        if (!m->select())
            throw qtError("QSqlTableModel::select", m->lastError());
        // The driver can't tell the size of a result, so select() loads a first batch only and
        // rowCount() counts what is loaded. Without this loop a long bill would come out short.
        while (m->canFetchMore())
            m->fetchMore();
        return m;
    }
};

Database::Database(const std::string& path)
    : d_(std::make_unique<Impl>())
{
    d_->name = QStringLiteral("bench-qibase-%1").arg(++connections);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), d_->name);
    if (!db.isValid())
        throw std::runtime_error("Qt's Firebird driver QIBASE is missing (Debian: libqt6sql6-ibase)");
    db.setDatabaseName(QString::fromStdString(path));
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=NONE"));
    if (!db.open())
        throw qtError("QIBASE open", db.lastError());
}

Database::~Database()
{
    // The model's query uses the connection, so it goes first. The block then ends the local
    // handle, since removeDatabase expects nobody to hold the connection any more.
    d_->model.reset();
    {
        QSqlDatabase db = d_->db();
        db.close();
    }
    QSqlDatabase::removeDatabase(d_->name);
}

std::uint64_t Database::fetchLines(const std::string& bill)
{
    return static_cast<std::uint64_t>(d_->linesModel(bill)->rowCount());
}

void Database::prepareApply(const std::string& bill, double counted, const std::vector<std::vector<data::Value>>& inserted)
{
    d_->model = d_->linesModel(bill);
    QSqlTableModel& m = *d_->model;
    const int rows = m.rowCount();
    const int qty = m.fieldIndex(QStringLiteral("PT_QTY"));
    // Changes first: every call of the model looks through its whole cache (rowCount() counts
    // the inserted rows one by one), so each costs as many steps as there are cached rows.
    for (int r = 0; r < rows; ++r)
        if (!m.setData(m.index(r, qty), counted))
            throw qtError("QSqlTableModel::setData", m.lastError());
    // The new rows in one insertRows, filled as the model primes them: row by row through
    // insertRecord would cost the square of their number.
    std::vector<int> fieldOf;
    for (const std::string& c : lineColumns())
        fieldOf.push_back(m.record().indexOf(QString::fromStdString(c)));
    // insertRows emits primeInsert for each new row with its row number in the model, so with 500
    // lines read, row 502 takes inserted[2]. The lambda refers to locals and is disconnected
    // before they end.
    const QMetaObject::Connection primed =
        QObject::connect(&m, &QSqlTableModel::primeInsert, [&](int row, QSqlRecord& rec) {
            const auto& line = inserted.at(static_cast<std::size_t>(row - rows));
            for (std::size_t i = 0; i < line.size(); ++i) {
                rec.setValue(fieldOf[i], toVariant(line[i]));
                // The model leaves fields not marked as generated out of its INSERT.
                rec.setGenerated(fieldOf[i], true);
            }
        });
    // insertRows returns false for a count of zero, which would look like a failure here.
    const bool ok = inserted.empty() || m.insertRows(rows, static_cast<int>(inserted.size()));
    QObject::disconnect(primed);
    if (!ok)
        throw qtError("QSqlTableModel::insertRows", m.lastError());
    d_->pending = static_cast<std::uint64_t>(rows) + inserted.size();
}

std::uint64_t Database::submit()
{
    QSqlDatabase db = d_->db();
    if (!db.transaction())
        throw qtError("QSqlDatabase::transaction", db.lastError());
    // After a successful submit the model selects its rows anew, so this call includes that
    // reread.
    if (!d_->model->submitAll()) {
        const QSqlError e = d_->model->lastError();
        db.rollback();
        throw qtError("QSqlTableModel::submitAll", e);
    }
    if (!db.commit())
        throw qtError("QSqlDatabase::commit", db.lastError());
    d_->model.reset();
    return d_->pending;
}

} // namespace varnok::bench::qt
