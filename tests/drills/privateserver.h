#pragma once

#include "data/firebird/attachment.h"
#include "tests/support/tempdir.h"

#include <memory>
#include <string>
#include <sys/types.h>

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

} // namespace varnok::test
