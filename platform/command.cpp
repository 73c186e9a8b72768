/*
 * Runs a window's commands behind one exception boundary, and keeps a window drawn but closed to
 * input during long work. BusyWork enters its top-level window in a map held by BusyFilter, an
 * application-wide event filter that swallows input and close events for the windows in it. step()
 * runs the event loop briefly and marks the window as showing a frame; isBusy() reads that mark
 * and runCommand() turns commands away while it is set. Standard exceptions from a command become
 * readable text in errorReport(), while EAbort ends it silently. The map has no lock, so all of
 * this belongs to the GUI thread.
 */
#include "platform/command.h"

#include "data/cds/errors.h"
#include "data/errors.h"
#include "platform/eabort.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>

#include <map>

namespace varnok::platform {

namespace {

// The windows at work, each with its depth and the refusal it tells; one filter serves them all.
class BusyFilter : public QObject {
public:
    struct Work {
        int depth = 0;
        int frames = 0; // inside step(): what runs now came from the event loop, not the work
        std::function<void()> refused;
    };
    std::map<const QWidget*, Work> windows;

    static BusyFilter& instance()
    {
        static BusyFilter* filter = [] {
            auto* f = new BusyFilter;
            f->setParent(QCoreApplication::instance());
            return f;
        }();
        return *filter;
    }

    void refuse(const QWidget* window)
    {
        // Looked up with find, since operator[] would add an entry for a window that has no work.
        auto it = windows.find(window);
        if (it != windows.end() && it->second.refused)
            it->second.refused();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the events of every object in the application; the widget test is also
        // what makes the cast to QWidget below valid.
        if (windows.empty() || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        // Events arrive at child widgets, but the map is keyed by top-level window; other windows
        // keep their input.
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!windows.count(window))
            return false;
        // Swallowing a close event is not enough: it starts out accepted, and Qt would take that
        // as leave to close the window.
        if (event->type() == QEvent::Close)
            event->ignore();
        // Only the press is reported, so a click tells the user once, not again on its release.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::Close)
            refuse(window);
        return true;
    }
};

qint64 now()
{
    // Milliseconds since the first call; only differences between two readings mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// A frame of the display: 14 a second look alive and keep every gap well under 100 ms; each
// repaints the whole window when something asks for it, so more would slow the work itself.
constexpr qint64 kFrameMs = 70;

} // namespace

BusyWork::BusyWork(QWidget* window, std::function<void()> refused)
    : window_(window->window())
{
    BusyFilter& filter = BusyFilter::instance();
    BusyFilter::Work& work = filter.windows[window_];
    // Only the outermost work sets `refused` and the cursor; a nested one raises the depth and its
    // own callback is dropped.
    if (work.depth++ == 0) {
        work.refused = std::move(refused);
        // The size is 1 just after the first busy window was added, so the filter is installed
        // once however many windows follow.
        if (filter.windows.size() == 1)
            QCoreApplication::instance()->installEventFilter(&filter);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Counting from here means work shorter than one frame shows nothing unless it makes a `last`
    // step.
    lastFrame_ = now();
}

BusyWork::~BusyWork()
{
    BusyFilter& filter = BusyFilter::instance();
    auto it = filter.windows.find(window_);
    if (--it->second.depth > 0)
        return;
    // window_ serves only as a key here and is not dereferenced.
    filter.windows.erase(it);
    if (filter.windows.empty())
        QCoreApplication::instance()->removeEventFilter(&filter);
    // Qt stacks override cursors, so this pops the one pushed when this window's outermost work
    // began.
    QGuiApplication::restoreOverrideCursor();
}

void BusyWork::step(const std::function<void()>& show, bool last)
{
    const qint64 t = now();
    // With lastFrame_ at 1000, a step at 1069 returns at once and one at 1070 draws; `last` draws
    // regardless, so the gauge can reach its end.
    if (!last && t - lastFrame_ < kFrameMs)
        return;
    lastFrame_ = t;
    if (show)
        show();
    // The reference stays good while events run: a std::map keeps its nodes in place when other
    // windows come and go, and this object's depth holds the entry.
    BusyFilter::Work& work = BusyFilter::instance().windows[window_];
    // Raised after show(), so commands set off by the gauge update still count as the work's own.
    // It is a count because a timer run below may call step() for the same window again.
    ++work.frames;
    struct Done {
        int& frames;
        ~Done() { --frames; }
    } done{work.frames};
    // User input is left in the queue, not discarded, while paints and timers run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool isBusy(const QWidget* window)
{
    // The work's own steps (an editor's value committed by the post) run as ever; a command
    // that arrives while the work shows a frame is another one.
    if (!window)
        return false;
    auto& windows = BusyFilter::instance().windows;
    auto it = windows.find(window->window());
    return it != windows.end() && it->second.frames > 0;
}

namespace {

// What happened, in the clerk's words.
QString failureText(const data::Failure& f)
{
    using K = data::FailureKind;
    switch (f.kind) {
    case K::ConnectionLost:
        return QCoreApplication::translate("varnok::platform::Failure", "The connection to the database was lost.");
    case K::Conflict:
        return QCoreApplication::translate("varnok::platform::Failure",
                                           "Another user is changing the same data; try again in a moment.");
    case K::Changed:
        return QCoreApplication::translate("varnok::platform::Failure",
                                           "The data was changed or deleted by another user meanwhile.");
    case K::UniqueViolation:
        return QCoreApplication::translate("varnok::platform::Failure",
                                           "The database already holds data with the same key.");
    case K::Refused: {
        // The exception's text is preferred, then its name; with both empty the sentence without a
        // reason is used.
        const std::string& why = f.exceptionText.empty() ? f.exceptionName : f.exceptionText;
        if (why.empty())
            return QCoreApplication::translate("varnok::platform::Failure", "The database refused the change.");
        return QCoreApplication::translate("varnok::platform::Failure", "The database refused the change: %1")
            .arg(QString::fromUtf8(why));
    }
    case K::RuleViolation:
        return QCoreApplication::translate("varnok::platform::Failure", "The data breaks a rule of the database.");
    case K::DiskFull:
        return QCoreApplication::translate("varnok::platform::Failure", "The database's disk is full.");
    case K::FileAccess:
        return QCoreApplication::translate("varnok::platform::Failure",
                                           "The database file cannot be written or read.");
    case K::NoPermission:
        return QCoreApplication::translate("varnok::platform::Failure",
                                           "The database account has no right to do this.");
    case K::Truncation:
        return QCoreApplication::translate("varnok::platform::Failure", "A text is longer than its column takes.");
    case K::Overflow:
        return QCoreApplication::translate("varnok::platform::Failure", "A number is larger than its column takes.");
    case K::Other:
        break;
    }
    return QCoreApplication::translate("varnok::platform::Failure", "The database reported an error.");
}

} // namespace

ErrorReport errorReport(const std::exception& e, bool workKept)
{
    // A side file in no form we read (temppdt.dat, Power.dat): the reader's account of it, byte
    // by byte, is for whoever mends the file.
    if (dynamic_cast<const cds::FormatError*>(&e))
        return {QCoreApplication::translate("varnok::platform::Failure", "The file's content cannot be read."),
                QString::fromUtf8(e.what())};
    const auto* failure = dynamic_cast<const data::DatabaseFailure*>(&e);
    // Other exceptions show their own message as the main text, with no detail, and workKept is
    // ignored.
    if (!failure)
        return {QString::fromUtf8(e.what()), {}};
    QString text = failureText(failure->failure());
    if (workKept)
        text += QStringLiteral("\n\n")
              + QCoreApplication::translate("varnok::platform::Failure",
                                            "The unsaved data is kept in the window and can be saved again.");
    return {text, QString::fromUtf8(e.what())};
}

bool runCommand(QWidget* context, const std::function<void()>& command)
{
    // A command never runs inside the long work of its window.
    if (context && isBusy(context)) {
        BusyFilter::instance().refuse(context->window());
        return false;
    }
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            // A cross-cast: the window class may implement UnsavedWork beside QWidget, and one
            // that doesn't gives null, which counts as nothing kept.
            const auto* holder = context ? dynamic_cast<const UnsavedWork*>(context->window()) : nullptr;
            const ErrorReport report = errorReport(e, holder && holder->holdsUnsavedWork());
            // Building or showing the report can throw too; the inner try drops that, so it can't
            // escape into Qt's event loop.
            showError(context, report.text, report.detail);
        } catch (...) {
        }
    } catch (...) {
        try {
            showError(context, QCoreApplication::translate("varnok::platform::Command", "Unknown error"));
        } catch (...) {
        }
    }
    // Reached after a silent abort as well as a reported error, so false alone doesn't tell the
    // caller that a message was shown.
    return false;
}

} // namespace varnok::platform
