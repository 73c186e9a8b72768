/*
 * Loads the Firebird client library on first use, gives the process a Firebird root of its own
 * when the environment names none, and turns error statuses into DatabaseError. Control starts in
 * client(): inside a once flag it prepares the environment, opens the library and stores the
 * interfaces that the status wrappers and throwStatus use afterwards. The environment must be
 * ready before the library is opened, so both steps stay in that order under the flag. The root is
 * built from a private folder, a configuration file and links into the packaged installation, and
 * FIREBIRD is set only once all of them exist.
 */
#include "data/firebird/client.h"

#include "data/firebird/client_p.h"
#include "data/firebird/error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnok::fb {
namespace {

constexpr const char* kClientLibrary = "libfbclient.so.2";
constexpr const char* kPackagedRoot = VARNOK_FB_PACKAGED_ROOT;

// What several processes need to share one embedded database file.
constexpr const char* kFirebirdConf =
    "# Written by varnok for this user's embedded connections.\n"
    "# Classic: every process that opens a database file shares it through the lock files\n"
    "# of FIREBIRD_LOCK instead of holding it alone.\n"
    "ServerMode = Classic\n";

std::string errnoText() { return std::strerror(errno); }

std::string userBase() { return "/tmp/varnok-firebird-" + std::to_string(geteuid()); }

// A folder of this user alone. An existing one that is not ours is refused rather than used:
// whoever owns it could read or spoil the lock files.
void ensurePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        detail::throwError("The folder " + path + " cannot be created: " + errnoText());
    // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR test even
    // when it points to a folder of this user.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        detail::throwError("The folder " + path + " cannot be read: " + errnoText());
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        detail::throwError("The folder " + path + " is not a folder of this user; remove it or set "
                           "FIREBIRD to a folder of your own");
    // Any group or other bit triggers the chmod: 0755 & 077 is 055, so the mode is reset, while
    // 0700 & 077 is 0 and the folder is left alone.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        detail::throwError("The folder " + path + " cannot be made private: " + errnoText());
}

// A file that is missing or cannot be opened reads as an empty string, which makes makePrivateRoot
// write the configuration on first use.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces `path` by a temporary file renamed over it, so a process that reads it at the same
// moment sees either the old or the new content.
void writeAtomically(const std::string& path, const std::string& content)
{
    // The process number keeps two processes from writing the same temporary file, and staying
    // beside the target keeps the rename within one folder.
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush())
            detail::throwError("The file " + tmp + " cannot be written");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // Taken before the remove, which may change errno.
        const std::string why = errnoText();
        std::remove(tmp.c_str());
        detail::throwError("The file " + path + " cannot be written: " + why);
    }
}

// Makes `link` point to `target`, leaving a link that already does untouched. A missing link gives
// n = -1 and is created; one with another target is replaced by a rename, so other processes never
// find the name absent.
void ensureLink(const std::string& link, const std::string& target)
{
    std::vector<char> buf(4096);
    // readlink adds no terminator, so the comparison uses the returned length.
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n >= 0 && std::string(buf.data(), static_cast<std::size_t>(n)) == target)
        return;
    const std::string tmp = link + ".tmp" + std::to_string(getpid());
    // symlink fails on an existing name, and an interrupted run with the same process number may
    // have left one.
    std::remove(tmp.c_str());
    if (symlink(target.c_str(), tmp.c_str()) != 0 || std::rename(tmp.c_str(), link.c_str()) != 0) {
        const std::string why = errnoText();
        std::remove(tmp.c_str());
        detail::throwError("The link " + link + " cannot be made: " + why);
    }
}

void makePrivateRoot(const std::string& root)
{
    ensurePrivateFolder(root);
    const std::string conf = root + "/firebird.conf";
    if (readWhole(conf) != kFirebirdConf)
        writeAtomically(conf, kFirebirdConf);
    for (const char* name : {"intl", "plugins", "lib", "firebird.msg", "plugins.conf", "databases.conf"})
        ensureLink(root + "/" + name, std::string(kPackagedRoot) + "/" + name);
}

} // namespace

ClientEnvironment prepareClientEnvironment()
{
    std::lock_guard lock(detail::environmentMutex());
    const char* root = std::getenv("FIREBIRD");
    // An empty FIREBIRD counts as unset, which is why the setenv below has to overwrite.
    if (!root || !*root) {
        const std::string base = userBase();
        ensurePrivateFolder(base);
        const std::string folder = base + "/root";
        makePrivateRoot(folder);
        setenv("FIREBIRD", folder.c_str(), 1);
    }
    const char* locks = std::getenv("FIREBIRD_LOCK");
    return {std::getenv("FIREBIRD"), locks ? locks : ""};
}

void loadClient() { detail::client(); }

namespace detail {

std::mutex& environmentMutex()
{
    static std::mutex m;
    return m;
}

// Call this without holding environmentMutex: the first call locks it in prepareClientEnvironment,
// and it is not recursive. Code inside the once block may report errors only through throwError,
// since throwStatus and the status wrappers call client() again and would wait on the flag they
// are running under.
const Client& client()
{
    static std::once_flag once;
    static Client loaded;
    // A failure leaves the flag unset, so a later connection tries again.
    std::call_once(once, [] {
        prepareClientEnvironment();
        const char* override = std::getenv("VARNOK_FB_CLIENT_LIBRARY");
        const std::string name = override && *override ? override : kClientLibrary;
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            throwError("The Firebird client library " + name + " cannot be loaded: " + (why ? why : "unknown reason"));
        }
        // The library stays loaded for the life of the process: its engine threads and exit
        // handlers do not survive being unloaded.
        auto getMaster = reinterpret_cast<Firebird::IMaster* (*)()>(dlsym(handle, "fb_get_master_interface"));
        if (!getMaster)
            throwError("The Firebird client library " + name + " has no fb_get_master_interface: it is not a Firebird 3 client");
        // Filled locally and copied at the end, so `loaded` never holds a half-filled set.
        Client c;
        c.master = getMaster();
        c.util = c.master->getUtilInterface();
        c.dispatcher = c.master->getDispatcher();
        // May be null when the library lacks the symbol; throwStatus then leaves the SQL state
        // empty.
        c.sqlState = reinterpret_cast<void (*)(char*, const intptr_t*)>(dlsym(handle, "fb_sqlstate"));
        loaded = c;
    });
    return loaded;
}

void throwError(const std::string& message) { throw DatabaseError(message); }

void throwStatus(Firebird::IStatus* status)
{
    const Client& c = client();
    std::vector<char> text(8192);
    const unsigned n = c.util->formatStatus(text.data(), static_cast<unsigned>(text.size()), status);
    std::string message(text.data(), std::min<std::size_t>(n, text.size()));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\0'))
        message.pop_back();

    // The codes, the system's error number when the server gives one, and the exception a
    // trigger raised: its name and message are the strings that follow its code.
    std::vector<std::intptr_t> codes;
    int osError = 0;
    std::vector<std::string> exception;
    bool inException = false;
    const intptr_t* v = status->getErrors();
    // Entries are a tag followed by its value. For example, isc_except, isc_random, string
    // "E_STOCK", isc_random, string "too low" gives three codes and exception = {"E_STOCK", "too
    // low"}; any other code in between would end the collecting.
    for (const intptr_t* p = v; *p != isc_arg_end;) {
        if (p[0] == isc_arg_gds) {
            codes.push_back(p[1]);
            // The name and message come as free texts (isc_random) right after the code.
            if (p[1] == isc_except || p[1] == isc_except2)
                inException = true;
            else if (p[1] != isc_random)
                inException = false;
        } else if (p[0] == isc_arg_unix && !osError) {
            osError = static_cast<int>(p[1]);
        } else if (inException && exception.size() < 2
                   && (p[0] == isc_arg_string || p[0] == isc_arg_interpreted || p[0] == isc_arg_cstring)) {
            if (p[0] == isc_arg_cstring)
                exception.emplace_back(reinterpret_cast<const char*>(p[2]), static_cast<std::size_t>(p[1]));
            else
                exception.emplace_back(reinterpret_cast<const char*>(p[1]));
        }
        // A counted string takes three slots (tag, length, pointer), the others two; a wrong step
        // would read values as tags.
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    // Both elements are moved from below, so they must exist even when no exception was raised.
    exception.resize(2);
    std::string sqlState;
    if (c.sqlState) {
        char s[6] = {};
        c.sqlState(s, v);
        sqlState.assign(s, strnlen(s, 5));
    }
    if (message.empty())
        message = "The database reported an error without text (code " + std::to_string(codes.empty() ? 0 : codes.front()) + ")";
    throw DatabaseError(message, std::move(codes), std::move(sqlState), osError,
                        {std::move(exception[0]), std::move(exception[1])});
}

// Constructing a wrapper loads the library if needed, so it can throw before any database call is
// made.
Status::Status()
    : BaseStatusWrapper(client().master->getStatus())
{
}

// The status object comes from the library, so it is released through dispose and not delete.
Status::~Status() { status->dispose(); }

QuietStatus::QuietStatus()
    : CheckStatusWrapper(client().master->getStatus())
{
}

QuietStatus::~QuietStatus() { status->dispose(); }

} // namespace detail
} // namespace varnok::fb
