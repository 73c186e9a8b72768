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
#include "settings/hostfolder.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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

int help()
{
    std::string programs;
    try {
        programs = settings::programFolder();
    } catch (const std::exception&) {
        programs = "the folder of RptDlg";
    }
    std::fputs(kUsage, stdout);
    std::printf(
        "Makes a report of one count document. Without --pdf it opens a print preview in a window\n"
        "titled TFormRptDlg (print, PDF export, close); with --pdf it writes the PDF and exits.\n"
        "\n"
        "The form names the window whose document it is, as the windows start it:\n"
        "  FormVarnok NUMBER    the count window's count sheet of document NUMBER\n"
        "  FormPtResult NUMBER  the count-results window's recount sheet (the default) or\n"
        "                       difference report of document NUMBER\n"
        "\n"
        "  --pdf FILE           write the report into the PDF file FILE, no window and no display\n"
        "  --blind              leave the quantity on hand out of the count sheet (a blind count)\n"
        "  --recount            FormPtResult: the recount sheet, the lines marked for a recount;\n"
        "                       always blind\n"
        "  --differences        FormPtResult: the difference report, the largest value of a\n"
        "                       difference first, with totals\n"
        "  --                   ends the options: what follows is the form and the number, also a\n"
        "                       number that looks like an option\n"
        "  -h, --help           this text\n"
        "\n"
        "The document is read over the connection [Tolmar] of the file that VARNOK_CONNECTIONS\n"
        "names, else of dbxconnections.ini in the workstation folder: the folder VARNOK_HOME names\n"
        "(an absolute path; the windows started by varnok-host --folder DIR pass it on), else this\n"
        "program's own folder %s.\n"
        "\n"
        "Exit status: 0 when the PDF is written or the window closed; 1 when the document cannot\n"
        "be read or the PDF written (the reason on stderr, and in the window on a display); 2 for a\n"
        "wrong command line or no display.\n",
        programs.c_str());
    return 0;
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
            return help();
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
