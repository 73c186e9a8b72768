/*
 * Supplies tests with databases, query results and child processes. The first request for an
 * embedded database settles on a template, either one shared between processes or one built here,
 * and every request then copies it into a folder that is removed when the process exits. Server
 * databases are built from the schema each time instead. The helpers that read rows run a query to
 * its end, and the child process class exchanges lines with a program through two pipes.
 */
#include "tests/data/firebird/support/fbtest.h"

#include "data/firebird/fb.h"
#include "schema/schema.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace varnok::test {
namespace {

namespace fs = std::filesystem;

// The folder of shared templates starts with these characters too. The sweep below passes over it
// because "templates" follows where a process id would have to be.
constexpr const char* kFolderPrefix = "varnok-fbtest-";

// Folders left by test processes that ended without running their exit handlers (killed,
// crashed, _exit): each name carries its process id.
void removeFoldersOfEndedProcesses()
{
    // With an error code, a temporary folder that cannot be opened gives an empty loop instead of
    // an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kFolderPrefix))
            continue;
        const char* digits = name.c_str() + std::strlen(kFolderPrefix);
        char* end = nullptr;
        const long pid = std::strtol(digits, &end, 10);
        struct stat st {};
        // "varnok-fbtest-1234-abcdef" gives 1234 with the parse ending at the dash. Zero and
        // negative numbers must be skipped because kill() takes them for process groups. lstat
        // looks at the entry itself, not at what a link points to, and folders of other users are
        // left alone.
        if (end == digits || *end != '-' || pid <= 0 || lstat(entry.path().c_str(), &st) != 0 ||
            st.st_uid != geteuid())
            continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH says it
        // is gone; another error, such as EPERM, can come from a living process. If the id has
        // been given to a new process, the folder stays for a later sweep.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

// The databases of this process, removed with everything in them at exit.
class ProcessFolder {
public:
    ProcessFolder()
    {
        removeFoldersOfEndedProcesses();
        std::string templ =
            (fs::temp_directory_path() / (kFolderPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
        // mkdtemp writes the final name over the six X's in the string's own buffer, so the path
        // can be taken only afterwards. Its random part also keeps this folder apart from an old
        // one that carries the same process id.
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a folder for test databases");
        path_ = templ;
    }
    ~ProcessFolder()
    {
        // The error code keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& folder()
{
    // Made on first use, so a process that asks for no database creates no folder.
    static ProcessFolder f;
    return f.path();
}

std::string uniqueName(const std::string& hint)
{
    // The counter separates names within a process and the process id separates processes, which
    // matters on the test server, where they share one directory. The hint "a/b" in process 1234
    // gives "a_b-1234-1.fdb".
    static std::atomic<int> counter{0};
    std::string safe;
    for (char c : hint)
        safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return safe + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".fdb";
}

// Test databases skip forced writes: a crash may lose them, and they are thrown away anyway.
std::string makeTemplate(bool demo)
{
    const std::string path = (folder() / (demo ? "template-demo.fdb" : "template.fdb")).string();
    fb::Attachment att = fb::Attachment::create(embeddedParams(path), 8192, false);
    schema::createSchema(att);
    if (demo)
        schema::loadDemoData(att);
    // Detached before the path is handed out, because callers copy the file itself.
    att.detach();
    return path;
}

// Where the templates of this test program are kept between its processes (ctest runs each test
// in a process of its own), or empty. The program's size and time tell one build from the next:
// a rebuilt program, with perhaps another schema or other demo data, makes its own.
fs::path sharedTemplate(bool demo, std::string& stalePrefix)
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    struct stat st {};
    // An empty path means that no template can be shared; the caller then uses one of its own.
    if (ec || stat(exe.c_str(), &st) != 0)
        return {};
    const fs::path dir = fs::temp_directory_path() / ("varnok-fbtest-templates-" + std::to_string(geteuid()));
    // A folder that exists already is the normal case after the first run. What the name really
    // stands for is checked next: it must be a directory, not a link to one, and belong to this
    // user.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat d {};
    if (lstat(dir.c_str(), &d) != 0 || !S_ISDIR(d.st_mode) || d.st_uid != geteuid())
        return {};
    char program[32];
    std::snprintf(program, sizeof program, "%016zx", std::hash<std::string>{}(exe.string()));
    // Stops before size and time, so it matches the templates of every build of the program at
    // this path, but keeps those with demo data apart from the empty ones.
    stalePrefix = std::string(program) + (demo ? "-demo-" : "-empty-");
    return dir / (stalePrefix + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec) + ".fdb");
}

std::string templateFor(bool demo)
{
    std::string stalePrefix;
    const fs::path shared = sharedTemplate(demo, stalePrefix);
    std::error_code ec;
    if (!shared.empty() && fs::exists(shared, ec))
        return shared.string();
    const std::string made = makeTemplate(demo);
    if (shared.empty())
        return made;
    // Published whole by a rename, so a process copying it never sees half a file.
    const fs::path tmp = shared.string() + ".tmp" + std::to_string(getpid());
    // The temporary file lies beside its target because a rename is atomic only within one file
    // system. The process id in its name lets several processes build at once; the last rename
    // wins.
    fs::copy_file(made, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(tmp, shared, ec);
    // Sharing is only a saving of time: if it fails, the template in this process's own folder
    // serves just as well.
    if (ec) {
        fs::remove(tmp, ec);
        return made;
    }
    for (const auto& entry : fs::directory_iterator(shared.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // Removes templates of earlier builds. Temporary files are passed over, since another
        // process may still be writing them.
        if (name.starts_with(stalePrefix) && entry.path() != shared && name.find(".tmp") == std::string::npos)
            fs::remove(entry.path(), ec);
    }
    return shared.string();
}

std::string copyOf(const std::string& templ, const std::string& hint)
{
    const fs::path target = folder() / uniqueName(hint);
    // Without an overwrite option this throws if the target exists, so two tests cannot end up on
    // one file.
    fs::copy_file(templ, target);
    return target.string();
}

std::string env(const char* name)
{
    // An unset variable and an empty one look the same to callers.
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

std::string freshDatabase(const std::string& nameHint)
{
    static std::once_flag once;
    static std::string templ;
    // Later calls only copy. If making the template throws, the flag stays unset and the next call
    // tries again.
    std::call_once(once, [] { templ = templateFor(false); });
    return copyOf(templ, nameHint);
}

std::string freshDemoDatabase(const std::string& nameHint)
{
    static std::once_flag once;
    static std::string templ;
    std::call_once(once, [] { templ = templateFor(true); });
    return copyOf(templ, nameHint);
}

fb::ConnectParams embeddedParams(const std::string& path)
{
    fb::ConnectParams p;
    p.database = path;
    return p;
}

std::vector<std::vector<data::Value>> rows(fb::Attachment& att, fb::Transaction& tra, const std::string& sql,
                                           const std::vector<data::Value>& params)
{
    fb::Statement s(att, tra, sql);
    fb::ResultSet rs = s.open(tra, params);
    std::vector<std::vector<data::Value>> out;
    std::vector<data::Value> row;
    // Each row is copied into the result because the next fetch fills the same vector again.
    while (rs.fetch(row))
        out.push_back(row);
    return out;
}

std::vector<std::vector<data::Value>> rows(fb::Attachment& att, const std::string& sql,
                                           const std::vector<data::Value>& params)
{
    // Never committed, so it is rolled back on return. That suits reading; a change made by the
    // query would be lost.
    fb::Transaction tra(att);
    return rows(att, tra, sql, params);
}

std::string testServer()
{
    const std::string server = env("VARNOK_FB_SERVER");
    if (server.empty())
        throw std::runtime_error("VARNOK_FB_SERVER is not set: start the test server with scripts/test "
                                 "(or eval \"$(scripts/fbserver start DIR)\")");
    return server;
}

fb::ConnectParams serverParams(const std::string& database)
{
    // Called only for its exception when no server is set.
    testServer();
    fb::ConnectParams p;
    p.database = database;
    p.user = env("VARNOK_FB_SERVER_USER");
    p.password = env("VARNOK_FB_SERVER_PASSWORD");
    return p;
}

std::string freshServerDatabase(const std::string& nameHint)
{
    const std::string server = testServer();
    const std::string dir = env("VARNOK_FB_SERVER_DIR");
    if (dir.empty())
        throw std::runtime_error("VARNOK_FB_SERVER_DIR is not set: start the test server with scripts/test");
    const std::string database = server + ":" + (fs::path(dir) / uniqueName(nameHint)).string();
    fb::Attachment att = fb::Attachment::create(serverParams(database), 8192, false);
    schema::createSchema(att);
    att.detach();
    return database;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv, bool withErrors)
{
    // A child that ends early must fail the test, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec keeps our pipe ends out of the child; the copies made by dup2 below do not
    // carry the flag. If the child held the writing end of its own input, closing ours would not
    // bring it to an end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes: " + std::string(std::strerror(errno)));
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extraEnv)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        // An inherited entry is dropped when extraEnv has the same name, so the child does not see
        // two values for it.
        if (!replaced)
            envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers lead into envStrings, which must not grow from here on.
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies. If the writing end of its output stayed open here, reading
    // would not reach the end after the child exits.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    // posix_spawn returns the error number rather than setting errno. The pipes are closed by hand
    // because no destructor runs for an object whose constructor throws.
    if (rc != 0) {
        closeInput();
        close(out_);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess()
{
    // The input is closed before waiting, so a child that reads until end of file can finish.
    closeInput();
    wait();
    if (out_ >= 0)
        close(out_);
}

std::string ChildProcess::readLine(int timeoutMs)
{
    // Fixed once, so output that trickles in without a newline cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered lines go first. If one read brings "a\nb\nc", two calls return "a" and "b", and
        // "c" stays in pending_ until its newline or the end arrives.
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0)
            return {};
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        // At the end, text without a final newline is returned as the last line. The -1 in out_ is
        // how readAll tells this from an ordinary line.
        if (n <= 0) {
            std::string rest;
            rest.swap(pending_);
            close(out_);
            out_ = -1;
            return rest;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string ChildProcess::readAll(int timeoutMs)
{
    std::string all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string line = readLine(timeoutMs);
        if (out_ < 0) {
            all += line;
            break;
        }
        // readLine removed the newline, so it is put back; the remainder at the end, handled
        // above, gets none.
        all += line + "\n";
    }
    return all;
}

void ChildProcess::writeLine(const std::string& line)
{
    const std::string text = line + "\n";
    // A partial write counts as a failure. After closeInput the line is silently dropped.
    if (in_ >= 0 && write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to the child process");
}

void ChildProcess::closeInput()
{
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

int ChildProcess::wait()
{
    // The process is collected once and later calls return the stored status. An exit with 2 gives
    // 2; a kill by signal 9 gives 137.
    if (pid_ > 0) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return status_;
}

} // namespace varnok::test
