// Every test program runs inside a Qt application on the offscreen platform, as the windows do.
#include <QApplication>

#include <gtest/gtest.h>

// Stack traces for undefined behaviour; set here because ctest cannot pass the variable through.
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
