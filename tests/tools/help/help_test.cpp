// Every program of ours answers --help with its usage, and does nothing else.
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace varnok {
namespace {

// Each call gets an empty working folder of its own, so whatever a tool makes there shows up and
// is put down to that tool and option. The usage has to open standard output, since help that was
// asked for is no error.
TEST(Tools, HelpShowsTheUsageAndMakesNothing)
{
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
            test::TempDir dir;
            QProcess p;
            p.setWorkingDirectory(QString::fromStdString(dir.path().string()));
            p.start(QString::fromLocal8Bit(program), {QString::fromLatin1(help)});
            // Ends the whole test if a tool does not start or finish, because its exit code and
            // output would mean nothing.
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_TRUE(p.readAllStandardOutput().startsWith(usage));
            EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "it made something in the working folder";
        }
    }
}

// Gives an empty text when the program does not start, takes over a minute or fails. Callers have
// to rule that out first, or a check that some words are absent would pass for a program that
// printed nothing.
QString helpOf(const char* program)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(program), {QStringLiteral("--help")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The administrators' tools answer what their options make and what they need.
TEST(Tools, HelpNamesWhatTheToolMakesAndNeeds)
{
    // The phrases are matched exactly, with case and spaces, so rewrapping a help text with a line
    // break inside one of them fails the test.
    const std::pair<const char*, std::vector<const char*>> tools[] = {
        {VARNOK_DB_PATH,
         {"--demo", "product master", "warehouses", "employees", "count documents", "--products N", "G0000001",
          "W01", "ISC_USER", "ISC_PASSWORD", "server database", "embedded file needs neither"}},
        {VARNOK_DEMO_PATH,
         {"workstation folder", "data/varnok-demo.fdb", "dbxconnections.ini", "Power.dat", "Halvane.ini",
          "keeps each of these files", "varnok-db upgrade", "links into data/"}},
        {CDSTOOL_PATH, {"--codepage N", "LCID", "else in 950 (Big5)", "CSV table goes into a new file as 950"}},
    };
    for (const auto& [program, named] : tools) {
        SCOPED_TRACE(program);
        const QString help = helpOf(program);
        ASSERT_FALSE(help.isEmpty());
        for (const char* what : named)
            EXPECT_TRUE(help.contains(QString::fromUtf8(what))) << "not named: " << what << "\n" << help.toStdString();
    }
    EXPECT_FALSE(helpOf(VARNOK_DEMO_PATH).contains("host folder"));
}

// An option it does not know is a usage error, never a folder's name.
TEST(Tools, TheDemoFolderIsNeverAnOption)
{
    // One folder serves all three options and is checked once at the end: a tool that took "-x"
    // for a folder's name would leave that folder here.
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
