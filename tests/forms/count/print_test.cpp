/*
 * Presses F2 in a count window opened on a fresh database and checks how the report program is
 * started. A recorder is copied into the host folder under the name RptDlg, and the args.txt that
 * appears there holds what it was handed, one argument per bracketed line. The program runs on its
 * own, so the tests poll for that file; the recorder has to be in place before the key press.
 */
#include "tests/forms/count/countfixture.h"

#include "platform/os.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace varnok;
namespace fs = std::filesystem;

namespace {

// The report program's arguments, once it has run (it is not waited for).
std::string startedWith(const fs::path& host, int waitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        if (fs::exists(host / "args.txt"))
            return test::readFile(host / "args.txt");
        // Qt events are still handled between looks, so the window is not frozen while the program
        // starts.
        QTest::qWait(20);
    }
    // No recorded argument list looks like this, as those begin with a bracket. A test that
    // expects no start gets it only after the full waitMs.
    return "(not started)";
}

// Members are destroyed in reverse order: the form first, then its host, and the message script
// last.
struct Window {
    test::ScriptedMessages boxes;
    test::CountHost host;
    std::unique_ptr<forms::TFormVarnok> f;
    explicit Window(std::string db = test::freshDemoDatabase("print"), bool withProgram = true)
        : host(std::move(db))
    {
        if (withProgram)
            fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "argv_recorder", host.dir() / "RptDlg");
        f = host.open();
    }
};

} // namespace

TEST(Print, StartsTheReportProgramWithTheWindowAndTheNumber)
{
    Window w;
    w.f->CDS_PTMaster.first();
    test::key(w.f.get(), Qt::Key_F2);
    EXPECT_EQ(startedWith(w.host.dir().path()), "[FormVarnok]\n[--]\n[202403010001]\n");
    EXPECT_TRUE(w.boxes.shown().empty());
}

TEST(Print, WithoutADocumentTheNumberIsEmpty)
{
    // With no document the third argument is still passed, but empty, so the argument count does
    // not change.
    Window w(test::freshDatabase("printempty"));
    test::key(w.f.get(), Qt::Key_F2);
    EXPECT_EQ(startedWith(w.host.dir().path()), "[FormVarnok]\n[--]\n[]\n");
}

TEST(Print, AnOpenReportWindowStopsASecondOneAndOtherTitlesDoNot)
{
    Window w;
    {
        platform::WindowTitleRegistration other("TFormSomethingElse");
        // Both registrations end with this block, so the second key press meets only the unrelated
        // title.
        platform::WindowTitleRegistration report("tformrptdlg");
        test::key(w.f.get(), Qt::Key_F2);
        EXPECT_EQ(startedWith(w.host.dir().path(), 500), "(not started)");
    }
    platform::WindowTitleRegistration other("TFormSomethingElse");
    test::key(w.f.get(), Qt::Key_F2);
    EXPECT_NE(startedWith(w.host.dir().path()), "(not started)");
}

TEST(Print, AMissingReportProgramChangesNothingAndSaysNothing)
{
    Window w(test::freshDemoDatabase("noprogram"), false);
    test::key(w.f.get(), Qt::Key_F2);
    EXPECT_TRUE(w.boxes.shown().empty());
}

TEST(Print, WithoutThePrintRightNothingStarts)
{
    test::ScriptedMessages boxes;
    hostkit::PermissionRow rights{"FormVarnok"};
    rights.print = 0;
    test::CountHost host(test::freshDemoDatabase("noprint"), rights);
    fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "argv_recorder", host.dir() / "RptDlg");
    auto f = host.open();
    test::key(f.get(), Qt::Key_F2);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"權限不足...!"});
    EXPECT_EQ(startedWith(host.dir().path(), 300), "(not started)");
}

TEST(Print, TheReportProgramComesFromTheProgramFolderAndIsHandedTheWorkstationFolder)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("printstation"));
    test::WorkstationFolder station(host);
    fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "argv_recorder", host.dir() / "RptDlg");
    fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "argv_recorder", station.dir() / "RptDlg");
    auto f = host.open();
    f->CDS_PTMaster.first();
    test::key(f.get(), Qt::Key_F2);
    // The VARNOK_HOME line is expected only here, where the workstation folder differs from the
    // program folder.
    EXPECT_EQ(startedWith(host.dir().path()),
              "[FormVarnok]\n[--]\n[202403010001]\nVARNOK_HOME=" + station.dir().path().string() + "\n");
    EXPECT_FALSE(fs::exists(station.dir() / "args.txt"));
    EXPECT_TRUE(boxes.shown().empty());
}
