// Settings files read and written by the Windows profile rules, on real files.

#include "settings/profile.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace varnok::settings {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Lines joined with the given line break.
std::string lines(std::initializer_list<std::string_view> ls, std::string_view eol)
{
    // The break follows the last line too, so the text ends with one.
    std::string out;
    for (std::string_view l : ls) {
        out.append(l);
        out.append(eol);
    }
    return out;
}

// Packs the awkward cases into one file: a key before any section, a commented key, a key given
// twice, and a section whose name returns in other capitals. The second byte of both Big5
// characters is 0x5C, the ASCII backslash, so a reader that took backslashes for escapes would
// spoil the value.
std::string sample(std::string_view eol)
{
    return lines({"; written by hand", "top=before any section", "[Privite]", "  UserID = A01 ",
                  "storeid=\t\"S 01\"", "quoted='x'", ";stockid=commented out", "empty=", "big5=\xB3\x5C\xA5\x5C",
                  "dup=first", "dup=second", "spaced key = v", "", "[other]", "stockid=W1", "[privite]",
                  "stockid=in a second section of the same name"},
                 eol);
}

struct ReadCase {
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
};

// The parameter is the line break, so the same table of reads runs on a CRLF file and on an LF
// file.
class ProfileRead : public ::testing::TestWithParam<const char*> {};

TEST_P(ProfileRead, FollowsTheWindowsRules)
{
    TempDir dir;
    const std::string path = (dir / "Halvane.ini").string();
    writeFile(path, sample(GetParam()));
    const ProfileFile ini(path);
    const ReadCase cases[] = {
        {"privite", "userid", "", "A01"},
        {"PRIVITE", "USERID", "", "A01"},        // names without regard to case
        {"privite", "storeid", "", "S 01"},      // blanks around dropped, quotes too, not inside
        {"privite", "quoted", "", "x"},
        {"privite", "stockid", "none", "none"},  // a comment is no key; only the first section counts
        {"privite", "empty", "none", ""},        // present and empty is not missing
        {"privite", "big5", "", "\xB3\x5C\xA5\x5C"},
        {"privite", "dup", "", "first"},
        {"privite", "spaced key", "", "v"},
        {"other", "stockid", "", "W1"},
        {"missing", "userid", "d", "d"},
        {"privite", "top", "d", "d"},            // lines before any section belong to none
        {" privite ", " userid ", "", "A01"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, c.defaultValue), c.expected) << c.section << "/" << c.key;
    // Names come back as the file spells them. The later [privite] adds neither a section nor a
    // key, and dup is listed once.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Privite", "other"}));
    EXPECT_EQ(ini.keys("PRIVITE"), (std::vector<std::string>{"UserID", "storeid", "quoted", "empty", "big5", "dup",
                                                              "spaced key"}));
}

// A test name may hold only letters, digits and underscores, so the breaks themselves cannot
// serve. The parameter becomes a std::string because comparing two char pointers would compare
// addresses.
INSTANTIATE_TEST_SUITE_P(LineBreaks, ProfileRead, ::testing::Values("\r\n", "\n"),
                         [](const auto& info) { return std::string(info.param) == "\n" ? "LF" : "CRLF"; });

TEST(ProfileFile, ReadsIntegers)
{
    TempDir dir;
    const std::string path = (dir / "PT600.ini").string();
    // The whole value has to be a number once blanks and quotes are off: "12abc" gives the default
    // -1, not 12. 99999999999 does not fit a 32-bit int and gives the default too.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {" 42 ", 42}, {"\"5\"", 5}, {"12abc", -1},
        {"", -1},   {"abc", -1}, {"99999999999", -1}, {"1.5", -1}, {"--1", -1}};
    for (auto [text, expected] : cases) {
        writeFile(path, std::string("[PT600]\r\nMODE=") + text + "\r\n");
        EXPECT_EQ(ProfileFile(path).readInteger("pt600", "mode", -1), expected) << "'" << text << "'";
    }
    // The file still holds the last case, which has no such key, so the caller's default comes
    // back.
    EXPECT_EQ(ProfileFile(path).readInteger("pt600", "class", 9), 9);
}

TEST(ProfileFile, MissingFileReadsAsDefaultsAndEachReadSeesTheFileAsItIsNow)
{
    TempDir dir;
    const std::string path = (dir / "Halvane.ini").string();
    // Made while there is no file: construction must succeed, and the reads below must go to the
    // disk each time instead of keeping what they saw before.
    const ProfileFile ini(path);
    EXPECT_EQ(ini.readString("privite", "userid", "none"), "none");
    EXPECT_EQ(ini.readInteger("privite", "userid", 3), 3);
    EXPECT_TRUE(ini.sections().empty());

    writeFile(path, "[privite]\nuserid=A01\n");
    EXPECT_EQ(ini.readString("privite", "userid"), "A01");
    writeFile(path, "[privite]\n");
    // Without a third argument, the default for a missing key is the empty string.
    EXPECT_EQ(ini.readString("privite", "userid"), "");
}

// An empty before stands for no file at all; after is the complete content expected, compared byte
// for byte.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(ProfileFile, AWriteChangesOneKeyAndKeepsEveryOtherLineByteForByte)
{
    // Has an indented key, blanks around an equals sign, a trailing blank and an empty line,
    // details that a parse and rewrite of the whole file would lose.
    const std::string crlf = lines({"; driver settings", "[PT600]", "  Mode = 5", "other=x ", "", "[Next]", "k=v"}, "\r\n");
    // The changed line keeps its indent and its spelling but loses the blanks around the sign: "
    // Mode = 5" becomes "  Mode=0". A new key goes above the empty line that ends its section, and
    // a new section gets an empty line before it. An existing file keeps its own line break, and a
    // last line without one receives it before a key is added. A file made from nothing uses CRLF.
    const WriteCase cases[] = {
        {"existing key, its name as spelled there", crlf, "pt600", "MODE", "0",
         lines({"; driver settings", "[PT600]", "  Mode=0", "other=x ", "", "[Next]", "k=v"}, "\r\n")},
        {"new key after the section's last line", crlf, "PT600", "CLASS", "2",
         lines({"; driver settings", "[PT600]", "  Mode = 5", "other=x ", "CLASS=2", "", "[Next]", "k=v"}, "\r\n")},
        {"new section at the end", crlf, "Extra", "a", "1",
         lines({"; driver settings", "[PT600]", "  Mode = 5", "other=x ", "", "[Next]", "k=v", "", "[Extra]", "a=1"},
               "\r\n")},
        {"LF file stays LF, last line without a break", "[PT600]\nMODE=1", "PT600", "CLASS", "2",
         "[PT600]\nMODE=1\nCLASS=2\n"},
        {"Big5 value as bytes", "[privite]\n", "privite", "userid", "\xB3\x5C", "[privite]\nuserid=\xB3\x5C\n"},
        {"a new file", "", "PT600", "MODE", "0", "[PT600]\r\nMODE=0\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = (dir / "PT600.ini").string();
        if (!c.before.empty())
            writeFile(path, c.before);
        // The arguments may differ in case from the file, as "pt600" and "MODE" do in the first
        // case.
        ProfileFile(path).writeString(c.section, c.key, c.value);
        EXPECT_EQ(readFile(path), c.after);
    }
}

TEST(ProfileFile, CreatesAMissingFileAndKeepsAnExistingFilesPermissions)
{
    TempDir dir;
    const std::string path = (dir / "PT600.ini").string();
    ProfileFile ini(path);
    // The first write has to create the file; the second must find the section and add to it.
    ini.writeInteger("PT600", "MODE", 0);
    ini.writeInteger("PT600", "CLASS", 2);
    EXPECT_EQ(readFile(path), "[PT600]\r\nMODE=0\r\nCLASS=2\r\n");
    EXPECT_EQ(ini.readInteger("PT600", "CLASS", -1), 2);

    // 0604 is a mode that a newly created file would hardly get by default, so finding it
    // afterwards shows that the permissions were carried over. The mask 0777 below strips the file
    // type from st_mode.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ini.writeInteger("PT600", "MODE", 1);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // The folder should hold PT600.ini and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1) << "a temporary file was left";
}

TEST(ProfileFile, WritesThroughASymbolicLink)
{
    TempDir dir;
    const std::string target = (dir / "real.ini").string();
    const std::string link = (dir / "PT600.ini").string();
    writeFile(target, "[PT600]\nMODE=1\n");
    std::filesystem::create_symlink(target, link);
    // Renaming a new file onto the given path would replace the link by a regular file and leave
    // the target with MODE=1. The checks below cover both.
    ProfileFile(link).writeInteger("PT600", "MODE", 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), "[PT600]\nMODE=0\n");
}

TEST(ProfileFile, AFailedWriteNamesTheFile)
{
    TempDir dir;
    // Tests may run as root, who may write anywhere; a folder that is a regular file stops anyone.
    writeFile(dir / "host", "not a folder");
    const std::string path = (dir / "host" / "PT600.ini").string();
    try {
        ProfileFile(path).writeInteger("PT600", "MODE", 0);
        // Reached only when the write did not throw.
        FAIL() << "wrote into a file's path";
    } catch (const ProfileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write settings file " + path + ": Not a directory");
    }

    // Nothing from outside may add lines to the file.
    const std::string ini = (dir / "PT600.ini").string();
    // Each of these would change how the file reads. A line break in a value, key or section
    // starts a new line, "a=b" would come back as key a, and "[x]" would look like a section. A
    // key without a name is refused as well.
    const std::tuple<const char*, const char*, const char*> refused[] = {
        {"PT600", "MODE", "0\r\n[evil]"}, {"PT600", "MO\nDE", "0"}, {"PT600", "a=b", "0"},
        {"PT\n600", "MODE", "0"},        {"PT600", "", "0"},        {"PT600", "[x]", "0"},
    };
    for (auto [section, key, value] : refused) {
        try {
            ProfileFile(ini).writeString(section, key, value);
            ADD_FAILURE() << "wrote " << key << "=" << value;
        } catch (const ProfileError& e) {
            // rfind with position 0 tests whether the message begins with this text; the reason
            // after it is left open.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot write settings file " + ini + ": ", 0), 0u) << e.what();
        }
    }
    // The refusal must come before the file is created, not after an empty one has been left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST(ProfileFile, AReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    // Whoever runs the tests: a file that nobody may write stays as it is, also for root.
    for (const auto perms : {std::filesystem::perms::owner_read | std::filesystem::perms::group_read,
                             std::filesystem::perms::none}) {
        const std::string ini = (dir / "PT600.ini").string();
        writeFile(ini, "[PT600]\nMODE=5\n");
        // Replacing a file by renaming takes rights on the folder, not on the file, and root
        // passes ordinary permission checks. The refusal therefore has to come from looking at the
        // file's own mode.
        std::filesystem::permissions(ini, perms);
        try {
            ProfileFile(ini).writeInteger("PT600", "MODE", 0);
            ADD_FAILURE() << "replaced a read-only file";
        } catch (const ProfileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write settings file " + ini + ": Permission denied");
        }
        // Gives the owner access again, since the second mode would keep an ordinary user from
        // reading the content back.
        std::filesystem::permissions(ini, std::filesystem::perms::owner_all);
        EXPECT_EQ(readFile(ini), "[PT600]\nMODE=5\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1) << "a temporary file is left";
        // The next round creates the file anew under the same name.
        std::filesystem::remove(ini);
    }
}

TEST(ProfileFile, AnUnreadableFileIsAnErrorNamingItAndNeverBlocks)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A reader
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {{"folder.ini", "Is a directory"},
                                                         {"pipe.ini", "it is not a regular file"}};
    for (const auto& [name, why] : cases) {
        const std::string path = (dir / name).string();
        try {
            // The result does not matter: even a read with a default has to throw here, unlike a
            // read of a missing file.
            ProfileFile(path).readString("privite", "userid");
            ADD_FAILURE() << name;
        } catch (const ProfileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read settings file " + path + ": " + why);
        }
    }
}

} // namespace
} // namespace varnok::settings
