#include "terminal/driver.h"

#include "platform/messages.h"
#include "platform/translations.h"
#include "settings/profile.h"
#include "settings/sidefiles.h"
#include "terminal/importdialog.h"
#include "terminal/records.h"
#include "terminal/takenlog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace varnok::terminal {
namespace {

std::runtime_error failure(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

// Without a display Qt would end the whole process; the host deserves an error instead.
bool canShowWindows()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// PT600.ini asks for an import without the dialog, as far as it can be read: a file with a
// value the driver cannot use may still say so.
bool asksUnattended(const std::string& hostFolder) noexcept
{
    try {
        const settings::ProfileFile ini(hostFolder + settings::kTerminalSettingsFile);
        return ini.readString("PT600", "Unattended") == "1" || ini.readString("PT600", "MODE") == "1";
    } catch (...) {
        return false;
    }
}

void makeApplication(std::optional<QApplication>& app)
{
    static int argc = 1;
    static char name[] = "PT600Dll";
    static char* argv[] = {name, nullptr};
    app.emplace(argc, argv);
}

} // namespace

void importUnattended(const std::string& hostFolder, const DriverSettings& settings)
{
    if (settings.uploads.empty())
        throw failure(QStringLiteral("PT600.ini 沒有指定要轉入的上傳檔（Upload=）"));
    TakenLog log(hostFolder + kTakenLogFile);
    std::vector<Upload> uploads;
    // Each upload is read and checked before anything is committed, so one bad or repeated file
    // stops the whole import.
    for (const QString& path : settings.uploads) {
        Upload up = readUpload(path, settings.read);
        for (const Upload& earlier : uploads) {
            if (earlier.digest == up.digest)
                throw failure(QStringLiteral("上傳檔「%1」與「%2」內容相同，不再轉入").arg(up.fileName(), earlier.fileName()));
        }
        if (std::optional<QString> when = log.takenAt(up.digest))
            throw failure(QStringLiteral("上傳檔「%1」的內容已於 %2 轉入過，不再轉入").arg(up.fileName(), *when));
        uploads.push_back(std::move(up));
    }
    std::size_t taken = 0;
    std::size_t rejected = 0;
    for (const Upload& u : uploads) {
        taken += u.records.size();
        rejected += u.rejectCount;
    }
    // Tests the total, so an upload without records passes if another has some. The rejects report
    // is written before the throw because the message points to it.
    if (taken == 0) {
        writeRejectsReport(hostFolder, uploads);
        throw failure(QStringLiteral("上傳檔沒有可轉入的資料（%1 行無法轉入，見 %2）")
                          .arg(QString::number(rejected), QString::fromLatin1(kRejectsFile)));
    }
    commitImport(hostFolder, uploads, log);
}

void runDriver(const std::string& hostFolder)
{
    // Declared in this order so that the catalogue goes before an application object of our own.
    std::optional<QApplication> ownApp;
    std::optional<platform::Translations> translations;
    // In a host with windows the clerk's language is there from the start: a setting the driver
    // cannot use is told in it, by the host that reads ShowDlgResult.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        translations.emplace();

    DriverSettings settings;
    try {
        settings = readDriverSettings(hostFolder);
    } catch (const std::exception& e) {
        // A host without windows has nobody to show the clerk why no dialog came: the driver does.
        if (QCoreApplication::instance() || !canShowWindows() || asksUnattended(hostFolder))
            throw;
        makeApplication(ownApp);
        translations.emplace();
        // Read again, for the reason in the clerk's words now that they are installed.
        QString why = QString::fromUtf8(e.what());
        try {
            (void)readDriverSettings(hostFolder);
        } catch (const std::exception& again) {
            why = QString::fromUtf8(again.what());
        }
        platform::MessageRequest box;
        box.text = QCoreApplication::translate("varnok::terminal::Driver", "The count terminal import cannot start:") +
                   QStringLiteral("\n") + why;
        // Under the title of the dialog that did not come.
        box.caption = QStringLiteral("盤點機資料轉入");
        box.type = platform::MessageType::Error;
        platform::messages().show(nullptr, box);
        throw failure(why);
    }
    if (settings.unattended) {
        importUnattended(hostFolder, settings);
        return;
    }

    // The host has its application object; a host without one gets one for this call.
    if (!QCoreApplication::instance()) {
        if (!canShowWindows())
            throw failure(QStringLiteral("沒有可用的顯示器，無法開啟盤點機資料轉入視窗"));
        makeApplication(ownApp);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw failure(QStringLiteral("程式沒有視窗介面，無法開啟盤點機資料轉入視窗"));
    }

    if (!translations)
        translations.emplace();
    QStringList named;
    for (const QString& path : settings.uploads) {
        // The cradle's file is there only after an upload; none is nothing to report.
        if (QFileInfo::exists(path))
            named.push_back(path);
    }
    // Over the count window that asked for it.
    ImportDialog dialog(hostFolder, std::move(settings), QApplication::activeWindow());
    dialog.addFiles(named);
    dialog.exec();
}

} // namespace varnok::terminal
