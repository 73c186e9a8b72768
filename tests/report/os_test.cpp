// Starting the report program and finding its window: real processes, a real registry folder,
// a real X server when one can be started.
#include "platform/os.h"
#include "tests/support/qtgtest.h"
#include "tests/support/tempdir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using varnok::platform::isWindowTitleOpen;
using varnok::platform::startDetached;
using varnok::platform::WindowTitleRegistration;
using varnok::test::TempDir;

namespace {

// The path is compiled in as a string literal. The helper is both run directly as a child process
// and copied under another name where the program's own path is under test.
const QString kHelper = QStringLiteral(VARNOK_OS_HELPER);

// Each test has a registry of its own: XDG_RUNTIME_DIR points into a fresh folder.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the value and whether it was set are read before the variable is overwritten. An
        // unset variable and one set to nothing both read as an empty QByteArray, so the flag is
        // what lets TearDown tell them apart.
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
    }
    void TearDown() override
    {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // The fixture only names this folder and never creates it, so a test that lists it relies on a
    // registration having made it first.
    fs::path folder() const { return runtime_.path() / "varnok-windows"; }

    TempDir runtime_{"varnok-runtime"};
    QByteArray saved_;
    bool hadRuntime_ = false;
};

std::vector<std::string> nulSeparated(const std::string& bytes)
{
    // An argument counts only once its NUL is found, so bytes after the last NUL are dropped while
    // empty arguments survive: "a\0\0b\0" gives "a", "" and "b".
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Polls every 20 ms, so the default allows 500 looks. Existence is enough to read the file,
// because the helper writes a ".part" file and renames it when it is complete.
bool waitForFile(const fs::path& p, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (fs::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A helper started as a real child process, its first line read.
struct Helper {
    QProcess process;
    // The default environment is taken at each call, so a helper started inside a Registry test
    // inherits that test's XDG_RUNTIME_DIR and shares its registry.
    Helper(const QStringList& args, const QString& expected, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(env);
        process.start(kHelper, args);
        // The steps short-circuit: no output is awaited from a process that did not start. The
        // result is kept in ok for the test to assert, since a fatal gtest assertion cannot be
        // used in a constructor.
        ok = process.waitForStarted() && process.waitForReadyRead(10000) &&
             process.readLine().trimmed() == expected.toUtf8();
    }
    // The waiting modes never end by themselves, so the helper is killed. Waiting for its end
    // means its locks and connections are released by the kernel before the next statement of the
    // test.
    ~Helper()
    {
        process.kill();
        process.waitForFinished();
    }
    bool ok = false;
};

} // namespace

TEST(StartDetached, PassesProgramPathAndArgumentsUnchanged)
{
    TempDir dir("varnok-start");
    // Blanks, quotes and shell syntax in the folder, the program's name and every argument.
    const fs::path folder = dir / "host folder 'single' \"double\" $(x)";
    fs::create_directories(folder);
    const fs::path program = folder / "Rpt Dlg ;&|";
    fs::copy_file(kHelper.toStdString(), program);
    const fs::path out = dir / "argv.bin";
    // The first two entries are for the helper itself, its mode and its output file. It writes
    // back only what follows, which is why the comparison below starts at the third entry.
    const std::vector<std::string> args = {
        "argv", out.string(), "FormVarnok", "202403010001", "", "two words", "'single'", "\"double\"",
        "a\"b'c", "$(touch /tmp/varnok-pwned)", "`id`", "; rm -rf ~ ;", "*", "back\\slash", "tab\there", "中文",
    };
    ASSERT_TRUE(startDetached(program.string(), args));

    // The middle process is reaped before the call returns: no zombie child is left behind.
    int status = 0;
    // With WNOHANG, waitpid gives 0 when children exist but none has ended and -1 when there are
    // none. Only a positive result would mean an unreaped child.
    EXPECT_LE(waitpid(-1, &status, WNOHANG), 0);

    // A successful start says nothing about how far the program has got, so its output has to be
    // awaited before it is read.
    ASSERT_TRUE(waitForFile(out)) << "the program did not run";
    const std::vector<std::string> got = nulSeparated(varnok::test::readFile(out));
    EXPECT_EQ(got, std::vector<std::string>(args.begin() + 2, args.end()));
    EXPECT_FALSE(fs::exists("/tmp/varnok-pwned"));
}

TEST(StartDetached, FalseWhenTheProgramCannotBeStarted)
{
    TempDir dir("varnok-start");
    varnok::test::writeFile(dir / "not-executable", "#!/bin/sh\nexit 0\n");
    // The content is a valid script, so the missing execute permission is the only thing that can
    // make this start fail.
    chmod((dir / "not-executable").c_str(), 0600);
    fs::create_directories(dir / "a-folder");
    const struct {
        const char* what;
        std::string program;
    } cases[] = {
        {"missing", (dir / "RptDlg").string()},
        {"not executable", (dir / "not-executable").string()},
        {"a folder", (dir / "a-folder").string()},
        {"empty", ""},
        {"bare name not in PATH", "varnok-no-such-program"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(startDetached(c.program, {"FormVarnok", "202403010001"})) << c.what;
        int status = 0;
        // A failed start must not leave a dead child either, so this is checked after each case
        // and not once at the end.
        EXPECT_LE(waitpid(-1, &status, WNOHANG), 0) << c.what;
    }
}

TEST_F(Registry, ATitleIsOpenWhileAnotherProcessHoldsItWhateverTheLetterCase)
{
    EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("TFormRptDlg")));
    {
        Helper holder({QStringLiteral("hold"), QStringLiteral("TFormRptDlg")}, QStringLiteral("held"));
        ASSERT_TRUE(holder.ok);
        EXPECT_TRUE(isWindowTitleOpen(QStringLiteral("tformrptdlg")));
        EXPECT_TRUE(isWindowTitleOpen(QStringLiteral("TFORMRPTDLG")));
        // Only letter case is ignored. A longer title and a shorter one that share the same
        // beginning are different titles.
        EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("TFormRptDlg2")));
        EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("TFormRpt")));

        // Killed outright, the process runs no destructor: the kernel drops its lock.
        holder.process.kill();
        ASSERT_TRUE(holder.process.waitForFinished());
        EXPECT_EQ(holder.process.exitStatus(), QProcess::CrashExit);
    }
    EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("tformrptdlg")));
}

TEST_F(Registry, ARegistrationLastsWhileAnyHolderOfTheTitleLives)
{
    // Held by pointer so that it can end before the second registration, which a plain local in
    // the outer block could not do.
    auto first = std::make_unique<WindowTitleRegistration>(QStringLiteral("TFormRptDlg"));
    EXPECT_TRUE(isWindowTitleOpen(QStringLiteral("TFormRptDlg")));
    {
        WindowTitleRegistration second(QStringLiteral("tformRPTdlg"));
        // The two lifetimes overlap, and the older one ends first. If ending it removed what the
        // second relies on, the title would read as closed here.
        first.reset();
        EXPECT_TRUE(isWindowTitleOpen(QStringLiteral("TFormRptDlg")));
    }
    EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("TFormRptDlg")));
    // The last holder cleans up after itself.
    EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(Registry, TitlesNeverBecomePathsOutsideTheFolder)
{
    const QString titles[] = {
        QStringLiteral(".."),
        QStringLiteral("../escape"),
        QStringLiteral("../../etc/passwd"),
        QStringLiteral("a/b"),
        QStringLiteral("/absolute"),
        QStringLiteral("."),
        QStringLiteral(""),
        QStringLiteral("%2F..%2Fencoded"),
        QStringLiteral("盤點單據 列印"),
        QString(300, QLatin1Char('x')) + QStringLiteral("/.."),
    };
    // Each registration ends with its turn of the loop, so the folder holds one file per turn and
    // must be empty after the last.
    for (const QString& title : titles) {
        WindowTitleRegistration r(title);
        EXPECT_TRUE(isWindowTitleOpen(title)) << title.toStdString();
        EXPECT_TRUE(isWindowTitleOpen(title.toUpper())) << title.toStdString();
        // Exactly one plain file, directly in the registry folder, with no separator in its name.
        int files = 0;
        for (const auto& e : fs::directory_iterator(folder())) {
            ++files;
            EXPECT_TRUE(e.is_regular_file()) << e.path();
            EXPECT_EQ(e.path().parent_path(), folder());
            // 255 bytes is the usual limit for a file name on Linux. The last title has 303
            // characters, so it cannot be used as a name at full length.
            EXPECT_LE(e.path().filename().string().size(), 255u);
        }
        EXPECT_EQ(files, 1) << title.toStdString();
        // Nothing beside the registry folder.
        int beside = 0;
        // Counts everything below the runtime folder that is neither the registry folder nor
        // directly inside it. A title "../escape" taken as a path would create runtime/escape and
        // be counted.
        for (const auto& e : fs::recursive_directory_iterator(runtime_.path()))
            beside += e.path().parent_path() != folder() && e.path() != folder();
        EXPECT_EQ(beside, 0) << title.toStdString();
    }
    EXPECT_TRUE(fs::is_empty(folder()));
    struct stat st {};
    ASSERT_EQ(stat(folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Registry, WithoutARuntimeFolderThePerUserFolderInTmpIsUsed)
{
    qunsetenv("XDG_RUNTIME_DIR");
    const fs::path fallback = "/tmp/varnok-windows-" + std::to_string(geteuid());
    // This folder is shared by all processes of the user, so the process id keeps the title apart
    // from that of another test run at the same time.
    const QString title = QStringLiteral("varnok os_test %1").arg(getpid());
    {
        WindowTitleRegistration r(title);
        EXPECT_TRUE(isWindowTitleOpen(title));
        struct stat st {};
        // lstat does not follow links, so a symbolic link to a directory would fail the directory
        // check below.
        ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_FALSE(isWindowTitleOpen(title));
}

TEST_F(Registry, OnX11TheWindowsOfTheDisplayCount)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb here";
    QProcess server;
    // With -displayfd 1 the server picks a free display number and prints it on its standard
    // output once it is ready. A line "99" thus becomes the display ":99".
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("640x480x24")});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(server.waitForReadyRead(20000)) << "Xvfb did not start";
    const QString display = QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Each question gets a new process, because the test itself does not run on xcb. A helper that
    // fails or times out before printing gives an empty string, which equals neither "open" nor
    // "closed".
    auto check = [&](const QString& title) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kHelper, {QStringLiteral("x11-check"), title});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput().trimmed());
    };

    EXPECT_EQ(check(QStringLiteral("TFormRptDlg")), QStringLiteral("closed"));
    {
        // A window of another program, registered nowhere but on the display.
        Helper window({QStringLiteral("x11-window"), QStringLiteral("TFormRptDlg")}, QStringLiteral("mapped"), env);
        ASSERT_TRUE(window.ok);
        EXPECT_EQ(check(QStringLiteral("tformrptdlg")), QStringLiteral("open"));
        EXPECT_EQ(check(QStringLiteral("TFormRptDlg2")), QStringLiteral("closed"));
        // Off the xcb platform (this test program runs offscreen) the display is not asked.
        const QByteArray savedDisplay = qgetenv("DISPLAY");
        // The variable now points at the server where the title is open, so a false answer shows
        // that the display was not consulted.
        qputenv("DISPLAY", display.toLatin1());
        EXPECT_FALSE(isWindowTitleOpen(QStringLiteral("TFormRptDlg")));
        qputenv("DISPLAY", savedDisplay);
    }
    // The server drops the window of a client that is gone, as soon as it notices.
    QString after;
    // The condition stores each answer in after and stops at the first "closed". It asks up to 100
    // times with 20 ms between, and the last answer is checked below.
    for (int i = 0; i < 100 && (after = check(QStringLiteral("TFormRptDlg"))) != QStringLiteral("closed"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(after, QStringLiteral("closed"));
    server.terminate();
    server.waitForFinished();
}
