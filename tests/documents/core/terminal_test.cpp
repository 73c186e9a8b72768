// What both windows do before and after the count terminal's driver runs: its settings file,
// and whether it left a file at all.
#include "documents/core/terminal.h"
#include "settings/profile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace varnok;
namespace fs = std::filesystem;

// Checks two helpers against real files in a temporary folder: writeTerminalSettings must add its
// keys to an ini file without losing those already there, and anythingAt must tell an empty path
// from an occupied one.
TEST(TerminalSettings, KeepTheDriversOwnKeys)
{
    test::TempDir dir("varnok-terminal");
    const fs::path ini = dir / "PT600.ini";
    {
        // The block ends this ProfileFile before the settings are written, so two objects never
        // hold the ini file at once.
        settings::ProfileFile own(ini.string());
        own.writeString("PT600", "PORT", "COM1");
    }
    documents::writeTerminalSettings(ini.string());
    settings::ProfileFile written(ini.string());
    EXPECT_EQ(written.readString("PT600", "MODE"), "0");
    EXPECT_EQ(written.readString("PT600", "CLASS"), "2");
    EXPECT_EQ(written.readString("PT600", "PORT"), "COM1");
}

TEST(TerminalFiles, OnlyNothingAtAllIsNoFile)
{
    test::TempDir dir("varnok-terminal");
    std::ofstream(dir / "file") << "x";
    fs::create_directory(dir / "folder");
    // The link's target is never created. A check that follows links would report nothing here,
    // yet the name is taken.
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_TRUE(documents::anythingAt((dir / "file").string()));
    EXPECT_TRUE(documents::anythingAt((dir / "folder").string()));
    EXPECT_TRUE(documents::anythingAt((dir / "dangling").string()));
    EXPECT_FALSE(documents::anythingAt((dir / "gone").string()));
}
