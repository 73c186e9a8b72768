/*
 * Runs a Firebird server in a folder of its own, so that a test can kill it in the middle of a
 * write and start it again without touching another server. The constructor starts it through
 * scripts/fbserver and takes the address and account from the script's output; databases and
 * connections are built from these. The file firebird.pid ties the rest together: kill() reads the
 * process id from it and restart() writes the new one into it. ServerKiller watches another
 * connection's write counters from its own thread and calls kill() once enough is written; its
 * results are final after join().
 */
#include "tests/drills/privateserver.h"

#include "data/firebird/fb.h"
#include "schema/schema.h"
#include "tests/data/firebird/support/fbtest.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

const std::string kScript = std::string(VARNOK_SOURCE_ROOT) + "/scripts/fbserver";

// A value as the script's printf %q writes it: plain words, or quoted.
std::string unquote(std::string v)
{
    // Text in single quotes is taken as it stands, without looking at backslashes. Otherwise a
    // backslash is dropped and the character after it kept: pa\$s becomes pa$s. A backslash at the
    // very end stays.
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
        return v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size())
            ++i;
        out += v[i];
    }
    return out;
}

// A zombie holds no socket any more: it counts as gone.
bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(stat, all))
        return false;
    // The state letter comes two characters after the name's closing parenthesis, as in "812
    // (firebird) S 1". The last parenthesis is searched for because a process name may itself
    // contain blanks and parentheses.
    const auto close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] != 'Z' && all[close + 2] != 'X';
}

// Asks first and looks at the clock afterwards, so the condition is tried at least once, however
// short the limit. The steady clock keeps the limit right when the system time is changed.
template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

} // namespace

PrivateServer::PrivateServer()
{
    ChildProcess start(kScript, {"start", dir_.path().string()});
    // All output is read before wait() is called; a script that filled the pipe with nobody
    // reading would never end.
    std::istringstream lines(start.readAll(60000));
    const int rc = start.wait();
    std::string line;
    while (std::getline(lines, line)) {
        const std::string prefix = "export ";
        // The first equals sign ends the name, so a value may contain others. Lines that are no
        // export are skipped, so the script may print other things as well.
        const auto eq = line.find('=');
        if (!line.starts_with(prefix) || eq == std::string::npos)
            continue;
        const std::string name = line.substr(prefix.size(), eq - prefix.size());
        const std::string value = unquote(line.substr(eq + 1));
        if (name == "VARNOK_FB_SERVER")
            address_ = value;
        else if (name == "VARNOK_FB_SERVER_DIR")
            databases_ = value;
        else if (name == "VARNOK_FB_SERVER_USER")
            user_ = value;
        else if (name == "VARNOK_FB_SERVER_PASSWORD")
            password_ = value;
    }
    if (rc != 0 || address_.empty() || password_.empty())
        throw std::runtime_error("scripts/fbserver did not start a server (exit " + std::to_string(rc) + ")");
    // The address has the form host/port: "host/3055" gives 3055. accepting() needs the number
    // alone.
    port_ = std::stoi(address_.substr(address_.find('/') + 1));
    // Its standard input is a pipe only this process writes to: the pipe ends with the process,
    // also when it crashes or is killed, and the server is stopped and its folder removed then.
    watchdog_ = std::make_unique<ChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "read _; \"$0\" stop \"$1\" >/dev/null 2>&1; rm -rf \"$1\"", kScript,
                                            dir_.path().string()});
}

PrivateServer::~PrivateServer()
{
    // A destructor must not throw, so a stop that fails is passed over. The watchdog is let go
    // only after it, and so stays in place while the stop can still fail.
    try {
        ChildProcess stop(kScript, {"stop", dir_.path().string()});
        stop.readAll(30000);
    } catch (...) {
    }
    watchdog_.reset();
}

std::string PrivateServer::createDatabase(const std::string& nameHint)
{
    // One counter for the whole process, and atomic: two calls with the same hint, even from two
    // threads, get different files, such as lists-1.fdb and lists-2.fdb.
    static std::atomic<int> counter{0};
    const std::string database =
        address_ + ":" + databases_ + "/" + nameHint + "-" + std::to_string(++counter) + ".fdb";
    fb::Attachment att = fb::Attachment::create(params(database), 8192, false);
    schema::createSchema(att);
    att.detach();
    return database;
}

fb::ConnectParams PrivateServer::params(const std::string& database) const
{
    fb::ConnectParams p;
    p.database = database;
    p.user = user_;
    p.password = password_;
    p.connectTimeoutSeconds = 5;
    return p;
}

pid_t PrivateServer::pid() const
{
    std::ifstream in(dir_.path() / "firebird.pid");
    // Stays 0 when the file is missing or holds no number, which kill() takes as not running.
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

// Shows only that something listens on the port of this machine; no login is tried and the
// connection is closed at once.
bool PrivateServer::accepting() const
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

void PrivateServer::kill()
{
    const pid_t p = pid();
    // Zero and negative ids must not reach ::kill: they stand for whole groups of processes, zero
    // for the test's own.
    if (p <= 0 || !alive(p))
        throw std::runtime_error("the private server is not running");
    ::kill(p, SIGKILL);
    // The signal returns before the process is gone. Waiting here means that its sockets are
    // closed when the caller goes on, so restart() can use the port again.
    if (!waitFor([p] { return !alive(p); }, 10s))
        throw std::runtime_error("the private server outlived SIGKILL");
}

void PrivateServer::restart()
{
    const std::string root = (dir_.path() / "root").string();
    const std::string lock = (dir_.path() / "lock").string();
    const std::string log = (dir_.path() / "server.log").string();
    // As scripts/fbserver starts it: a session of its own, no inherited output, no account in
    // its environment. The shell ends at once and hands the server to init.
    ChildProcess sh("/bin/sh",
                    {"-c",
                     "env -u ISC_USER -u ISC_PASSWORD FIREBIRD=\"$1\" FIREBIRD_LOCK=\"$2\" "
                     "setsid /usr/sbin/firebird </dev/null >>\"$3\" 2>&1 & echo $!",
                     "sh", root, lock, log});
    // env and setsid each replace themselves with the next program, so the id the shell echoes for
    // its background job is the server's own.
    const std::string pidText = sh.readLine(10000);
    sh.wait();
    // atol gives 0 for empty or unreadable text, which the next check refuses.
    const pid_t p = static_cast<pid_t>(std::atol(pidText.c_str()));
    if (p <= 0)
        throw std::runtime_error("the private server did not start again");
    std::ofstream(dir_.path() / "firebird.pid", std::ios::trunc) << p << "\n";
    // The wait also ends when the process dies, so a failed start does not use up the 15 seconds.
    // The second alive() then tells the two outcomes apart.
    if (!waitFor([this, p] { return accepting() || !alive(p); }, 15s) || !alive(p))
        throw std::runtime_error("the private server did not come back (see " + log + ")");
}

std::int64_t writesOf(fb::Attachment& watch, std::int64_t attachment, Writes kind)
{
    fb::Transaction tra(watch); // every transaction sees a new snapshot
    fb::Statement st(watch, tra,
                     std::string("select ") +
                         (kind == Writes::Inserts ? "r.MON$RECORD_INSERTS" : "r.MON$RECORD_UPDATES + r.MON$RECORD_INSERTS") +
                         " from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                         "where a.MON$ATTACHMENT_ID = ?");
    fb::ResultSet rs = st.open(tra, {data::Value::fromInt(attachment)});
    std::vector<data::Value> row;
    // A connection that is not listed gives -1, below any kill point of zero or more, so the
    // watcher simply keeps looking.
    const std::int64_t n = rs.fetch(row) ? row[0].toInt() : -1;
    rs.close();
    tra.commit();
    return n;
}

// The thread starts at once and holds the server by reference, so the server has to outlive it.
// The database name is copied, because the caller's string may be gone before the thread reads it.
ServerKiller::ServerKiller(PrivateServer& server, const std::string& database, std::int64_t attachment, Writes kind,
                           std::int64_t writes)
    : thread_([this, &server, database, attachment, kind, writes] { run(server, database, attachment, kind, writes); })
{
}

void ServerKiller::join()
{
    // Makes a second call harmless: a thread that was already joined is no longer joinable.
    if (thread_.joinable())
        thread_.join();
}

void ServerKiller::run(PrivateServer& server, const std::string& database, std::int64_t attachment, Writes kind,
                       std::int64_t writes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    try {
        fb::Attachment watch = fb::Attachment::connect(server.params(database));
        while (std::chrono::steady_clock::now() < deadline) {
            const std::int64_t n = writesOf(watch, attachment, kind);
            // At least, not exactly: the counter can jump between two looks. With a kill point of
            // 50 it may show 47 and then 53; the server is killed at 53, and seen_ keeps that
            // number.
            if (n >= writes) {
                seen_ = n;
                server.kill();
                killed_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        error_ = "the watched connection never reached the kill point";
    } catch (const std::exception& e) {
        // An exception that left the thread's function would end the whole test program, so its
        // text is kept for the test to report.
        error_ = e.what();
    }
}

} // namespace varnok::test
