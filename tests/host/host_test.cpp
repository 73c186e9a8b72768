#include "tests/support/tempdir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
    int layOut() const { return std::system(("'" + (dir / "varnok-demo").string() + "' '" + dir.path().string() + "' >/dev/null").c_str()); }
    std::string host() const { return "'" + (dir / "varnok-host").string() + "'"; }
};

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
}
