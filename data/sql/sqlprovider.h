#pragma once

#include "data/provider.h"

#include <QString>

namespace varnok::fb {
class ResultSet;
}

namespace varnok::data {

class Connection;

/// A provider over an SQL statement on a connection: packs all rows of the statement, and
/// writes a client dataset's changes to the table the statement reads from.
///
/// Changed and deleted rows are found by every column as read (IS NULL for a null column, the
/// original bytes for text); a statement that the server rejects or that affects no row or
/// several rows is a refusal. The changes go in one transaction: the connection's explicit one
/// when it runs (its owner commits), else one of the provider's own. Each statement shape is
/// prepared once per apply.
class SqlProvider : public Provider {
public:
    SqlProvider(Connection& connection, QString designSql, bool allowCommandText, QString componentName = {});

    /// The table changes are written to; by default the table named after FROM.
    void setTableName(QString table) { table_ = std::move(table); }
    QString tableFor(const QString& commandText) const;

    bool allowsCommandText() const override { return allowCommandText_; }
    FetchResult fetch(const QString& commandText, const std::vector<Value>& params) override;
    void fetchEach(const QString& commandText, const std::vector<Value>& params,
                   const std::function<void(std::vector<ColumnInfo>&)>& columns,
                   const std::function<void(std::vector<Value>&)>& row) override;
    void fetchPacked(const QString& commandText, const std::vector<Value>& params,
                     const std::function<void(std::vector<ColumnInfo>&)>& columns,
                     const std::function<void(const PackedRow::Builder&)>& row) override;
    ApplyResult applyUpdates(const QString& commandText, const std::vector<FieldDef>& fields,
                             const std::vector<Change>& changes, int maxErrors,
                             const ApplyProgress& progress = {}) override;
    std::unique_ptr<TransactionGuard> startTransaction(HeldRows heldRows) override;

private:
    // Prepares the statement, tells its columns and lets `read` take its rows, in a transaction.
    void run(const QString& commandText, const std::vector<Value>& params,
             const std::function<void(std::vector<ColumnInfo>&)>& columns,
             const std::function<void(fb::ResultSet&)>& read);

    Connection& connection_;
    QString designSql_;
    bool allowCommandText_;
    QString name_;
    QString table_;
};

} // namespace varnok::data
