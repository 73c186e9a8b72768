#pragma once

#include "data/firebird/fb.h"
#include "data/sql/connection.h"

#include <ibase.h>

#include <cstddef>

namespace varnok::documents::results {

/// How often long work on the results tables tells its progress: every this many rows.
inline constexpr std::size_t kTellEvery = 256;

/// Runs `work` in a transaction of its own on the connection's attachment, committed when it
/// returns. A turn lost to another workstation (it changed or locked the same rows and
/// committed first) rolls back and runs `work` again from the start, so `work` must read what
/// it needs inside the transaction.
template <typename Work>
void inTurns(data::Connection& connection, Work&& work)
{
    constexpr int kTurns = 50;
    for (int turn = 1;; ++turn) {
        try {
            fb::Transaction t(connection.attachment(), connection.transactionOptions());
            work(connection.attachment(), t);
            t.commit();
            return;
        } catch (const fb::DatabaseError& e) {
            const bool lost = e.hasCode(isc_update_conflict) || e.hasCode(isc_deadlock) || e.hasCode(isc_lock_conflict);
            if (!lost || turn == kTurns) {
                connection.noteError(e);
                throw;
            }
        }
    }
}

/// Locks the header of `document` for the running transaction: counts and adjustments of one
/// document take turns on it. Throws CountsRefused when there is no such document, and when
/// `refuseAdjusted` and its stock has been adjusted.
void lockDocument(fb::Attachment& att, fb::Transaction& t, const std::string& document, bool refuseAdjusted);

} // namespace varnok::documents::results
