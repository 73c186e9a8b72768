#pragma once

// Private to varnok_fb: what an attachment shares with its transactions, statements and cursors.

#include "data/firebird/owners_p.h"

#include <memory>
#include <string>
#include <vector>

namespace varnok::fb::detail {

/// One started transaction. The pointer is cleared when the transaction ends, whoever ends it.
struct TransactionState {
    TransactionRef tra;
};

/// One attachment. Transactions, statements and cursors keep it alive; the Attachment object
/// detaches it, after which `att` is null and their calls fail with a clear error.
struct Session {
    AttachmentRef att;
    std::string database;
    unsigned dialect = 3;
    bool embedded = true;
    std::vector<std::weak_ptr<TransactionState>> transactions;

    ~Session() { detach(true); }

    /// Throws when detached.
    Firebird::IAttachment* attachment() const;
    /// Rolls back the transactions still running, then detaches. `quiet` swallows errors (the
    /// client side is freed in any case).
    void detach(bool quiet);
    void track(const std::shared_ptr<TransactionState>& t);
    /// Rolls back, quietly, the transactions still running.
    void rollbackAll() noexcept;
};

} // namespace varnok::fb::detail
