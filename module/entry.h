#pragma once

// What the modules' entry points share: each builds its own window, shows it modally and
// reports a failure through VARNOK_ERROR, never through an exception.
//
// Errors that leave the call: ShowForm returns 1 (neither -1 nor 0) and leaves the error's
// text, UTF-8, in the environment variable VARNOK_ERROR of the calling process. A call that
// returns -1 or 0 clears that variable first, so a host reads it only after a result of 1.

#include "data/firebird/error.h"
#include "forms/base/formbasedata.h"
#include "platform/command.h"
#include "platform/messages.h"
#include "platform/translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace varnok::module {

inline constexpr std::int32_t kTrue = -1;
inline constexpr std::int32_t kFalse = 0;
inline constexpr std::int32_t kFailed = 1;

// A module works in hosts that are not Qt programs: it makes the application object when
// there is none and removes it again before returning.
class ApplicationGuard {
public:
    ApplicationGuard()
    {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }

private:
    static inline int argc_ = 1;
    static inline char name_[] = "VARNOK";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline const char* screenshotFile()
{
    const char* file = std::getenv("VARNOK_SCREENSHOT");
    return file && *file ? file : nullptr;
}

// Nobody can answer a box while the window renders itself offscreen: boxes go to stderr and
// take their default answer. Unsaved work at the close is saved (Yes): Cancel would keep the
// window open with nobody to close it.
class ConsoleMessages : public platform::MessagePort {
public:
    platform::MessageButton show(QWidget*, const platform::MessageRequest& r) override
    {
        std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
        switch (r.buttons) {
        case platform::MessageButtons::YesNo:
            return platform::MessageButton::No;
        case platform::MessageButtons::YesNoCancel:
            return platform::MessageButton::Yes;
        case platform::MessageButtons::Ok:
        case platform::MessageButtons::OkCancel:
            break;
        }
        return platform::MessageButton::Ok;
    }
};

// The window rendered into a PNG and closed; while its long work shows a frame (the lines of
// a large first document coming), a little later, as it stands once they are in.
inline void takeScreenshot(QDialog& form, const QString& path)
{
    if (platform::isBusy(&form)) {
        QTimer::singleShot(100, &form, [&form, path] { takeScreenshot(form, path); });
        return;
    }
    form.grab().toImage().save(path, "PNG");
    form.reject();
    // A window that would not close (its save refused) is closed all the same: nobody is
    // there to answer it, and its reason is on stderr.
    if (form.isVisible())
        form.done(QDialog::Rejected);
}

// The host's --screenshot: render the window into a PNG once it is shown, then close it.
inline void arrangeScreenshot(QDialog& form)
{
    const char* file = screenshotFile();
    if (!file)
        return;
    QString path = QString::fromLocal8Bit(file);
    QTimer::singleShot(300, &form, [&form, path] { takeScreenshot(form, path); });
}

/// A database that could not be reached or read while a window was being built, in the clerk's
/// words, with the engine's own text below them.
inline QString databaseFailure(const fb::DatabaseError& e)
{
    const auto words = [&e] {
        if (e.loginRefused())
            return QCoreApplication::translate("varnok::module", "The database refused the account's login.");
        switch (e.kind()) {
        case data::FailureKind::ConnectionLost:
            return QCoreApplication::translate("varnok::module", "The database server cannot be reached.");
        case data::FailureKind::FileAccess:
            return QCoreApplication::translate("varnok::module", "The database file cannot be opened.");
        case data::FailureKind::NoPermission:
            return QCoreApplication::translate("varnok::module",
                                               "The database account may not read what the window shows.");
        default:
            return QCoreApplication::translate("varnok::module", "The database cannot be opened or read.");
        }
    };
    return words() + QStringLiteral("\n") + QString::fromUtf8(e.what());
}

/// Builds a window of class `Form`: what building it throws, with a database's refusal in the
/// clerk's words.
template <typename Form>
std::unique_ptr<Form> buildForm()
{
    try {
        return forms::TFormBaseData::create<Form>();
    } catch (const fb::DatabaseError& e) {
        throw std::runtime_error(databaseFailure(e).toStdString());
    }
}

/// Builds a window of class `Form`, shows it modally and destroys it; -1 when it closed with
/// OK, 0 otherwise. Throws what building the window throws. Needs the application object.
template <typename Form>
std::int32_t showForm()
{
    ConsoleMessages console;
    if (screenshotFile())
        platform::setMessagePort(&console);
    struct Restore {
        bool active;
        ~Restore()
        {
            if (active)
                platform::setMessagePort(nullptr);
        }
    } restore{screenshotFile() != nullptr};
    auto form = buildForm<Form>();
    arrangeScreenshot(*form);
    int result = form->exec();
    form.reset();
    return result == QDialog::Accepted ? kTrue : kFalse;
}

/// The body of an exported ShowForm: nothing thrown leaves it. The error it leaves in
/// VARNOK_ERROR is worded while the clerk's language is installed, for the host to show.
template <typename Form>
std::int32_t exportedShowForm() noexcept
{
    unsetenv("VARNOK_ERROR");
    try {
        ApplicationGuard app;
        platform::Translations translations;
        try {
            return showForm<Form>();
        } catch (const std::exception& e) {
            setenv("VARNOK_ERROR", e.what(), 1);
        } catch (...) {
            setenv("VARNOK_ERROR", QCoreApplication::translate("varnok::module", "unknown error").toUtf8().constData(),
                   1);
        }
    } catch (...) {
        // The application object or the catalogue could not be made.
        setenv("VARNOK_ERROR", "unknown error", 1);
    }
    return kFailed;
}

} // namespace varnok::module
