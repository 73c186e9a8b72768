// The report window on the offscreen platform, built as the program builds it.
#include "tests/report/reportfixture.h"
#include "tests/support/qtgtest.h"
#include "tests/support/windows.h"

#include "platform/os.h"
#include "report/loadreport.h"
#include "report/reportwindow.h"

#include <QAction>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace varnok;
using report::ReportWindow;

namespace {

// Asks in small letters for a window whose title is "TFormRptDlg", so the lookup has to ignore
// case. The titles are kept under XDG_RUNTIME_DIR, which ReportHost points at a folder of its own.
bool registered() { return platform::isWindowTitleOpen(QStringLiteral("tformrptdlg")); }

} // namespace

TEST(ReportWindow, PreviewsTheSheetUnderItsTitleWhileItIsShown)
{
    // Set up before loadReport, which runs in this process and finds the database through the
    // host's variables.
    test::ReportHost host;
    report::ReportContent content = report::loadReport(QStringLiteral("FormVarnok"), QStringLiteral("202403010001"));
    ASSERT_TRUE(content.sheet) << content.logged.toStdString();
    // Counted now because the sheet is moved into the window below.
    const int pages = report::countSheetPages(*content.sheet, {});

    ReportWindow window(std::move(*content.sheet), {});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TFormRptDlg"));
    // The title is registered by showing the window, not by building it. Closing takes it back,
    // and showing the same window again registers it once more, as the end of this test checks.
    EXPECT_FALSE(registered());
    test::showActive(&window);
    EXPECT_TRUE(registered());

    ASSERT_NE(window.preview(), nullptr);
    EXPECT_EQ(window.preview()->pageCount(), pages);
    EXPECT_EQ(pages, 2);
    QLabel* page = window.findChild<QLabel*>(QStringLiteral("page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("第 1 / 2 頁"));
    // The key goes to the window itself, and the page label has to follow the preview.
    QTest::keyClick(&window, Qt::Key_PageDown);
    EXPECT_EQ(page->text(), QStringLiteral("第 2 / 2 頁"));

    // The blind count from the toolbar: the same pages without the quantities.
    QAction* blind = window.findChild<QAction*>(QStringLiteral("blind"));
    ASSERT_NE(blind, nullptr);
    blind->trigger();
    EXPECT_TRUE(window.blind());
    EXPECT_EQ(window.preview()->pageCount(), pages);

    window.close();
    EXPECT_FALSE(registered());
    window.show();
    EXPECT_TRUE(registered());
}

TEST(ReportWindow, SaysWhyThereIsNoSheet)
{
    test::ReportHost host;
    // The text under shown is looked for within the window's message, which may say more.
    const struct {
        const char* form;
        const char* number;
        const char* shown;
    } cases[] = {
        {"FormVarnok", "209912310001", "找不到盤點單號「209912310001」的單據。"},
        {"FormVarnok", "", "沒有指定盤點單號"},
        {"FormOther", "202403010001", "沒有「FormOther」的報表"},
    };
    for (const auto& c : cases) {
        report::ReportContent content = report::loadReport(QString::fromUtf8(c.form), QString::fromUtf8(c.number));
        EXPECT_FALSE(content.sheet) << c.number;
        // Built from a message in place of a sheet, the window has no preview but keeps the same
        // title and registration.
        ReportWindow window(content.shown);
        test::showActive(&window);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("TFormRptDlg"));
        EXPECT_EQ(window.preview(), nullptr);
        EXPECT_TRUE(window.message().contains(QString::fromUtf8(c.shown))) << window.message().toStdString();
        EXPECT_TRUE(registered());
        // Escape must close the window and drop its title, which also lets the next case start
        // with nothing registered.
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(registered());
    }
}
