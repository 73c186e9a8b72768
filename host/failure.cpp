/*
 * Reports a window that did not open, on standard error and then, if the caller asks for a box,
 * through a short-lived Qt application that shows it in the clerk's language, and returns 1 either
 * way.
 */
#include "host/failure.h"

#include "platform/messages.h"
#include "platform/translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace varnok::host {

int reportFailure(const FailureReport& where, const Reason& reason)
{
    const QString folder = QString::fromStdString(where.folder);
    // Printed first: a display that cannot be reached ends the program in Qt's start-up.
    std::fprintf(stderr, "varnok-host: %s\n", reason().toUtf8().constData());
    if (!where.folder.empty())
        std::fprintf(stderr, "varnok-host: the workstation folder is %s (see varnok-host --help)\n",
                     where.folder.c_str());
    if (!where.showBox)
        return 1;

    // QApplication keeps references to argc and argv, so both are locals declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "varnok-host";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const platform::Translations translations;
    QString text = QCoreApplication::translate("varnok::host", "The window could not be opened:") +
                   QStringLiteral("\n") + reason();
    if (!folder.isEmpty())
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate("varnok::host", "Workstation folder: %1").arg(folder);
    platform::MessageRequest box;
    box.text = text;
    box.caption = where.window;
    box.type = platform::MessageType::Error;
    platform::messages().show(nullptr, box);
    return 1;
}

} // namespace varnok::host
