// The host program: loads a module from its own folder, calls ShowForm and unloads it.
//   varnok-host                    open the count window (module VARNOK)
//   varnok-host --module PTRESULT  open the count-results window instead
//   varnok-host --screenshot FILE  render the window offscreen into FILE (PNG) and close it
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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
    std::fprintf(stderr, "usage: varnok-host [--module NAME] [--screenshot FILE]\n");
    return 2;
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

} // namespace

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    const char* moduleName = "VARNOK";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc && plainModuleName(argv[i + 1]))
            moduleName = argv[++i];
        else
            return usage();
    }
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
        exitCode = 1;
    }
    dlclose(handle);
    if (screenshot && exitCode == 0)
        std::printf("%s\n", screenshot);
    return exitCode;
}
