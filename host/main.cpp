// The host program: loads a module from its own folder, calls ShowForm and unloads it.
//   varnok-host                    open the count window (module VARNOK)
//   varnok-host --module PTRESULT  open the count-results window instead
//   varnok-host --folder DIR       take the side files from the workstation folder DIR
//   varnok-host --screenshot FILE  render the window offscreen into FILE (PNG) and close it
//   varnok-host --help             how it finds its folder and its connection
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kFolderVariable[] = "VARNOK_HOME";

std::string programFolder()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "./";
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
    if (!*name)
        return false;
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
        "                     the default) or PTRESULT (the count-results window)\n"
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
        "Exit status: 0 when the window was closed, 1 when it could not be opened (the reason on\n"
        "stderr), 2 for a wrong command line or no display.\n",
        programs.c_str(), kFolderVariable, kFolderVariable, programs.c_str());
    return 0;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder the module will take its side files from, checked before the window opens; empty
// after a message when it cannot serve.
std::string workstationFolder(const char* option)
{
    std::string folder;
    if (option) {
        folder = option;
        if (folder.empty()) {
            std::fprintf(stderr, "varnok-host: --folder needs a folder\n");
            return {};
        }
        // Typed in a shell, so taken from where it was typed; the module sees it absolute.
        if (folder[0] != '/') {
            char cwd[PATH_MAX];
            if (!getcwd(cwd, sizeof cwd)) {
                std::fprintf(stderr, "varnok-host: cannot find the current folder: %s\n", std::strerror(errno));
                return {};
            }
            folder = std::string(cwd) + "/" + folder;
        }
        setenv(kFolderVariable, folder.c_str(), 1);
    } else if (const char* named = std::getenv(kFolderVariable); named && *named) {
        folder = named;
        if (folder[0] != '/') {
            std::fprintf(stderr, "varnok-host: %s must name the workstation folder by an absolute path, not '%s'\n",
                         kFolderVariable, named);
            return {};
        }
    } else {
        return programFolder();
    }
    if (!isFolder(folder)) {
        std::fprintf(stderr, "varnok-host: the workstation folder %s does not exist\n", folder.c_str());
        return {};
    }
    warnWhereTheImportCannotWrite(folder);
    return folder;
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
    const std::string folder = workstationFolder(folderOption);
    if (folder.empty())
        return 2;
    if (screenshot) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNOK_SCREENSHOT", screenshot, 1);
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "varnok-host: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, or use --screenshot FILE to render the window to a PNG.\n");
        return 2;
    }

    std::string module = programFolder() + moduleName + ".so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "varnok-host: cannot load %s: %s\n", module.c_str(), dlerror());
        return 1;
    }
    using ShowFormFn = std::int32_t (*)();
    auto showForm = reinterpret_cast<ShowFormFn>(dlsym(handle, "ShowForm"));
    if (!showForm) {
        std::fprintf(stderr, "varnok-host: %s has no ShowForm\n", module.c_str());
        dlclose(handle);
        return 1;
    }
    std::int32_t result = showForm();
    int exitCode = 0;
    if (result != -1 && result != 0) {
        const char* error = std::getenv("VARNOK_ERROR");
        std::fprintf(stderr, "varnok-host: %s\n", error && *error ? error : "the count window failed");
        std::fprintf(stderr, "varnok-host: the workstation folder is %s (see varnok-host --help)\n", folder.c_str());
        exitCode = 1;
    }
    dlclose(handle);
    if (screenshot && exitCode == 0)
        std::printf("%s\n", screenshot);
    return exitCode;
}
