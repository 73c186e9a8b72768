#pragma once

#include <memory>

namespace varnok::fb {

class Attachment;

namespace detail {
struct Session;
struct TransactionState;
}

struct TransactionOptions {
    /// Read committed (record versions: a reader never waits for a writer), else a snapshot.
    bool readCommitted = true;
    /// Wait for a row locked by another transaction instead of failing at once.
    bool wait = true;
    bool readOnly = false;
    /// With `wait`: give up after this many seconds (-1: wait as long as it takes). The server
    /// counts whole seconds, so the wait may end up to a second sooner; it ends with an update
    /// conflict, like a wait whose holder commits.
    int lockTimeoutSeconds = -1;
};

/// One transaction. Move-only; the destructor rolls back one still active, swallowing errors.
class Transaction {
public:
    /// Starts it. Throws DatabaseError.
    explicit Transaction(Attachment& attachment, TransactionOptions options = {});
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Ends it, keeping the changes. When the server refuses, it stays active and the error
    /// is thrown.
    void commit();
    /// Ends it, dropping the changes.
    void rollback();
    bool active() const;

    /// For the layer's own classes.
    const std::shared_ptr<detail::TransactionState>& state() const { return state_; }
    const std::shared_ptr<detail::Session>& session() const { return session_; }

private:
    void checkActive() const;
    std::shared_ptr<detail::Session> session_;
    std::shared_ptr<detail::TransactionState> state_;
};

} // namespace varnok::fb
