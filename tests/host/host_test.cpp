/*
 * Runs the built host program as a child process through the shell and judges it by its exit
 * status, its output, the PNG it renders and the files it leaves. Each test makes its own
 * HostFolder, and calls layOut first where the window needs the demo's database and settings. Runs
 * without a message box go through run, which joins both output streams; failures a clerk would
 * see go through runFailing, which preloads the box reader and keeps standard error apart. The
 * tests that switch account need root, and the login test needs a server; they skip themselves
 * otherwise.
 */
#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// What a finished command left: exitCode is -1 when it did not exit by itself, and output holds
// standard output and standard error as one text.
struct RunResult {
    int exitCode;
    std::string output;
};

// The redirection is added at the end of the text, so in a command such as "cd X && env Y" it
// applies to the last part only.
RunResult run(const std::string& command)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    // Reads until the pipe closes before waiting in pclose, since a child with much to say would
    // otherwise block on a full pipe.
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A host folder with the host program and the module, and a blank in its name.
struct HostFolder {
    // Because of the blank, each path put into a shell command needs its quotes. Being a member
    // with its own initializer, the folder exists before the constructor copies into it.
    varnok::test::TempDir dir{"varnok host"};
    HostFolder()
    {
        // The tests change and remove files, so they work on copies. copy_file throws when a
        // program has not been built, which fails the test at once.
        for (const char* f : {"varnok-host", "VARNOK.so", "PTRESULT.so", "PTPLAN.so", "varnok-demo"})
            fs::copy_file(fs::path(VARNOK_BIN_DIR) / f, dir / f);
    }
    int layOut() const { return layOut(dir.path()); }
    // Gives the raw status of std::system, where 0 means that the demo program succeeded. Only its
    // standard output is dropped; its errors still show in the test log.
    int layOut(const fs::path& folder) const
    {
        return std::system(("'" + (dir / "varnok-demo").string() + "' '" + folder.string() + "' >/dev/null").c_str());
    }
    // Already quoted for the shell; callers add options after it, each with its own leading blank.
    std::string host() const { return "'" + (dir / "varnok-host").string() + "'"; }
};

// Collects the names of files and folders at every depth, relative to the folder. Two equal
// listings mean that nothing was added, removed or renamed; changed contents do not show.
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
    // Both display variables are removed, so the picture cannot come from a desktop session that
    // happens to be running the tests.
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + h.host() + " --screenshot '" + png + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    QImage image(QString::fromStdString(png));
    // An image that could not be loaded has the size 0 by 0, so this also fails when no PNG was
    // written.
    EXPECT_EQ(image.size(), QSize(792, 487));
}

// The size tells the windows apart: 980 by 600 here, against 792 by 487 when no module is named.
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
        // The triggers go first, because Firebird refuses to drop an exception or a table that a
        // remaining trigger still uses.
        for (const char* trigger : {"PT_MASTER_BD_RESULTS", "PT_MASTER_BD_LEDGER", "PT_MASTER_BU_SEALED",
                                    "PT_SUB_BIUD_SEALED", "PT_COUNT_BI_STAMP", "PT_COUNT_BI_SEALED",
                                    "PT_COUNT_BUD_LEDGER", "PT_COUNT_AI_LINES", "PT_RECOUNT_BIUD_SEALED",
                                    "PT_TOLERANCE_BIUD_SEALED"})
            db.executeImmediate(std::string("DROP TRIGGER ") + trigger);
        db.executeImmediate("DROP EXCEPTION E_PT_ADJUSTED");
        db.executeImmediate("DROP EXCEPTION E_PT_LEDGER");
        for (const char* table : {"PT_APPLY", "PT_TOLERANCE", "PT_RECOUNT", "PT_COUNT"})
            db.executeImmediate(std::string("DROP TABLE ") + table);
        // The connection is given up before the demo program, another process, opens the same
        // database file.
        db.detach();
    }
    // The same program is run on the folder it has already laid out, so it meets an existing
    // database that lacks tables.
    RunResult again = run("'" + (h.dir / "varnok-demo").string() + "' '" + h.dir.path().string() + "'");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    // One of the four dropped tables stands for all of them here; the results window is then
    // opened on the completed database.
    EXPECT_NE(again.output.find("added table PT_RECOUNT"), std::string::npos) << again.output;
    const std::string png = (h.dir / "results.png").string();
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + h.host() + " --module PTRESULT --screenshot '" + png + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A third run finds nothing to add.
    RunResult third = run("'" + (h.dir / "varnok-demo").string() + "' '" + h.dir.path().string() + "'");
    EXPECT_EQ(third.exitCode, 0);
    // run joins standard error to the output, so an empty text means no warning either.
    EXPECT_EQ(third.output, "") << third.output;
}

TEST(Host, ADemoFolderIsLaidOutAsAWorkstationFolderAndTheWindowOpensOnIt)
{
    // As a clerk's program: the database's own lock folder, beside it.
    HostFolder h;
    varnok::test::TempDir station{"varnok station"};
    // Put before the demo program and the host alike, so that both work with the same lock
    // setting.
    const std::string clerk = "env FIREBIRD_LOCK= VARNOK_DERIVED_FIREBIRD_LOCK= ";
    RunResult made = run(clerk + "'" + (h.dir / "varnok-demo").string() + "' '" + station.path().string() + "'");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // fs::status follows links and its permissions include the set-group-id bit, which the check
    // for 02770 needs. For a path that does not exist it gives a value that matches none of the
    // modes below.
    const auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()); };
    // The link is read, not followed: its target must be the relative "data/..." path, and the
    // file behind it need not exist yet.
    for (const char* written : {"PT600.ini", "temppdt.dat", "pt600-taken.txt", "pt600-rejects.txt"}) {
        EXPECT_TRUE(fs::is_symlink(station / written)) << written;
        EXPECT_EQ(fs::read_symlink(station / written), fs::path("data") / written);
    }
    // Group members may write these two, while the files of the next loop are only readable to
    // them (0640).
    for (const char* ready : {"PT600.ini", "temppdt.dat"})
        EXPECT_EQ(mode(station / "data" / ready), 0660u) << ready;
    for (const char* read : {"Power.dat", "Halvane.ini", "dbxconnections.ini"})
        EXPECT_EQ(mode(station / read), 0640u) << read;
    // The leading 2 is the set-group-id bit: on Linux, files made in this folder take the folder's
    // group instead of their maker's, which keeps them shared.
    EXPECT_EQ(mode(station / "data"), 02770u);
    EXPECT_TRUE(fs::is_directory(station / "data" / "varnok-demo.fdb.lock"));

    // The options are pasted straight after the quoted program name, hence the leading blank in
    // each; the empty one opens the default window.
    for (const char* window : {"", " --module PTRESULT", " --module PTPLAN"}) {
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
    // QT_QPA_PLATFORM goes too, since a test environment that sets it to offscreen would let the
    // window open without a display.
    RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + h.host());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

TEST(Host, AFailedCallPrintsTheErrorAndExitsNonZero)
{
    HostFolder h; // no connections file
    // VARNOK_CONNECTIONS is removed because it could name a connections file elsewhere, and the
    // missing one in this folder would not be noticed.
    RunResult r = run("env -u VARNOK_CONNECTIONS " + h.host() + " --screenshot '" + (h.dir / "x.png").string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    // In the words the module chose, the clerk's.
    EXPECT_NE(r.output.find("沒有連線設定：連線設定檔 " + h.dir.path().string() + "/dbxconnections.ini 不存在"),
              std::string::npos)
        << r.output;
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
    // Only the station is laid out. The program folder keeps nothing but the copied programs, so a
    // host that looked there for its side files would fail.
    ASSERT_EQ(h.layOut(station.path()), 0);
    const std::string quoted = "'" + station.path().string() + "'";
    // The relative case starts in the station's parent and names the station by its last part. In
    // the last case VARNOK_HOME points nowhere, which alone would be refused, so success shows
    // that the option wins.
    const Case cases[] = {
        {"--folder", "env -u VARNOK_HOME ", " --folder " + quoted},
        {"--folder, relative", "cd '" + station.path().parent_path().string() + "' && env -u VARNOK_HOME ",
         " --folder '" + station.path().filename().string() + "'"},
        {"VARNOK_HOME", "env VARNOK_HOME=" + quoted + " ", ""},
        {"--folder over VARNOK_HOME", "env VARNOK_HOME=/nonexistent ", " --folder " + quoted},
    };
    // Taken before the first run; each case is compared with it, so a file left behind by one run
    // fails that case and those after it.
    const std::set<std::string> programs = listing(h.dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path png = station / "window.png";
        // Without this, the picture of the case before would satisfy the size check even if this
        // run wrote none.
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
    // Exit status 1 alone would not tell these refusals apart from other failures, so each case
    // also names words of its own reason.
    const Case cases[] = {
        {"missing folder", "env -u VARNOK_HOME " + h.host() + " --folder /nonexistent/station", "does not exist"},
        {"missing VARNOK_HOME", "env VARNOK_HOME=/nonexistent/station " + h.host(), "does not exist"},
        {"relative VARNOK_HOME", "env VARNOK_HOME=station " + h.host(), "absolute path"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.command + " --screenshot /dev/null");
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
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
    // The words may come in any order and on either stream. The last one is this test's own
    // folder, so the help has to print the real path and not a fixed text.
    for (const std::string& word : words)
        EXPECT_NE(r.output.find(word), std::string::npos) << word << "\n" << r.output;
}

namespace {

// What a clerk at a display meets when a window does not open: the host runs on the offscreen
// platform with the box reader preloaded in front of its message box.
struct Failed {
    // Stays -1 when the host did not exit by itself, which none of the expected codes equals.
    int exitCode = -1;
    std::string caption; ///< of the box; empty when none was shown
    std::string box;     ///< its text
    std::string err;     ///< standard error
};

// The sanitizer's runtime need not come first when the box reader is preloaded before it.
std::string boxReaderEnvironment()
{
    // Options already set are kept and the new one is added after them, separated by a colon. With
    // none set the text starts with the colon.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS='" + std::string(asan ? asan : "") + ":verify_asan_link_order=0' LD_PRELOAD='" +
           VARNOK_BOXREADER + "' QT_QPA_PLATFORM=offscreen";
}

// `prefix` comes before the host program (another account, an environment), `options` after it.
Failed runFailing(const HostFolder& h, const std::string& prefix, const std::string& options,
                  const std::string& png = {})
{
    // Standard error goes to a file, so that it cannot mix with the lines the box reader prints on
    // standard output. The shell opens that file before the prefix changes the account, so the
    // clerk needs no right to write in the folder.
    const fs::path err = h.dir / "stderr.txt";
    // The box reader's variables come after the prefix, so LD_PRELOAD reaches the host but not the
    // setpriv that a prefix may start.
    const std::string command = prefix + "env " + boxReaderEnvironment() +
                                (png.empty() ? "" : " VARNOK_TEST_BOX_PNG='" + png + "'") + " " + h.host() + " " +
                                options + " 2>'" + err.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    const int status = pclose(p);
    Failed f;
    f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the child has finished writing.
    f.err = varnok::test::readFile(err);
    // Takes the first box only. From "box: T\nA\nB\nend of box", the first line end is at 6, so
    // the caption is the one character from 5, "T". The end mark is found at 10, so the text is
    // the 3 characters from 7, "A\nB".
    if (const std::size_t at = out.find("box: "); at != std::string::npos) {
        const std::size_t eol = out.find('\n', at);
        const std::size_t end = out.find("\nend of box", eol);
        f.caption = out.substr(at + 5, eol - at - 5);
        // When the end mark is absent, the rest of the output is taken as the text, so a failed
        // check can still show it.
        f.box = out.substr(eol + 1, end == std::string::npos ? std::string::npos : end - eol - 1);
    }
    return f;
}

// What comes before a command run as another account, nobody, in no group of ours. The folders
// this process made for its own use (the engine's, Qt's runtime folder) are not that account's.
std::string asClerk()
{
    // Changing the user id needs root, which is why the tests using this skip for other accounts.
    // --clear-groups matters because root's supplementary groups would otherwise stay with the
    // process and open folders to the clerk.
    return "env -u FIREBIRD -u FIREBIRD_LOCK -u XDG_RUNTIME_DIR setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

// Connections of the demo folder `folder` pointing at `database`.
void pointAt(const fs::path& folder, const std::string& database)
{
    // Replaces the first Database line and keeps the rest. In "[Tolmar]\nDatabase=a\nX" the line
    // starts at the newline at 8 and ends at the newline at 19, so the parts up to 8 and from 19
    // are kept. The key must not be on the first line, and a newline must follow its value.
    std::string ini = varnok::test::readFile(folder / "dbxconnections.ini");
    const std::size_t at = ini.find("\nDatabase=");
    const std::size_t eol = ini.find('\n', at + 1);
    varnok::test::writeFile(folder / "dbxconnections.ini", ini.substr(0, at) + "\nDatabase=" + database + ini.substr(eol));
}

} // namespace

TEST(Host, AWindowThatCannotOpenSaysWhyInABoxAndOnStandardError)
{
    // prepare spoils the laid-out folder in one way, prefix and options shape the command, and the
    // last three are what the clerk must be told.
    struct Case {
        const char* what;
        std::function<void(const HostFolder&)> prepare;
        std::string prefix;
        std::string options;
        const char* caption;
        std::string box; // words of the box
        const char* err; // words on standard error
    };
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    const std::string folder = h.dir.path().string();
    const auto none = [](const HostFolder&) {};
    // The case without a server names port 1 on the local machine, where no server is expected, so
    // the attempt fails quickly.
    const Case cases[] = {
        {"no connections file", [](const HostFolder& h) { fs::remove(h.dir / "dbxconnections.ini"); }, "", "",
         "盤點單據", "視窗無法開啟：\n沒有連線設定：連線設定檔 " + folder + "/dbxconnections.ini 不存在",
         "沒有連線設定"},
        {"the results window, no database file",
         [](const HostFolder& h) { pointAt(h.dir.path(), (h.dir / "data" / "gone.fdb").string()); }, "",
         "--module PTRESULT", "盤點結果", "無法開啟資料庫檔案。\nI/O error", "gone.fdb"},
        {"the count planner, no database file",
         [](const HostFolder& h) { pointAt(h.dir.path(), (h.dir / "data" / "gone.fdb").string()); }, "",
         "--module PTPLAN", "盤點計畫", "無法開啟資料庫檔案。\nI/O error", "gone.fdb"},
        {"no server", [](const HostFolder& h) { pointAt(h.dir.path(), "127.0.0.1/1:/srv/varnok/store.fdb"); }, "", "",
         "盤點單據", "無法連線到資料庫伺服器。\nUnable to complete network request to host \"127.0.0.1\"", "127.0.0.1"},
        {"no workstation folder", none, "env -u VARNOK_HOME ", "--folder /nonexistent/station", "盤點單據",
         "工作站資料夾 /nonexistent/station 不存在", "the workstation folder /nonexistent/station does not exist"},
        {"a relative VARNOK_HOME", none, "env VARNOK_HOME=station ", "", "盤點單據",
         "VARNOK_HOME 必須以完整路徑指定工作站資料夾，不能是「station」", "absolute path"},
        {"a module that does not load", none, "", "--module NOSUCH", "NOSUCH", "無法載入 ", "cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Laid out again for each case: the first one removes the connections file, and pointAt in
        // the next has to find it there to edit it.
        ASSERT_EQ(h.layOut(), 0);
        c.prepare(h);
        const Failed f = runFailing(h, "env -u VARNOK_CONNECTIONS " + c.prefix, c.options);
        EXPECT_EQ(f.exitCode, 1) << f.err;
        EXPECT_EQ(f.caption, c.caption);
        // Only part of the text is compared, as the box goes on after the reason, for example with
        // the workstation folder.
        EXPECT_NE(f.box.find(c.box), std::string::npos) << f.box;
        EXPECT_NE(f.err.find(c.err), std::string::npos) << f.err;
    }
    // Rendering a screenshot, nobody could answer a box: the reason goes to standard error alone.
    fs::remove(h.dir / "dbxconnections.ini");
    // An empty caption means that the box reader saw no box.
    const Failed quiet = runFailing(h, "env -u VARNOK_CONNECTIONS ", "--screenshot '" + (h.dir / "x.png").string() + "'");
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.caption, "");
    EXPECT_NE(quiet.err.find("沒有連線設定"), std::string::npos) << quiet.err;
}

TEST(Host, TheBoxShowsTheReasonAndTheSeedsOwnButton)
{
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    fs::remove(h.dir / "dbxconnections.ini");
    const std::string png = (h.dir / "box.png").string();
    const Failed f = runFailing(h, "env -u VARNOK_CONNECTIONS ", "", png);
    // Stops here when no box came up, since the text and the picture would then be missing as
    // well.
    ASSERT_EQ(f.caption, "盤點單據") << f.err;
    EXPECT_NE(f.box.find("\n\n工作站資料夾：" + h.dir.path().string() + "/"), std::string::npos) << f.box;
    const QImage image(QString::fromStdString(png));
    // Lower bounds only, because the box's size depends on the fonts of the machine. A missing
    // picture has width 0 and fails too.
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 60);
}

// A clerk outside the group of a shared workstation folder, or one whose file is not his to read:
// the reason is the system's, and a file that is there is never called missing.
TEST(Host, WhatAnotherAccountMayNotReadIsCalledUnreadableNotMissing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run the host as another account (setpriv)";
    // Mode 0755: everyone may enter and read, only the owner may write.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec;
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    // The programs are the clerk's to run; the demo's files are the administrator's.
    fs::permissions(h.dir.path(), open);
    fs::permissions(h.dir / "dbxconnections.ini", fs::perms::owner_read | fs::perms::owner_write);
    // The store's folder, shared by a group the clerk is not in.
    varnok::test::TempDir shared{"varnok shared"};
    // Mode 02770, with root as owner and group since root runs the test; the clerk falls under
    // "others" and gets nothing.
    fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid);
    // A connections file in a folder closed to the clerk.
    varnok::test::TempDir closed{"varnok closed"};
    fs::copy_file(h.dir / "dbxconnections.ini", closed / "dbxconnections.ini");
    // 0755 without the execute bits is 0644, set outright because the source had just been made
    // 0600. The file itself is thus readable to anyone, and the refusal has to come from the
    // folder around it.
    fs::permissions(closed / "dbxconnections.ini", open & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);

    // A database file of a group the clerk is not in, named by a connections file he may read:
    // the file's lock folder is not his to use.
    varnok::test::TempDir store{"varnok store"};
    fs::permissions(store.path(), open);
    fs::copy_file(h.dir / "data" / "varnok-demo.fdb", store / "store.fdb");
    // Adds the write bits to 0755, giving 0777, so the mode of the database file cannot be what
    // stops the clerk.
    fs::permissions(store / "store.fdb", open | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    fs::copy_file(h.dir / "dbxconnections.ini", store / "dbxconnections.ini");
    fs::permissions(store / "dbxconnections.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                      fs::perms::others_read);
    pointAt(store.path(), (store / "store.fdb").string());

    struct Case {
        const char* what;
        std::string environment;
        std::string options;
        std::string box;
        std::string err;
    };
    const std::string folder = h.dir.path().string();
    const Case cases[] = {
        {"a folder of a group the clerk is not in", "", "--folder '" + shared.path().string() + "'",
         "無法讀取工作站資料夾 " + shared.path().string() +
             "：沒有存取權限（這個資料夾只開放給群組 root，目前登入的帳號不在其中；剛加入群組的帳號必須登出再登入）",
         "you may not read the workstation folder " + shared.path().string() + ": Permission denied"},
        {"a connections file of the administrator's alone", "", "",
         "沒有連線設定：無法讀取連線設定檔 " + folder + "/dbxconnections.ini：沒有存取權限", "沒有存取權限"},
        {"a connections file in a folder closed to the clerk",
         "VARNOK_CONNECTIONS='" + (closed / "dbxconnections.ini").string() + "' ", "",
         "沒有連線設定：無法讀取連線設定檔 " + closed.path().string() + "/dbxconnections.ini：沒有存取權限",
         "沒有存取權限"},
        {"a database file of a group the clerk is not in",
         "VARNOK_CONNECTIONS='" + (store / "dbxconnections.ini").string() + "' ", "",
         "這個帳號不在資料庫檔案 " + (store / "store.fdb").string() + " 所屬的群組 root 中，所以不能開啟這個檔案",
         "這個帳號不在資料庫檔案"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // env removes the variable before it applies the assignments that follow, so a case that
        // names its own connections file still gets it, and the others see none.
        const Failed f = runFailing(h, asClerk() + "env -u VARNOK_CONNECTIONS " + c.environment, c.options);
        EXPECT_EQ(f.exitCode, 1) << f.err;
        EXPECT_NE(f.box.find(c.box), std::string::npos) << f.box;
        // The word for "does not exist" must not appear: it would send the clerk looking for a
        // file that is there.
        EXPECT_EQ(f.box.find("不存在"), std::string::npos) << f.box;
        EXPECT_NE(f.err.find(c.err), std::string::npos) << f.err;
    }
}

// Side files read while the window is made: it still opens, and its box names the file with the
// system's reason. The window renders itself offscreen, so its boxes go to standard error.
TEST(Host, ASideFileTheClerkMayNotReadIsNamedWithTheSystemsReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run the host as another account (setpriv)";
    HostFolder h;
    fs::permissions(h.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    varnok::test::TempDir station{"varnok station"};
    ASSERT_EQ(h.layOut(station.path()), 0);
    // The clerk's own workstation, but for the one file that is not his.
    ASSERT_EQ(std::system(("chown -R 65534:65534 '" + station.path().string() + "'").c_str()), 0);
    struct Case {
        const char* file;
        const char* says; // before the file's path
    };
    const Case cases[] = {{"Halvane.ini", "無法讀取設定檔 "}, {"Power.dat", "無法開啟檔案 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Comparing addresses picks out the case being run: its file goes to root and the other
        // one back to the clerk. In the second pass Power.dat is root's and Halvane.ini is the
        // clerk's again, so only one file is unreadable at a time.
        for (const Case& other : cases)
            ASSERT_EQ(chown((station / other.file).c_str(), &other == &c ? 0 : 65534, 65534), 0);
        // The group of the file is still the clerk's, so a group read bit would let him in; 0600
        // leaves root alone.
        fs::permissions(station / c.file, fs::perms::owner_read | fs::perms::owner_write);
        const RunResult r = run(asClerk() + "env -u VARNOK_CONNECTIONS -u VARNOK_HOME " + h.host() + " --folder '" +
                                station.path().string() + "' --screenshot '" + (station / "window.png").string() + "'");
        // Unlike a bad connection, an unreadable side file does not stop the window, so success is
        // expected along with the message.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.says + (station / c.file).string() + "：沒有存取權限"), std::string::npos) << r.output;
    }
}

// The test server refuses a password it does not know: the box says the login was refused.
TEST(Host, ALoginTheServerRefusesIsSaidSo)
{
    // All three conditions are needed, because the values are joined into strings below, and a
    // null pointer cannot be.
    const char* server = std::getenv("VARNOK_FB_SERVER");
    const char* user = std::getenv("VARNOK_FB_SERVER_USER");
    if (!server || !*server || !user)
        GTEST_SKIP() << "no test server: scripts/test starts one (VARNOK_FB_SERVER)";
    HostFolder h;
    ASSERT_EQ(h.layOut(), 0);
    // "host:path" makes Firebird log in over the network, where the server checks the password.
    pointAt(h.dir.path(), std::string(server) + ":/srv/varnok/store.fdb");
    std::string ini = varnok::test::readFile(h.dir / "dbxconnections.ini");
    const std::size_t at = ini.find("\nUser_Name=");
    // Edits the User_Name line the way pointAt edits Database, on the file pointAt has just
    // written. The user is the server's own, so the password is the part that is wrong.
    ini = ini.substr(0, at) + "\nUser_Name=" + user + ini.substr(ini.find('\n', at + 1));
    varnok::test::writeFile(h.dir / "dbxconnections.ini", ini);
    const Failed f = runFailing(h, "env -u VARNOK_CONNECTIONS ISC_PASSWORD=not-the-password ", "");
    EXPECT_EQ(f.exitCode, 1) << f.err;
    // The clerk's sentence has to come first and the database's own message on the line after it.
    EXPECT_NE(f.box.find("視窗無法開啟：\n資料庫拒絕了這個帳號的登入。\nYour user name and password are not defined"),
              std::string::npos)
        << f.box;
}
