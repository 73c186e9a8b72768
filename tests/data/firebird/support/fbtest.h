#pragma once

#include "data/firebird/attachment.h"
#include "data/firebird/transaction.h"
#include "data/value.h"

#include <string>
#include <vector>

namespace varnok::test {

/// A new embedded database file with the suite's tables and nothing in them, copied from a
/// template made once per build of the test program (kept in the temporary folder and shared by
/// its processes). The file lies in a folder of this process, removed at exit. `nameHint`
/// becomes part of the file name.
std::string freshDatabase(const std::string& nameHint);
/// The same with the demo data loaded.
std::string freshDemoDatabase(const std::string& nameHint);

/// A new database with the suite's tables on the test server, as "127.0.0.1/PORT:/path".
/// Throws, failing the test, when VARNOK_FB_SERVER is unset: the server tests run against the
/// server that scripts/test starts.
std::string freshServerDatabase(const std::string& nameHint);
/// The test server's account for `database`.
fb::ConnectParams serverParams(const std::string& database);
/// An embedded database as the module opens it (no user: SYSDBA).
fb::ConnectParams embeddedParams(const std::string& path);

/// Every row of a query, read in `tra`, or in a transaction of its own.
std::vector<std::vector<data::Value>> rows(fb::Attachment& att, fb::Transaction& tra, const std::string& sql,
                                           const std::vector<data::Value>& params = {});
std::vector<std::vector<data::Value>> rows(fb::Attachment& att, const std::string& sql,
                                           const std::vector<data::Value>& params = {});

/// "127.0.0.1/PORT" of the test server; throws when VARNOK_FB_SERVER is unset.
std::string testServer();

/// A program run without a shell, with pipes on its standard input and output; its standard
/// error goes to ours unless `withErrors` joins it to the output. The destructor closes its
/// input and waits for it.
class ChildProcess {
public:
    /// `extraEnv` holds "NAME=value" entries added to (or replacing) our environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {}, bool withErrors = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The next line of its output without the newline; empty at the end or after `timeoutMs`.
    std::string readLine(int timeoutMs = 30000);
    /// Everything it writes until it ends.
    std::string readAll(int timeoutMs = 30000);
    void writeLine(const std::string& line);
    void closeInput();
    /// Its exit code (128 + signal when killed).
    int wait();

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
    int status_ = -1;
};

} // namespace varnok::test
