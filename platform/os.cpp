#include "platform/os.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnok::platform {
namespace {

// ---------------------------------------------------------------------------------------------
// Starting a program

// Only async-signal-safe calls between fork and exec: the caller may have other threads.
[[noreturn]] void reportAndExit(int fd, int error)
{
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A bare name is looked up in PATH here, before the fork, so the child only calls execve.
std::string resolveProgram(const std::string& program)
{
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return program;
}

// ---------------------------------------------------------------------------------------------
// The registry of window titles: one lock file per title, held with flock by the process whose
// window has that title. The kernel drops the lock when the process ends, however it ends.

bool trustedFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

// The folder, made when missing; empty when none can be trusted.
std::string registryFolder(bool create)
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && trustedFolder(runtime))
        folder = std::string(runtime) + "/varnok-windows";
    else
        folder = "/tmp/varnok-windows-" + std::to_string(geteuid());
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return trustedFolder(folder) ? folder : std::string();
}

// The title as one file name: folded case, every byte outside [A-Za-z0-9-] as %XX, so '/', '.'
// and the like never reach the path. Very long titles go by their hash.
std::string lockFileName(const QString& title)
{
    const QByteArray utf8 = title.toCaseFolded().toUtf8();
    std::string name = "t-";
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    if (name.size() > 200)
        name = "h-" + QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().toStdString();
    return name;
}

bool registeredTitleOpen(const QString& title)
{
    const std::string folder = registryFolder(false);
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + lockFileName(title);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool held = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        // Nobody holds it: a leftover of a process that ended. Removed under the lock; a
        // registrant that opened it meanwhile notices the file is gone and makes a new one.
        unlink(path.c_str());
    }
    close(fd);
    return held;
}

// ---------------------------------------------------------------------------------------------
// Top-level windows of the X server

bool onX11()
{
    if (qGuiApp)
        return QGuiApplication::platformName() == QLatin1String("xcb");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// A text property of a window, or nothing when the window has none. WM_NAME may come as Latin-1
// or as UTF-8; titles of compound text are read as Latin-1, which holds for plain ASCII ones.
bool readTitle(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t utf8String, QString& out)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (!r)
        return false;
    const int len = xcb_get_property_value_length(r);
    const bool has = r->type != XCB_ATOM_NONE && r->format == 8;
    if (has) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(r));
        out = r->type == utf8String ? QString::fromUtf8(bytes, len) : QString::fromLatin1(bytes, len);
    }
    std::free(r);
    return has;
}

std::vector<xcb_window_t> windowList(xcb_connection_t* c, xcb_window_t root, xcb_atom_t clientList)
{
    std::vector<xcb_window_t> out;
    if (clientList != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr);
        if (r && r->format == 32) {
            const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            out.assign(w, w + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    // Without a window manager the top-level windows are the root's mapped children.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, cookies[static_cast<std::size_t>(i)], nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            out.push_back(children[i]);
        std::free(a);
    }
    std::free(tree);
    return out;
}

bool x11TitleOpen(const QString& title)
{
    if (!onX11())
        return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_atom_t clientList = internAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netWmName = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8String = internAtom(c, "UTF8_STRING");
    bool found = false;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem && !found;
         xcb_screen_next(&it)) {
        std::vector<xcb_window_t> windows = windowList(c, it.data->root, clientList);
        std::set<xcb_window_t> seen;
        struct Pending {
            xcb_get_property_cookie_t net, plain;
        };
        std::vector<Pending> pending;
        for (xcb_window_t w : windows) {
            if (!seen.insert(w).second)
                continue;
            Pending p {};
            if (netWmName != XCB_ATOM_NONE)
                p.net = xcb_get_property(c, 0, w, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
            p.plain = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
            pending.push_back(p);
        }
        // Every reply is read, found or not, so none is left queued on the connection.
        for (const Pending& p : pending) {
            QString name;
            bool has = netWmName != XCB_ATOM_NONE && readTitle(c, p.net, utf8String, name);
            QString plain;
            if (readTitle(c, p.plain, utf8String, plain) && !has) {
                name = plain;
                has = true;
            }
            if (has && name.compare(title, Qt::CaseInsensitive) == 0)
                found = true;
        }
    }
    xcb_disconnect(c);
    return found;
}

} // namespace

bool startDetached(const std::string& program, const std::vector<std::string>& args)
{
    const std::string path = resolveProgram(program);
    if (!isExecutableFile(path))
        return false;

    // Everything the child needs is built before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0)
        return false;

    // Two forks: the middle process ends at once and is reaped here, so the program becomes
    // init's child and never stays behind as our zombie.
    const pid_t middle = fork();
    if (middle < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return false;
    }
    if (middle == 0) {
        close(pipeFd[0]);
        const pid_t child = fork();
        if (child < 0)
            reportAndExit(pipeFd[1], errno);
        if (child > 0)
            _exit(0);
        setsid();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), environ);
        reportAndExit(pipeFd[1], errno);
    }

    close(pipeFd[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; an errno arrives when the program did not start.
    int error = 0;
    ssize_t n;
    do {
        n = read(pipeFd[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(pipeFd[0]);
    return n == 0;
}

bool isWindowTitleOpen(const QString& title)
{
    return registeredTitleOpen(title) || x11TitleOpen(title);
}

struct WindowTitleRegistration::Impl {
    std::string path;
    int fd = -1;
};

WindowTitleRegistration::WindowTitleRegistration(const QString& title)
    : d_(std::make_unique<Impl>())
{
    const std::string folder = registryFolder(true);
    if (folder.empty())
        return;
    d_->path = folder + "/" + lockFileName(title);
    // A checker may remove a file nobody holds; retry until the locked file is the one named.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = open(d_->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        struct stat held {};
        struct stat named {};
        // Shared: two windows of one title may be open at once.
        if (flock(fd, LOCK_SH) == 0 && fstat(fd, &held) == 0 && stat(d_->path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            d_->fd = fd;
            return;
        }
        close(fd);
    }
}

WindowTitleRegistration::~WindowTitleRegistration()
{
    if (d_->fd < 0)
        return;
    // The last holder removes the file; another holder keeps it.
    if (flock(d_->fd, LOCK_EX | LOCK_NB) == 0)
        unlink(d_->path.c_str());
    close(d_->fd);
}

} // namespace varnok::platform
