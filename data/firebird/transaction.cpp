/*
 * Starts a transaction from a parameter block built out of the options, and ends it by commit,
 * rollback or destruction. The handle lives in a state shared with the session, so when the
 * session ends the transaction first, active() turns false here too.
 */
#include "data/firebird/transaction.h"

#include "data/firebird/attachment.h"
#include "data/firebird/session_p.h"

namespace varnok::fb {

using namespace Firebird;

Transaction::Transaction(Attachment& attachment, TransactionOptions options)
    : session_(attachment.session())
    , state_(std::make_shared<detail::TransactionState>())
{
    if (!session_)
        detail::throwError("The connection is closed");
    IAttachment* att = session_->attachment();
    detail::Status st;
    detail::Disposable<IXpbBuilder> tpb(detail::client().util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&st, options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.readCommitted) {
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
    } else {
        tpb->insertTag(&st, isc_tpb_concurrency);
    }
    tpb->insertTag(&st, options.wait ? isc_tpb_wait : isc_tpb_nowait);
    // A timeout is only passed along with waiting; a negative one is left out, while 0 is still
    // sent.
    if (options.wait && options.lockTimeoutSeconds >= 0)
        tpb->insertInt(&st, isc_tpb_lock_timeout, options.lockTimeoutSeconds);
    state_->tra = detail::TransactionRef(att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st)));
    // Tracked only once started, so a failed start leaves the session nothing to roll back.
    session_->track(state_);
}

Transaction::Transaction(Transaction&&) noexcept = default;

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    // Moving onto itself must not reach the reset below, which would end the very transaction
    // being kept. Otherwise the one held so far ends as in the destructor.
    if (this != &other) {
        if (state_)
            state_->tra.reset();
        session_ = std::move(other.session_);
        state_ = std::move(other.state_);
    }
    return *this;
}

Transaction::~Transaction()
{
    if (state_)
        state_->tra.reset();
}

bool Transaction::active() const { return state_ && state_->tra; }

void Transaction::checkActive() const
{
    // A moved-from object has no session, so session_ is tested before its attachment is looked
    // at.
    if (!active())
        detail::throwError(session_ && !session_->att ? "The connection to " + session_->database + " is closed"
                                                      : std::string("The transaction is not active"));
}

void Transaction::commit()
{
    checkActive();
    detail::Status st;
    state_->tra.finish([&](ITransaction* t) { t->commit(&st); });
}

void Transaction::rollback()
{
    checkActive();
    // A refused rollback (the connection is gone) still ends the transaction here.
    detail::QuietStatus st;
    state_->tra.end(st);
    // Thrown only after the state has let go of the transaction: a caller that catches this finds
    // active() false and cannot roll back again.
    if (st.failed())
        detail::throwStatus(&st);
}

} // namespace varnok::fb
