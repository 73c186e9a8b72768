#pragma once

// Private to varnok_fb: the prepared statement behind Statement.

#include "data/firebird/message_p.h"
#include "data/firebird/transaction.h"

namespace varnok::fb {

struct Statement::Impl {
    std::shared_ptr<detail::Session> session;
    detail::StatementRef stmt;
    std::string sql;
    unsigned type = 0;
    bool hasCursor = false;
    std::unique_ptr<detail::InputMessage> input;
    std::shared_ptr<detail::OutputLayout> output;
    std::vector<std::uint64_t> returned; // the row of an INSERT ... RETURNING, not kept
    detail::Status status;                // kept: a statement may run a hundred thousand times

    ~Impl()
    {
        // After a detach the statement is already gone on the server; only our side is freed.
        if (session && !session->att)
            stmt.drop();
        stmt.reset();
    }

    Firebird::ITransaction* transactionOf(Transaction& t) const
    {
        if (!t.active())
            detail::throwError("The transaction is not active");
        if (t.session() != session)
            detail::throwError("The transaction belongs to another connection");
        session->attachment();
        return t.state()->tra.get();
    }
};

} // namespace varnok::fb

