#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode;
    std::string output;
};

RunResult run(const std::string& command)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A host folder with the host program and the module, and a blank in its name.
struct HostFolder {
    varnok::test::TempDir dir{"varnok host"};
    HostFolder()
    {
        for (const char* f : {"varnok-host", "VARNOK.so", "PTRESULT.so", "varnok-demo"})
            fs::copy_file(fs::path(VARNOK_BIN_DIR) / f, dir / f);
    }
    int layOut() const { return layOut(dir.path()); }
    int layOut(const fs::path& folder) const
    {
        return std::system(("'" + (dir / "varnok-demo").string() + "' '" + folder.string() + "' >/dev/null").c_str());
    }
    std::string host() const { return "'" + (dir / "varnok-host").string() + "'"; }
};

std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().lexically_relative(folder).string());
    return names;
}

} // namespace

TEST(Host, ScreenshotRendersTheWindowOffscreen)
{
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    std::string png = (h.dir / "window.png").string();
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + h.host() + " --screenshot '" + png + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(792, 487));
}

TEST(Host, TheModuleOptionOpensTheCountResultsWindow)
{
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    std::string png = (h.dir / "results.png").string();
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + h.host() + " --module PTRESULT --screenshot '" + png + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(980, 600));
    // Only a plain stem names a module: nothing outside the host folder loads.
    for (const char* bad : {"../VARNOK", "", "a/b"})
        EXPECT_EQ(run(h.host() + " --module '" + bad + "'").exitCode, 2) << bad;
}

TEST(Host, ADemoFolderOfAnOlderVersionIsBroughtUpToTheTablesOfThisOne)
{
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    {
        // The demo database as a version made it before the count-results tables.
        varnok::fb::Attachment db = varnok::fb::Attachment::connect(
            varnok::test::embeddedParams((h.dir / "data" / "varnok-demo.fdb").string()));
        db.executeImmediate("DROP TRIGGER PT_MASTER_BD_RESULTS");
        db.executeImmediate("DROP EXCEPTION E_PT_ADJUSTED");
        for (const char* table : {"PT_APPLY", "PT_TOLERANCE", "PT_RECOUNT", "PT_COUNT"})
            db.executeImmediate(std::string("DROP TABLE ") + table);
        db.detach();
    }
    RunResult again = run("'" + (h.dir / "varnok-demo").string() + "' '" + h.dir.path().string() + "'");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("added table PT_RECOUNT"), std::string::npos) << again.output;
    const std::string png = (h.dir / "results.png").string();
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + h.host() + " --module PTRESULT --screenshot '" + png + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A third run finds nothing to add.
    RunResult third = run("'" + (h.dir / "varnok-demo").string() + "' '" + h.dir.path().string() + "'");
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.output, "") << third.output;
}

TEST(Host, ADemoFolderIsLaidOutAsAWorkstationFolderAndTheWindowOpensOnIt)
{
    // As a clerk's program: the database's own lock folder, beside it.
    HostFolder h;
    varnok::test::TempDir station{"varnok station"};
    const std::string clerk = "env FIREBIRD_LOCK= VARNOK_DERIVED_FIREBIRD_LOCK= ";
    RunResult made = run(clerk + "'" + (h.dir / "varnok-demo").string() + "' '" + station.path().string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()); };
    for (const char* written : {"PT600.ini", "temppdt.dat", "pt600-taken.txt", "pt600-rejects.txt"}) {
        EXPECT_TRUE(fs::is_symlink(station / written)) << written;
        EXPECT_EQ(fs::read_symlink(station / written), fs::path("data") / written);
    }
    for (const char* ready : {"PT600.ini", "temppdt.dat"})
        EXPECT_EQ(mode(station / "data" / ready), 0660u) << ready;
    for (const char* read : {"Power.dat", "Halvane.ini", "dbxconnections.ini"})
        EXPECT_EQ(mode(station / read), 0640u) << read;
    EXPECT_EQ(mode(station / "data"), 02770u);
    EXPECT_TRUE(fs::is_directory(station / "data" / "varnok-demo.fdb.lock"));

    for (const char* window : {"", " --module PTRESULT"}) {
        const std::string png = (station / "window.png").string();
        RunResult r = run(clerk + "env -u VARNOK_CONNECTIONS " + h.host() + window + " --folder '" +
                          station.path().string() + "' --screenshot '" + png + "'");
        EXPECT_EQ(r.exitCode, 0) << window << r.output;
        EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull()) << window;
    }
}

TEST(Host, WithoutADisplayItSaysSoInsteadOfCrashing)
{
    HostFolder h;
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + h.host());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

TEST(Host, AFailedCallPrintsTheErrorAndExitsNonZero)
{
    HostFolder h; // no connections file
    RunResult r = run("env -u VARNOK_CONNECTIONS " + h.host() + " --screenshot '" + (h.dir / "x.png").string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("No connection settings"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the workstation folder is " + h.dir.path().string() + "/"), std::string::npos) << r.output;
}

TEST(Host, TheWorkstationFolderHoldsTheSideFilesAndTheProgramFolderStaysAsItWas)
{
    struct Case {
        const char* what;
        std::string prefix; // before the host program
        std::string option; // after it
    };
    HostFolder h;
    varnok::test::TempDir station{"varnok station"};
    ASSERT_EQ(h.layOut(station.path()), 0);
    const std::string quoted = "'" + station.path().string() + "'";
    const Case cases[] = {
        {"--folder", "env -u VARNOK_HOME ", " --folder " + quoted},
        {"--folder, relative", "cd '" + station.path().parent_path().string() + "' && env -u VARNOK_HOME ",
         " --folder '" + station.path().filename().string() + "'"},
        {"VARNOK_HOME", "env VARNOK_HOME=" + quoted + " ", ""},
        {"--folder over VARNOK_HOME", "env VARNOK_HOME=/nonexistent ", " --folder " + quoted},
    };
    const std::set<std::string> programs = listing(h.dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path png = station / "window.png";
        fs::remove(png);
        RunResult r = run(c.prefix + "env -u VARNOK_CONNECTIONS " + h.host() + c.option + " --screenshot '" +
                          png.string() + "'");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(792, 487));
        EXPECT_EQ(listing(h.dir.path()), programs);
    }
}

TEST(Host, AWorkstationFolderItCannotUseIsRefusedBeforeTheWindow)
{
    struct Case {
        const char* what;
        std::string command;
        const char* says;
    };
    HostFolder h;
    const Case cases[] = {
        {"missing folder", "env -u VARNOK_HOME " + h.host() + " --folder /nonexistent/station", "does not exist"},
        {"missing VARNOK_HOME", "env VARNOK_HOME=/nonexistent/station " + h.host(), "does not exist"},
        {"relative VARNOK_HOME", "env VARNOK_HOME=station " + h.host(), "absolute path"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.command + " --screenshot /dev/null");
        EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST(Host, HelpSaysWhereTheSideFilesAndTheConnectionComeFrom)
{
    HostFolder h;
    RunResult r = run(h.host() + " --help");
    EXPECT_EQ(r.exitCode, 0);
    const std::string words[] = {"--folder DIR", "VARNOK_HOME", "Halvane.ini", "PT600.ini", "VARNOK_CONNECTIONS",
                                 "dbxconnections.ini", "[Tolmar]", "ISC_PASSWORD", h.dir.path().string() + "/"};
    for (const std::string& word : words)
        EXPECT_NE(r.output.find(word), std::string::npos) << word << "\n" << r.output;
}
