#pragma once

#include <chrono>
#include <functional>

namespace varnok::fb {

class Attachment;

/// A turn at adding many rows to an embedded database file.
///
/// The embedded engines of several processes share one file page by page, through their lock
/// folder: two of them adding rows to one table at the same moment hand its newest pages to and
/// fro for nearly every row, and each takes several times as long as alone. With the turn, one
/// adds its rows while the other waits for it: the first is done as soon as alone, the second
/// as soon as both rows could be written one after the other. A database that a server serves
/// needs no turn (its one engine gives each attachment pages of its own). The turn is a file in
/// the lock folder of the database (lockfolder.h), so the processes of every account of the
/// file's group take turns on it; a process that cannot open it goes on without a turn.
class WriteTurn {
public:
    /// How long a process waits for the turn before it goes on without it: the holder may
    /// itself be waiting for a row that this process holds.
    static constexpr std::chrono::milliseconds kPatience{5000};

    /// Takes the turn on `attachment`'s file when it is an embedded one, calling `waiting` about
    /// every 50 ms while another process holds it, for at most `patience`.
    explicit WriteTurn(const Attachment& attachment, const std::function<void()>& waiting = {},
                       std::chrono::milliseconds patience = kPatience);
    ~WriteTurn();
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

    /// Whether this process holds the turn (false: no turn was needed, or the wait gave up).
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace varnok::fb
