/*
 * Reads a statement's whole result into memory within one transaction, so that lookups work on the
 * copy without going back to the server. Setting a new text or executing the statement drops the
 * earlier result first.
 */
#include "data/sql/sqlquery.h"

#include "data/errors.h"
#include "data/firebird/statement.h"
#include "data/sql/columns_p.h"
#include "data/sql/connection.h"
#include "data/field.h"

namespace varnok::data {

SqlQuery::SqlQuery(Connection& connection, QString componentName)
    : connection_(connection)
    , name_(std::move(componentName))
{
}

void SqlQuery::setSql(QString sql, std::vector<Value> params)
{
    close();
    sql_ = std::move(sql);
    params_ = std::move(params);
}

void SqlQuery::open()
{
    // A second open() keeps the rows already read; to read them anew, close() comes first.
    if (active_)
        return;
    std::string text = sql_.toStdString();
    inTransaction(connection_, [&](fb::Transaction& t) {
        fb::Statement st(connection_.attachment(), t, text);
        columns_.clear();
        for (const fb::Column& c : st.columns())
            columns_.push_back(detail::toColumnInfo(c));
        rows_.clear();
        fb::ResultSet rs = st.open(t, params_);
        std::vector<Value> row;
        while (rs.fetch(row))
            rows_.push_back(std::move(row));
    });
    // Set only after the transaction has gone through: if anything throws, the query stays closed
    // and the next open() starts over.
    active_ = true;
}

void SqlQuery::close()
{
    active_ = false;
    rows_.clear();
    columns_.clear();
}

Value SqlQuery::fieldValue(const QString& column) const
{
    if (!active_)
        throw DataSetError(name_, msg::closed());
    // The columns are searched even without rows, so a wrong name throws for an empty result too.
    // Of two columns with the same name the first wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return rows_.empty() ? Value() : rows_.front()[i];
    throw DataSetError(name_, msg::fieldNotFound(column));
}

QString SqlQuery::fieldAsString(const QString& column) const
{
    return Field::textOf(fieldValue(column));
}

std::uint64_t SqlQuery::execSql()
{
    close();
    std::string text = sql_.toStdString();
    return inTransaction(connection_, [&](fb::Transaction& t) {
        fb::Statement st(connection_.attachment(), t, text);
        return st.execute(t, params_);
    });
}

} // namespace varnok::data
