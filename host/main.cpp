// The host program: loads a module from its own folder, calls ShowForm and unloads it.
//   varnok-host                    open the count window (module VARNOK)
//   varnok-host --module PTRESULT  open the count-results window instead
//   varnok-host --module PTPLAN    open the count planner instead
//   varnok-host --folder DIR       take the side files from the workstation folder DIR
//   varnok-host --screenshot FILE  render the window offscreen into FILE (PNG) and close it
//   varnok-host --help             how it finds its folder and its connection
#include "host/failure.h"

#include "base/accounts.h"
#include "data/systemreason.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using varnok::host::Reason;

// Read when --folder is absent and overwritten when it is given, so a module, which runs in this
// process, finds the chosen folder under the same name.
constexpr char kFolderVariable[] = "VARNOK_HOME";

// The result keeps its last slash, so a file name can be appended directly: /opt/v/varnok-host
// gives /opt/v/. It follows the running executable's own link rather than argv[0], so a start
// through PATH or from another folder gives the same answer.
std::string programFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "./";
    // readlink does not terminate the buffer; the length it returned bounds the string.
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

int usage()
{
    std::fprintf(stderr, "usage: varnok-host [--module NAME] [--folder DIR] [--screenshot FILE]   (--help for more)\n");
    return 2;
}

// The terminal import replaces its files through the folder they lie in: the workstation
// folder, or, for a name that is a link (a workstation keeps them in data/), the link's.
void warnWhereTheImportCannotWrite(const std::string& folder)
{
    for (const char* name : {"PT600.ini", "temppdt.dat", "pt600-taken.txt", "pt600-rejects.txt"}) {
        std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            path = target[0] == '/' ? std::string(target) : path.substr(0, path.rfind('/') + 1) + target;
        }
        const std::string where = path.substr(0, path.rfind('/'));
        if (access(where.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "varnok-host: warning: you cannot write the folder %s (%s), where the terminal import writes %s\n",
                         where.c_str(), std::strerror(errno), name);
            return;
        }
    }
}

// A module is named by its stem alone, so nothing but a library of the host folder loads.
bool plainModuleName(const char* name)
{
    // An empty name would pass the loop below without a single test and name the file ".so".
    if (!*name)
        return false;
    // Dots and slashes lie outside the ranges, so "../X" fails at its first character, while
    // PTRESULT passes.
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}

int help()
{
    const std::string programs = programFolder();
    std::printf(
        "usage: varnok-host [--module NAME] [--folder DIR] [--screenshot FILE]\n"
        "Opens the window of a module beside this program, in %s, and returns when it is closed.\n"
        "\n"
        "  --module NAME      the module NAME.so beside this program: VARNOK (the count window,\n"
        "                     the default), PTRESULT (the count-results window) or PTPLAN (the\n"
        "                     count planner)\n"
        "  --folder DIR       the workstation folder (for the window, the terminal driver and the\n"
        "                     report program it starts: it sets %s)\n"
        "  --screenshot FILE  render the window offscreen into FILE (PNG) and close it\n"
        "\n"
        "The workstation folder holds the side files, read and written there: Halvane.ini,\n"
        "Power.dat, dbxconnections.ini, PT600.ini, temppdt.dat, pt600-taken.txt and\n"
        "pt600-rejects.txt. It is DIR of --folder, else the folder named by %s (an\n"
        "absolute path), else this program's own folder %s. The clerks of the\n"
        "workstation must be able to write it. The programs (the modules, PT600Dll.so, RptDlg)\n"
        "are always those beside this program, whatever the workstation folder.\n"
        "\n"
        "The database connection is the entry [Tolmar] of the file named by VARNOK_CONNECTIONS,\n"
        "else of dbxconnections.ini in the workstation folder. Its password is read from there\n"
        "only when that file is the user's own and readable by nobody else (chmod 600);\n"
        "otherwise from ISC_PASSWORD.\n"
        "\n"
        "When the window cannot be opened (the workstation folder or a side file cannot be read,\n"
        "the database refuses or cannot be reached, a module does not load), the reason is\n"
        "printed on stderr and, on a display, shown in a message box; --screenshot shows none.\n"
        "\n"
        "Exit status: 0 when the window was closed, 1 when it could not be opened, 2 for a wrong\n"
        "command line or no display.\n",
        programs.c_str(), kFolderVariable, kFolderVariable, programs.c_str());
    return 0;
}

QString text(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// A folder shared by a group is closed to a login outside it, also to one whose account was
// added to the group after it logged in: that is worth saying beside "Permission denied".
QString groupHint(const struct stat& st)
{
    if (st.st_uid == geteuid() || (st.st_mode & S_IXGRP) == 0 || varnok::base::processInGroup(st.st_gid))
        return {};
    const struct group* g = getgrgid(st.st_gid);
    const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    return QCoreApplication::translate("varnok::host",
                                       " (the folder is open to the group %1, which this login is not in; a "
                                       "clerk added to the group must log in again)")
        .arg(name);
}

// Why the module could not take its side files from `folder`, or nothing when it can.
std::optional<Reason> folderProblem(const std::string& folder)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return [folder] {
                return QCoreApplication::translate("varnok::host", "the workstation folder %1 does not exist")
                    .arg(text(folder));
            };
        return [folder, err] {
            return QCoreApplication::translate("varnok::host", "the workstation folder %1 cannot be reached: %2")
                .arg(text(folder), varnok::data::systemReason(err));
        };
    }
    if (!S_ISDIR(st.st_mode))
        return [folder] {
            return QCoreApplication::translate("varnok::host", "the workstation folder %1 is not a folder")
                .arg(text(folder));
        };
    if (access(folder.c_str(), R_OK | X_OK) != 0) {
        const int err = errno;
        return [folder, err, st] {
            return QCoreApplication::translate("varnok::host", "you may not read the workstation folder %1: %2")
                       .arg(text(folder), varnok::data::systemReason(err)) +
                groupHint(st);
        };
    }
    warnWhereTheImportCannotWrite(folder);
    return std::nullopt;
}

// The folder the module will take its side files from, or why it cannot serve.
struct Folder {
    std::string path;
    std::optional<Reason> problem;
};

Folder workstationFolder(const char* option)
{
    std::string folder;
    if (option) {
        folder = option;
        // Typed in a shell, so taken from where it was typed; the module sees it absolute.
        if (folder[0] != '/') {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) {
                const int err = errno;
                return {{}, [err] {
                            return QCoreApplication::translate("varnok::host", "cannot find the current folder: %1")
                                .arg(varnok::data::systemReason(err));
                        }};
            }
            folder = std::string(cwd) + "/" + folder;
        }
        setenv(kFolderVariable, folder.c_str(), 1);
    } else if (const char* named = std::getenv(kFolderVariable); named && *named) {
        folder = named;
        if (folder[0] != '/')
            return {{}, [folder] {
                        return QCoreApplication::translate("varnok::host",
                                                           "%1 must name the workstation folder by an absolute "
                                                           "path, not '%2'")
                            .arg(QString::fromLatin1(kFolderVariable), text(folder));
                    }};
    } else {
        return {programFolder(), std::nullopt};
    }
    return {folder, folderProblem(folder)};
}

// The window a module opens, by the name a clerk knows it by.
QString windowTitle(const std::string& module)
{
    if (module == "VARNOK")
        return QStringLiteral("盤點單據");
    if (module == "PTRESULT")
        return QStringLiteral("盤點結果");
    if (module == "PTPLAN")
        return QStringLiteral("盤點計畫");
    return text(module);
}

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    const char* folderOption = nullptr;
    const char* moduleName = "VARNOK";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return help();
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folderOption = argv[++i];
        else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc && plainModuleName(argv[i + 1]))
            moduleName = argv[++i];
        else
            return usage();
    }
    if (folderOption && !*folderOption) {
        std::fprintf(stderr, "varnok-host: --folder needs a folder\n");
        return 2;
    }
    // Without a display, or rendering a screenshot, nobody would see a box: stderr tells.
    varnok::host::FailureReport report{windowTitle(moduleName), {}, !screenshot && hasDisplay()};
    const Folder folder = workstationFolder(folderOption);
    if (folder.problem)
        return varnok::host::reportFailure(report, *folder.problem);
    report.folder = folder.path;
    if (screenshot) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNOK_SCREENSHOT", screenshot, 1);
    } else if (!hasDisplay()) {
        std::fprintf(stderr,
                     "varnok-host: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, or use --screenshot FILE to render the window to a PNG.\n");
        return 2;
    }

    const std::string module = programFolder() + moduleName + ".so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const std::string why = dlerror();
        return varnok::host::reportFailure(report, [module, why] {
            return QCoreApplication::translate("varnok::host", "cannot load %1: %2").arg(text(module), text(why));
        });
    }
    using ShowFormFn = std::int32_t (*)();
    auto showForm = reinterpret_cast<ShowFormFn>(dlsym(handle, "ShowForm"));
    if (!showForm) {
        dlclose(handle);
        return varnok::host::reportFailure(report, [module] {
            return QCoreApplication::translate("varnok::host", "%1 has no ShowForm").arg(text(module));
        });
    }
    const std::int32_t result = showForm();
    std::optional<QString> failed;
    if (result != -1 && result != 0) {
        // UTF-8, in the words the module chose while its catalogue was installed.
        const char* error = std::getenv("VARNOK_ERROR");
        failed = error && *error ? QString::fromUtf8(error)
                                 : QCoreApplication::translate("varnok::host", "the window failed without a reason");
    }
    // The box comes after the module and its application object are gone.
    dlclose(handle);
    if (failed)
        return varnok::host::reportFailure(report, [failed] { return *failed; });
    if (screenshot)
        std::printf("%s\n", screenshot);
    return 0;
}
