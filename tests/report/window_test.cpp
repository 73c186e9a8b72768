// The report window on the offscreen platform, built as the program builds it.
#include "tests/report/reportfixture.h"
#include "tests/support/qtgtest.h"
#include "tests/support/windows.h"

#include "platform/os.h"
#include "report/loadreport.h"
#include "report/reportwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace varnok;
using report::ReportWindow;

namespace {

// Asks the window registry by title, in lower case although the window's title is TFormRptDlg, so
// the lookup has to ignore case. The registry is the one ReportHost sets up, so a host must be
// alive.
bool registered() { return platform::isWindowTitleOpen(QStringLiteral("tformrptdlg")); }

// Matches the whole visible text, so the callers' texts depend on the language the window is built
// in. Null when no action carries the text.
QAction* action(QWidget& window, const QString& text)
{
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The dialog the action opens, read as it first shows and then cancelled: the name of the file
// it offers and the texts of its buttons.
struct Offered {
    // A full path from the export dialog, but from the print dialog the printer's document name,
    // which has no suffix.
    QString file;
    QStringList buttons;
};

template <typename Dialog>
Offered offeredBy(QAction* a, const std::function<QString(Dialog&)>& file)
{
    Offered offered;
    // The action does not return while its modal dialog is open, so the reading is queued before
    // the trigger and runs inside the dialog's own event loop. Rejecting the dialog ends that loop
    // without saving or printing, and only then does trigger() return with the result filled in.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        offered.file = file(*dialog);
        // The template keyword is needed because the type of dialog depends on the template
        // parameter.
        for (const QAbstractButton* b : dialog->template findChildren<QAbstractButton*>())
            offered.buttons << b->text();
        dialog->reject();
    });
    a->trigger();
    return offered;
}

} // namespace

TEST(ReportWindow, PreviewsTheSheetUnderItsTitleWhileItIsShown)
{
    test::ReportHost host;
    report::ReportContent content = report::loadReport(QStringLiteral("FormVarnok"), QStringLiteral("202403010001"));
    ASSERT_TRUE(content.sheet) << content.logged.toStdString();
    // Counted before the sheet is moved into the window, since content no longer holds a usable
    // one afterwards.
    const int pages = report::countSheetPages(*content.sheet, {});

    ReportWindow window(std::move(*content.sheet), {});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TFormRptDlg"));
    // Building the window does not register it; showing it does.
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

    // Registration follows visibility and not the object's life: closing takes the title out and
    // showing the same window again puts it back.
    window.close();
    EXPECT_FALSE(registered());
    window.show();
    EXPECT_TRUE(registered());
}

TEST(ReportWindow, SaysWhyThereIsNoSheet)
{
    test::ReportHost host;
    // Three different refusals: a number no document has, no number at all, and a form without a
    // report. Each must show its own message.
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
        // Built from a text instead of a sheet, the window has no preview but keeps its title and
        // is registered like any other.
        ReportWindow window(content.shown);
        test::showActive(&window);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("TFormRptDlg"));
        EXPECT_EQ(window.preview(), nullptr);
        EXPECT_TRUE(window.message().contains(QString::fromUtf8(c.shown))) << window.message().toStdString();
        EXPECT_TRUE(registered());
        // Escape must also clear the registration, or the next turn's check would pass on the
        // title left by this one.
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(registered());
    }
}

// The PDF export offers the name the print dialog offers for printing to a file (Qt makes it of
// the printer's document name, on a desktop's display only), and both dialogs are Qt's own, in
// the clerk's language.
TEST(ReportWindow, TheExportOffersThePrintDialogsNameAndBothSpeakTheClerksLanguage)
{
    test::ReportHost host;
    report::ReportContent content = report::loadReport(QStringLiteral("FormVarnok"), QStringLiteral("202403010001"));
    ASSERT_TRUE(content.sheet) << content.logged.toStdString();
    ReportWindow window(std::move(*content.sheet), {});
    test::showActive(&window);

    // value(0) gives an empty name when nothing is selected, so the check below fails plainly
    // instead of reading past the list. The folder is dropped there, as only the name matters.
    const Offered exported = offeredBy<QFileDialog>(action(window, QStringLiteral("匯出 PDF")), [](QFileDialog& d) {
        return d.selectedFiles().value(0);
    });
    EXPECT_EQ(QFileInfo(exported.file).fileName(), QStringLiteral("盤點單 202403010001.pdf"));
    // The button texts include Qt's shortcut marks and come from Qt's own Traditional Chinese
    // translation, so they appear only if that translation is installed.
    EXPECT_TRUE(exported.buttons.contains(QStringLiteral("儲存(&S)"))) << exported.buttons.join('|').toStdString();

    const Offered printed = offeredBy<QPrintDialog>(action(window, QStringLiteral("列印")), [](QPrintDialog& d) {
        return d.printer()->docName();
    });
    // Compares the two dialogs with each other, so a change to the document name must reach the
    // export as well.
    EXPECT_EQ(printed.file + QStringLiteral(".pdf"), QFileInfo(exported.file).fileName());
    EXPECT_TRUE(printed.buttons.contains(QStringLiteral("列印(&P)"))) << printed.buttons.join('|').toStdString();
}
