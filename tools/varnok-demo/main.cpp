// Lays out a demo host folder: the side files a store's installation provides, and an
// embedded demo database. Files already there are kept, so a second run changes nothing; a demo
// database of an older version is brought up to this one's tables.
//   varnok-demo HOST_FOLDER
#include "tools/hostkit/hostkit.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: varnok-demo HOST_FOLDER   (lays out a demo host folder there)\n";

} // namespace

int main(int argc, char** argv)
{
    const std::string_view arg = argc == 2 ? argv[1] : "";
    if (arg == "--help" || arg == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // No folder is made of a misspelt option; "./-x" names a folder that starts with a dash.
    if (argc != 2 || arg.empty() || arg[0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        fs::path host = fs::absolute(argv[1]);
        fs::create_directories(host / "data");
        std::string database = (host / "data" / "varnok-demo.fdb").string();
        const varnok::hostkit::DemoDatabase demo = varnok::hostkit::ensureDemoDatabase(database);
        if (demo.made)
            std::printf("made the demo database %s\n", database.c_str());
        for (const std::string& what : demo.added)
            std::printf("upgraded the demo database %s: added %s\n", database.c_str(), what.c_str());
        if (!fs::exists(host / "dbxconnections.ini"))
            varnok::hostkit::writeConnections((host / "dbxconnections.ini").string(), database);
        if (!fs::exists(host / "Power.dat"))
            // The demo's user may do everything, the count-results window's manager rights too.
            varnok::hostkit::writePermissionTable((host / "Power.dat").string(),
                                                  {{"FormVarnok"}, {"FormPtResult"}, {"FormPtResultMgr"}});
        if (!fs::exists(host / "Halvane.ini"))
            varnok::hostkit::writeWorkstationSettings((host / "Halvane.ini").string(), "E001", "S01", "W01");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnok-demo: %s\n", e.what());
        return 1;
    }
}
