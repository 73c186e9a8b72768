// Every program of ours answers --help with its usage, and does nothing else.
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok {
namespace {

TEST(Tools, HelpShowsTheUsageAndMakesNothing)
{
    // Pairs a program's path, which the build must define as a macro, with the text its output has
    // to start with; the rest of the usage stays free to change.
    const std::pair<const char*, const char*> tools[] = {
        {CDSTOOL_PATH, "usage: cdstool"},
        {VARNOK_DB_PATH, "usage: varnok-db"},
        {VARNOK_DEMO_PATH, "usage: varnok-demo"},
        {RPTDLG_PATH, "usage: RptDlg"},
        {VARNOK_HOST_PATH, "usage: varnok-host"},
    };
    for (const auto& [program, usage] : tools) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(program) + " " + help);
            // A fresh folder for this run, so a file left behind belongs to the program and
            // spelling named in the trace.
            test::TempDir dir;
            QProcess p;
            p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
            p.start(QString::fromLocal8Bit(program), {QString::fromLatin1(help)});
            // ASSERT, because the exit code and output below mean nothing until the process has
            // finished. A program that kept running instead of printing its usage would end up
            // here after 60 seconds.
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_TRUE(p.readAllStandardOutput().startsWith(usage));
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "it made something in the working folder";
        }
    }
}

// An option it does not know is a usage error, never a folder's name.
TEST(Tools, TheDemoFolderIsNeverAnOption)
{
    // One folder serves the three runs, so the check after the loop covers them together.
    test::TempDir dir;
    for (const char* option : {"--frobnicate", "-x", "--"}) {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
        p.start(QStringLiteral(VARNOK_DEMO_PATH), {QString::fromLatin1(option)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2) << option;
        EXPECT_TRUE(p.readAllStandardError().startsWith("usage: varnok-demo")) << option;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
} // namespace varnok
