/*
 * Loads the module's shared object with dlopen, calls its ShowForm export inside the test process
 * and checks the return value, the windows that appear and what is left behind. Module keeps the
 * library loaded for one scope, Installation puts the files, environment variable and database in
 * place, and User answers windows from a timer, since the test's own code is held up until
 * ShowForm returns. Installation therefore has to exist before ShowForm is called, and User before
 * a window can open. The export check stands apart: it reads symbol tables with nm and loads
 * nothing.
 */
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string hostFolder = VARNOK_MODULE_HOST;
const std::string modulePath = hostFolder + "/VARNOK.so";

// The set sorts the names, so two listings compare equal whatever order the directory iterator
// gives. Only names are compared: a file rewritten in place goes unnoticed.
std::set<std::string> listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

int openDescriptors()
{
    int n = 0;
    // The iterator's own descriptor on this folder is counted too. It is the same extra in each
    // call, so two results can still be compared.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

using ShowFormFn = int (*)();

struct Module {
    // RTLD_NOW makes an unresolved function fail here, as a null handle, instead of at its first
    // call.
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
    ShowFormFn showForm() const { return reinterpret_cast<ShowFormFn>(dlsym(handle, "ShowForm")); }
};

// Plays the user: answers any message box, then closes the count window the given way.
struct User {
    bool useCloseBox = false;
    // Counts the ticks that found the window open, not distinct windows, so an expected 1 also
    // says that the first attempt closed it.
    int windowsSeen = 0;
    QWidget* lastWindow = nullptr;
    QTimer timer;
    User()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                box->accept();
                return;
            }
            if (w->objectName() != "FormVarnok" || !w->isVisible())
                return;
            ++windowsSeen;
            lastWindow = w;
            if (useCloseBox)
                w->close();
            else
                w->findChild<QToolButton*>("SpeedButtonN")->click();
        });
        timer.start();
    }
};

} // namespace

class ModuleExports : public ::testing::TestWithParam<const char*> {};

// The count window's module and the count-results window's each export one symbol.
TEST_P(ModuleExports, OnlyShowForm)
{
    std::string cmd = "nm -D --defined-only '" + hostFolder + "/" + GetParam() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char line[512];
    std::vector<std::string> symbols;
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        // nm ends each line with the name: "0000000000001139 T ShowForm" leaves "ShowForm" after
        // the last space, and the newline is cut next.
        s = s.substr(s.rfind(' ') + 1);
        s.erase(s.find_last_not_of("\n") + 1);
        symbols.push_back(s);
    }
    pclose(p);
    EXPECT_EQ(symbols, std::vector<std::string>{"ShowForm"});
}

// GoogleTest allows no dot in a test name, so "VARNOK.so" becomes "VARNOK".
INSTANTIATE_TEST_SUITE_P(Modules, ModuleExports, ::testing::Values("VARNOK.so", "PTRESULT.so", "PTPLAN.so"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

TEST(Module, LoadingAndUnloadingTouchesNothing)
{
    varnok::test::TempDir cwd("varnok-cwd");
    fs::path previous = fs::current_path();
    fs::current_path(cwd.path());
    auto hostBefore = listing(hostFolder);
    int fdsBefore = openDescriptors();
    {
        // The inner block ends the Module's life, so the checks after it see the state after
        // dlclose.
        Module m;
        ASSERT_TRUE(m.handle) << dlerror();
        EXPECT_TRUE(m.showForm());
    }
    EXPECT_EQ(openDescriptors(), fdsBefore);
    EXPECT_EQ(listing(hostFolder), hostBefore);
    EXPECT_TRUE(listing(cwd.path()).empty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
    fs::current_path(previous);
}

// The side files of the module's host folder and a database of its own.
struct Installation {
    std::string database = varnok::test::freshDemoDatabase("module");
    varnok::test::TempDir dir{"varnok-module"};
    Installation()
    {
        varnok::hostkit::writeConnections((dir / "dbxconnections.ini").string(), database);
        setenv("VARNOK_CONNECTIONS", (dir / "dbxconnections.ini").c_str(), 1);
        // These two files go into the shared host folder, not the temporary one, so the destructor
        // has to delete them. Two Installations alive at once would overwrite and remove each
        // other's.
        varnok::hostkit::writePermissionTable(hostFolder + "/Power.dat", {{"FormVarnok"}});
        varnok::hostkit::writeWorkstationSettings(hostFolder + "/Halvane.ini", "E001", "S01", "W01");
    }
    ~Installation()
    {
        unsetenv("VARNOK_CONNECTIONS");
        fs::remove(hostFolder + "/Power.dat");
        fs::remove(hostFolder + "/Halvane.ini");
    }
};

TEST(Module, ShowFormReturnsZeroHoweverTheWindowIsClosed)
{
    Installation installation;
    Module m;
    ASSERT_TRUE(m.handle) << dlerror();
    for (bool closeBox : {false, true}) {
        User user;
        user.useCloseBox = closeBox;
        EXPECT_EQ(m.showForm()(), 0);
        EXPECT_EQ(user.windowsSeen, 1);
        EXPECT_EQ(std::getenv("VARNOK_ERROR"), nullptr) << std::getenv("VARNOK_ERROR");
    }
    // Each call built its own window and destroyed it.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "FormVarnok");
}

TEST(Module, AnUnreachableDatabaseFailsTheCallWithoutAWindow)
{
    Installation installation;
    // Replaces the file Installation has just written; the environment variable still names the
    // same path.
    varnok::hostkit::writeConnections((installation.dir / "dbxconnections.ini").string(), "127.0.0.1/1:/nowhere.fdb");
    Module m;
    User user;
    EXPECT_EQ(m.showForm()(), 1);
    EXPECT_EQ(user.windowsSeen, 0);
    const char* error = std::getenv("VARNOK_ERROR");
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error).find("127.0.0.1"), std::string::npos) << error;
}
