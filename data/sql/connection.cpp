/*
 * Holds one attachment and at most one explicit transaction on it, and replaces an attachment the
 * server dropped. A lost connection reported to noteError only sets a flag; attachment() acts on
 * it at the next use by calling open with the kept source, unless a transaction object remains.
 */
#include "data/sql/connection.h"

#include "data/errors.h"
#include "data/firebird/error.h"
#include "data/sql/namedconnection.h"

#include "base/secret.h"

#include <QCoreApplication>

#include <ibase.h>

namespace varnok::data {

Connection::Connection(QString componentName)
    : name_(std::move(componentName))
{
}

Connection::~Connection()
{
    transaction_.reset();
    attachment_.reset();
}

void Connection::open(NamedConnectionSource source)
{
    if (connected())
        return;
    NamedConnection entry = source();
    // Read anew at every open, so nothing of it needs to stay in memory once attached.
    const base::WipeOnExit wipePassword(entry.params.password);
    options_ = entry.transactions;
    try {
        attachment_.emplace(fb::Attachment::connect(entry.params));
    } catch (const fb::DatabaseError& e) {
        if (!entry.passwordNotUsed.empty() && e.hasCode(isc_login))
            throw fb::DatabaseError(std::string(e.what()) + "\n" + entry.passwordNotUsed, e);
        throw;
    }
    // Source and flag change only after a successful attach, so a failed reconnect leaves lost_
    // set and the next attachment() tries again.
    source_ = std::move(source);
    lost_ = false;
}

void Connection::noteError(const std::exception& e)
{
    if (auto* db = dynamic_cast<const fb::DatabaseError*>(&e); db && db->connectionLost())
        lost_ = true;
}

void Connection::close()
{
    transaction_.reset();
    if (attachment_) {
        try {
            attachment_->detach();
        } catch (...) {
            // Closing a connection the server already dropped is not an error.
        }
        attachment_.reset();
    }
}

bool Connection::connected() const
{
    return attachment_ && attachment_->connected();
}

fb::Attachment& Connection::attachment()
{
    // A remaining transaction_ was started on the old attachment, so it must be ended first. The
    // reset makes connected() false; otherwise open could return early.
    if (lost_ && !transaction_) {
        // The server dropped us: what the window holds in memory is kept; only the
        // connection is made again.
        attachment_.reset();
        open(source_);
    }
    if (!attachment_)
        throw DataSetError(name_, QCoreApplication::translate("varnok::data::Connection", "Connection is not open"));
    return *attachment_;
}

void Connection::startTransaction(bool waitOnLocks)
{
    if (inTransaction())
        throw DataSetError(name_, QCoreApplication::translate("varnok::data::Connection", "A transaction is already active"));
    // An ended transaction may still sit here, and would keep attachment() below from
    // reconnecting.
    transaction_.reset();
    fb::TransactionOptions options = options_;
    // The argument can only turn waiting off: with options_.wait false, waitOnLocks true still
    // gives false.
    options.wait = options.wait && waitOnLocks;
    try {
        transaction_.emplace(attachment(), options);
    } catch (const std::exception& e) {
        noteError(e);
        throw;
    }
}

void Connection::commit()
{
    if (!transaction_)
        return;
    try {
        transaction_->commit();
    } catch (const std::exception& e) {
        // transaction_ stays set after a failed commit, so the caller can still roll it back.
        noteError(e);
        throw;
    }
    transaction_.reset();
}

void Connection::rollback()
{
    if (!transaction_)
        return;
    try {
        transaction_->rollback();
    } catch (...) {
        // Dropped even on failure, so attachment() is free to reconnect.
        transaction_.reset();
        throw;
    }
    transaction_.reset();
}

bool Connection::inTransaction() const
{
    return transaction_ && transaction_->active();
}

fb::Transaction* Connection::transaction()
{
    return inTransaction() ? &*transaction_ : nullptr;
}

} // namespace varnok::data
