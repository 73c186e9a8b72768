#pragma once

#include "data/provider.h"
#include "data/value.h"

#include <QString>

#include <vector>

namespace varnok::data {

class Connection;

/// One statement run directly on a connection, parameters always bound and never spliced
/// into its text. A select's rows are read at open, in a transaction committed at once; other
/// statements commit as they complete.
class SqlQuery {
public:
    SqlQuery(Connection& connection, QString componentName);

    const QString& name() const { return name_; }
    void setSql(QString sql, std::vector<Value> params = {});
    const QString& sql() const { return sql_; }

    void open();
    void close();
    bool active() const { return active_; }
    bool isEmpty() const { return rows_.empty(); }
    int recordCount() const { return static_cast<int>(rows_.size()); }
    /// A column of the first row by its name; null when there is no row. Throws "Field '%s'
    /// not found" for a name the statement does not return.
    Value fieldValue(const QString& column) const;
    QString fieldAsString(const QString& column) const;

    /// Runs a statement that returns no rows; returns the rows it changed.
    std::uint64_t execSql();

private:
    Connection& connection_;
    QString name_;
    QString sql_;
    std::vector<Value> params_;
    bool active_ = false;
    std::vector<ColumnInfo> columns_;
    std::vector<std::vector<Value>> rows_;
};

} // namespace varnok::data
