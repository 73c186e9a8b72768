// Lays out a workstation folder for a trial: the side files a store's administrator provides,
// and an embedded demo database. The files the window and the terminal driver write are links
// into data/, beside the database. Files already there are kept, so a second run changes
// nothing; a demo database of an older version is brought up to this one's tables.
//   varnok-demo WORKSTATION_FOLDER
#include "tools/hostkit/hostkit.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: varnok-demo WORKSTATION_FOLDER   (lays out a workstation folder with a demo database)\n";

// What --help adds to the usage.
constexpr const char* kDetails =
    "\n"
    "It makes, in the workstation folder (made when missing):\n"
    "  data/varnok-demo.fdb  an embedded demo database: the suite's tables and the module's own,\n"
    "                        with the demo data (as varnok-db create --demo, a year of past\n"
    "                        counts among it); its lock folder\n"
    "                        data/varnok-demo.fdb.lock is made beside it when it is first opened\n"
    "  dbxconnections.ini    the connection [Tolmar] to that database\n"
    "  Power.dat             every right in the count window (FormVarnok), the count-results\n"
    "                        window (FormPtResult), its manager's row (FormPtResultMgr) and the\n"
    "                        count planner (FormPtPlan)\n"
    "  Halvane.ini           the workstation's settings: user E001, store S01, warehouse W01\n"
    "                        (these three readable by the folder's group, written by you alone)\n"
    "  PT600.ini, temppdt.dat, pt600-taken.txt, pt600-rejects.txt\n"
    "                        links into data/, where the window and the terminal driver write\n"
    "                        them (data/ is writable by the folder's group)\n"
    "It keeps each of these files that is there already, so a second run changes nothing, and\n"
    "brings a demo database made by an older version up to this one, as varnok-db upgrade does.\n";

} // namespace

int main(int argc, char** argv)
{
    const std::string_view arg = argc == 2 ? argv[1] : "";
    if (arg == "--help" || arg == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs(kDetails, stdout);
        return 0;
    }
    // No folder is made of a misspelt option; "./-x" names a folder that starts with a dash.
    if (argc != 2 || arg.empty() || arg[0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        fs::path host = fs::absolute(argv[1]);
        fs::create_directories(host);
        // Laid out as a store's workstation folder: what the clerks write lies in data/, the
        // database and its lock folder too; the rest is for them to read.
        varnok::hostkit::layOutClerksFiles(host.string() + "/");
        std::string database = (host / "data" / "varnok-demo.fdb").string();
        const varnok::hostkit::DemoDatabase demo = varnok::hostkit::ensureDemoDatabase(database);
        if (demo.made)
            std::printf("made the demo database %s\n", database.c_str());
        for (const std::string& what : demo.added)
            std::printf("upgraded the demo database %s: added %s\n", database.c_str(), what.c_str());
        const auto readable = [](const fs::path& file) {
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        };
        if (!fs::exists(host / "dbxconnections.ini")) {
            varnok::hostkit::writeConnections((host / "dbxconnections.ini").string(), database);
            readable(host / "dbxconnections.ini");
        }
        if (!fs::exists(host / "Power.dat")) {
            // The demo's user may do everything, the count-results window's manager rights too.
            varnok::hostkit::writePermissionTable((host / "Power.dat").string(),
                                                  {{"FormVarnok"}, {"FormPtResult"}, {"FormPtResultMgr"},
                                                   {"FormPtPlan"}});
            readable(host / "Power.dat");
        }
        if (!fs::exists(host / "Halvane.ini")) {
            varnok::hostkit::writeWorkstationSettings((host / "Halvane.ini").string(), "E001", "S01", "W01");
            readable(host / "Halvane.ini");
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnok-demo: %s\n", e.what());
        return 1;
    }
}
