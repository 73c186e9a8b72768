// The module's one entry point.
//
// Errors that leave the call: ShowForm returns 1 (neither -1 nor 0) and leaves the error's
// text, UTF-8, in the environment variable VARNOK_ERROR of the calling process. A call that
// returns -1 or 0 clears that variable first, so a host reads it only after a result of 1.

#include "forms/count/formvarnok.h"
#include "platform/messages.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::int32_t kTrue = -1;
constexpr std::int32_t kFalse = 0;
constexpr std::int32_t kFailed = 1;

// The module works in hosts that are not Qt programs: it makes the application object when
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

const char* screenshotFile()
{
    const char* file = std::getenv("VARNOK_SCREENSHOT");
    return file && *file ? file : nullptr;
}

// Nobody can answer a box while the window renders itself offscreen: boxes go to stderr and
// take their default answer.
class ConsoleMessages : public varnok::platform::MessagePort {
public:
    varnok::platform::MessageButton show(QWidget*, const varnok::platform::MessageRequest& r) override
    {
        std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
        return r.buttons == varnok::platform::MessageButtons::YesNo ? varnok::platform::MessageButton::No
                                                                  : varnok::platform::MessageButton::Ok;
    }
};

// The host's --screenshot: render the window into a PNG once it is shown, then close it.
void arrangeScreenshot(QDialog& form)
{
    const char* file = screenshotFile();
    if (!file)
        return;
    QString path = QString::fromLocal8Bit(file);
    QTimer::singleShot(300, &form, [&form, path] {
        form.grab().toImage().save(path, "PNG");
        form.reject();
    });
}

std::int32_t showForm()
{
    ApplicationGuard app;
    ConsoleMessages console;
    if (screenshotFile())
        varnok::platform::setMessagePort(&console);
    struct Restore {
        bool active;
        ~Restore()
        {
            if (active)
                varnok::platform::setMessagePort(nullptr);
        }
    } restore{screenshotFile() != nullptr};
    auto form = varnok::forms::TFormBaseData::create<varnok::forms::TFormVarnok>();
    arrangeScreenshot(*form);
    int result = form->exec();
    form.reset();
    return result == QDialog::Accepted ? kTrue : kFalse;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ShowForm(void)
{
    unsetenv("VARNOK_ERROR");
    try {
        return showForm();
    } catch (const std::exception& e) {
        setenv("VARNOK_ERROR", e.what(), 1);
    } catch (...) {
        setenv("VARNOK_ERROR", "unknown error", 1);
    }
    return kFailed;
}
