#pragma once

#include "data/firebird/attachment.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>

namespace varnok::test {

class ChildProcess;

/// A Firebird server of one test alone, started with scripts/fbserver in a folder of its own,
/// so that killing it disturbs no other test. It can be killed and started again on the same
/// root, port and account; its databases survive that. Stopped when the object goes.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    /// "127.0.0.1/PORT".
    const std::string& address() const { return address_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }

    /// A new database with the suite's tables, as "127.0.0.1/PORT:/path".
    std::string createDatabase(const std::string& nameHint);
    fb::ConnectParams params(const std::string& database) const;

    /// The server's process, from the pid file of its folder; 0 when there is none.
    pid_t pid() const;
    bool accepting() const;
    /// SIGKILL, as a crash would end it; returns once the process is gone.
    void kill();
    /// Starts the server again on the same root (port, account, databases); returns once it
    /// accepts connections.
    void restart();

private:
    TempDir dir_{"varnok-drill-fb"};
    std::string address_;
    int port_ = 0;
    std::string user_;
    std::string password_;
    std::string databases_;
    // Stops the server when this process ends, however it ends.
    std::unique_ptr<ChildProcess> watchdog_;
};

/// What of an attachment's work a ServerKiller counts.
enum class Writes { Inserts, InsertsAndUpdates };

/// Rows `attachment` has written so far, committed or not, read through the monitoring tables
/// on `watch`, an attachment of its own.
std::int64_t writesOf(fb::Attachment& watch, std::int64_t attachment, Writes kind);

/// Kills `server` once `attachment` has written `writes` rows (writesOf), watched on a connection
/// of its own from the moment it is made; gives up after 60 s and says so in error().
class ServerKiller {
public:
    ServerKiller(PrivateServer& server, const std::string& database, std::int64_t attachment, Writes kind,
                 std::int64_t writes);
    ~ServerKiller() { join(); }
    ServerKiller(const ServerKiller&) = delete;
    ServerKiller& operator=(const ServerKiller&) = delete;

    void join();
    bool killed() const { return killed_; }
    /// The writes seen when it killed.
    std::int64_t seen() const { return seen_; }
    const std::string& error() const { return error_; }

private:
    void run(PrivateServer& server, const std::string& database, std::int64_t attachment, Writes kind,
             std::int64_t writes);

    std::atomic<bool> killed_{false};
    std::atomic<std::int64_t> seen_{0};
    std::string error_;
    std::thread thread_;
};

} // namespace varnok::test
