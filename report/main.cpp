// The report program: the count sheet of one count document.
//   RptDlg FormVarnok NUMBER                 print preview in a window titled "TFormRptDlg"
//   RptDlg FormVarnok NUMBER --pdf FILE      write the sheet as a PDF and exit, no window
//   --blind                                  leave out the quantity on hand (a blind count)
//   --                                       ends the options: what follows is the form and number
// The count window starts it as "RptDlg FormVarnok -- NUMBER", so a number is never an option.
// The count-results window's:
//   RptDlg FormPtResult NUMBER --recount     the recount sheet: the lines marked, always blind
//   RptDlg FormPtResult NUMBER --differences the difference report, largest value first
#include "platform/translations.h"
#include "report/countsheet.h"
#include "report/loadreport.h"
#include "report/reportwindow.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace varnok;

constexpr const char* kUsage = "usage: RptDlg [--pdf FILE] [--blind] [--] FormVarnok NUMBER\n"
                               "       RptDlg [--recount | --differences] [--pdf FILE] [--] FormPtResult NUMBER\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

void say(const QString& message)
{
    std::fprintf(stderr, "RptDlg: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // Our own arguments are read here and Qt gets none: a number that looks like one of Qt's
    // options (-style, -reverse) stays a number.
    std::vector<std::string> positional;
    const char* pdf = nullptr;
    bool blind = false;
    report::ReportKind kind = report::ReportKind::CountSheet;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (optionsEnded) {
            positional.emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argv[i], "--pdf") == 0 && i + 1 < argc) {
            pdf = argv[++i];
        } else if (std::strcmp(argv[i], "--blind") == 0) {
            blind = true;
        } else if (std::strcmp(argv[i], "--recount") == 0) {
            kind = report::ReportKind::Recount;
        } else if (std::strcmp(argv[i], "--differences") == 0) {
            kind = report::ReportKind::Differences;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    // The count window passes an empty number when it shows no document; a missing one is the same.
    if (positional.empty() || positional.size() > 2)
        return usage();
    const QString form = QString::fromLocal8Bit(positional[0].c_str());
    const QString number = positional.size() > 1 ? QString::fromLocal8Bit(positional[1].c_str()) : QString();

    if (pdf) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "RptDlg: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Run it in a desktop session, or use --pdf FILE to write the count sheet to a PDF.\n");
        return 2;
    }

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("RptDlg"));
    const platform::Translations translations;

    report::ReportContent loaded = report::loadReport(form, number, kind);
    // A recount sheet is blind whoever prints it.
    const report::SheetOptions options{blind || (loaded.sheet && form == QLatin1String(report::kResultsForm))};

    if (pdf) {
        if (!loaded.found()) {
            say(loaded.logged);
            return 1;
        }
        QString error;
        const QString path = QString::fromLocal8Bit(pdf);
        if (loaded.differences ? !report::writeDifferencePdf(*loaded.differences, path, &error)
                               : !report::writeCountSheetPdf(*loaded.sheet, options, path, &error)) {
            say(error);
            return 1;
        }
        return 0;
    }

    const bool failed = !loaded.found();
    std::unique_ptr<report::ReportWindow> window =
        loaded.sheet         ? std::make_unique<report::ReportWindow>(std::move(*loaded.sheet), options)
        : loaded.differences ? std::make_unique<report::ReportWindow>(std::move(*loaded.differences))
                             : std::make_unique<report::ReportWindow>(loaded.shown);
    if (failed)
        say(loaded.logged);
    window->show();
    const int rc = app.exec();
    window.reset();
    return failed ? 1 : rc;
}
