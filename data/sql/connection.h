#pragma once

#include "data/firebird/attachment.h"
#include "data/firebird/transaction.h"
#include "data/sql/namedconnection.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace varnok::data {

/// A window's database connection, opened with the entry its source gives (the connections
/// file's, read by settings::namedConnection); the entry is read anew each time the connection
/// is made, and nothing of it is built in or kept.
class Connection {
public:
    explicit Connection(QString componentName = QStringLiteral("SQLConnection1"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    /// Throws when the entry cannot be read or the database refuses the connection. The source
    /// is kept, to make the connection anew after the server dropped it.
    void open(NamedConnectionSource source);
    /// Where it was opened from: a second connection to the same database opens with it.
    const NamedConnectionSource& source() const { return source_; }
    void close();
    bool connected() const;

    /// The attachment; a connection the server dropped is opened anew first, with the entry
    /// read again, so the next command after an outage works once the server is back.
    fb::Attachment& attachment();
    /// Called with every database error met on this connection: a lost connection is
    /// remembered so that the next use opens it anew.
    void noteError(const std::exception& e);
    bool lost() const { return lost_; }
    const fb::TransactionOptions& transactionOptions() const { return options_; }

    /// A transaction spanning several statements and applies; while it runs, everything sent
    /// over this connection goes into it. Without `waitOnLocks` a row another transaction
    /// holds is refused at once, however the connection waits otherwise.
    void startTransaction(bool waitOnLocks = true);
    void commit();
    void rollback();
    bool inTransaction() const;
    /// The running explicit transaction, or null.
    fb::Transaction* transaction();

private:
    QString name_;
    NamedConnectionSource source_;
    bool lost_ = false;
    std::optional<fb::Attachment> attachment_;
    std::optional<fb::Transaction> transaction_;
    fb::TransactionOptions options_;
};

/// Runs `work` in the connection's explicit transaction when one runs, else in a transaction of
/// its own that is committed when `work` returns and rolled back when it throws.
template <typename Work>
auto inTransaction(Connection& c, Work&& work)
{
    try {
        if (fb::Transaction* t = c.transaction())
            return work(*t);
        fb::Transaction own(c.attachment(), c.transactionOptions());
        if constexpr (std::is_void_v<decltype(work(own))>) {
            work(own);
            own.commit();
        } else {
            auto result = work(own);
            own.commit();
            return result;
        }
    } catch (const std::exception& e) {
        c.noteError(e);
        throw;
    }
}

} // namespace varnok::data
