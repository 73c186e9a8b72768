/*
 * Checks how a workstation finds its settings: which folder holds the side files, and what is read
 * from the settings file there. The reading tests write a file in a temporary folder and compare
 * the three ids, which stay Big5 bytes until the test decodes them. The folder test changes an
 * environment variable and the override of the program folder, both shared by the whole process,
 * and has to undo them at its end.
 */
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"
#include "settings/workstation.h"

#include "data/textcodec.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace varnok::settings {
namespace {

// The expected ids are UTF-16, so a failure shows readable text and not Big5 bytes.
struct Case {
    const char* what;
    const char* content; // nullptr: no file
    const char16_t* userId;
    const char16_t* storeId;
    const char16_t* stockId;
};

TEST(WorkstationSettings, ReadsThePriviteSection)
{
    // A missing file, section or key is no error: the ids concerned are empty and the others are
    // still read.
    const Case cases[] = {
        {"all three", "[privite]\r\nuserid=U01\r\nstoreid=S01\r\nstockid=W01\r\n", u"U01", u"S01", u"W01"},
        {"section in capitals, Big5 value", "[PRIVITE]\r\nUSERID=\xB3\x5C\xA5\x5C\r\nstoreid = S01 \r\nstockid=W01\r\n",
         u"許功", u"S01", u"W01"},
        {"no such section", "[other]\r\nuserid=U01\r\n", u"", u"", u""},
        {"no stockid", "[privite]\nuserid=U01\nstoreid=S01\n", u"U01", u"S01", u""},
        {"no file", nullptr, u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that "no file" cannot find the file of the case before.
        test::TempDir dir;
        const std::string path = (dir / kWorkstationSettingsFile).string();
        if (c.content)
            test::writeFile(path, c.content);
        const WorkstationSettings s = readWorkstationSettings(path);
        EXPECT_EQ(data::fromBig5(s.userId), QString::fromUtf16(c.userId));
        EXPECT_EQ(data::fromBig5(s.storeId), QString::fromUtf16(c.storeId));
        EXPECT_EQ(data::fromBig5(s.stockId), QString::fromUtf16(c.stockId));
    }
}

TEST(WorkstationSettings, AKeyRemovedBetweenReadsIsEmptyTheSecondTime)
{
    test::TempDir dir;
    const std::string path = (dir / kWorkstationSettingsFile).string();
    test::writeFile(path, "[privite]\nuserid=U01\nstockid=W01\n");
    EXPECT_EQ(readWorkstationSettings(path).stockId, "W01");
    // Writes the file again without stockid; a value kept from the first read would show up as
    // W01.
    test::writeFile(path, "[privite]\nuserid=U01\n");
    EXPECT_EQ(readWorkstationSettings(path).stockId, "");
}

TEST(HostFolder, IsTheFolderVarnokHomeNamesElseTheProgramsOwn)
{
    // Hides the Case declared above within this test.
    struct Case {
        const char* what;
        const char* home; // nullptr: unset
        const char* folder; // nullptr: refused
    };
    const Case cases[] = {
        {"unset", nullptr, "/opt/varnok/"},
        {"empty", "", "/opt/varnok/"},
        {"absolute", "/var/lib/varnok", "/var/lib/varnok/"},
        {"with its separator", "/var/lib/varnok/", "/var/lib/varnok/"},
        {"relative", "station", nullptr},
    };
    // Stands in for the folder of the running program. It is given without a final separator, yet
    // the folder is expected with one, because sideFile puts the name straight after it.
    overrideHostFolderForTesting("/opt/varnok");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty variable counts like an unset one, and both cases need the variable put in
        // order since the case before may have left a value.
        if (c.home)
            setenv(kWorkstationFolderVariable, c.home, 1);
        else
            unsetenv(kWorkstationFolderVariable);
        if (c.folder) {
            EXPECT_EQ(hostFolder(), c.folder);
            EXPECT_EQ(sideFile(kWorkstationSettingsFile), std::string(c.folder) + kWorkstationSettingsFile);
        } else {
            // A relative folder would depend on the current directory, so it is refused with an
            // exception and no fallback.
            EXPECT_THROW(hostFolder(), std::runtime_error);
        }
        // The programs stay where they are, whichever folder the side files are in.
        EXPECT_EQ(programFile(kReportProgram), "/opt/varnok/RptDlg");
    }
    // Puts the process back for the tests that run after this one.
    unsetenv(kWorkstationFolderVariable);
    overrideHostFolderForTesting({});
}

} // namespace
} // namespace varnok::settings
