// Every test program runs inside a Qt application on the offscreen platform, as the windows do.
#include "tests/support/tempdir.h"

#include <QApplication>

#include <gtest/gtest.h>

// The same sanitizer settings as scripts/test, for a test program run by hand.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test program gets a runtime folder of its own: windows that register their titles
    // there (the report program's) must not be seen by tests running beside it.
    varnok::test::TempDir runtime("varnok-runtime");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    // A test program opens many database files, each a copy of a template: its embedded engines,
    // and those of the programs it starts, share a lock folder set on purpose instead of the one
    // beside each file (the tests of that rule start their programs without it).
    varnok::test::TempDir locks("varnok-locks");
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        qputenv("FIREBIRD_LOCK", QByteArray::fromStdString(locks.path().string()));
        qunsetenv("VARNOK_DERIVED_FIREBIRD_LOCK");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
