#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <type_traits>

namespace varnok::platform {

/// Runs one command from the event loop (a click, a key, a timer). The silent abort ends it
/// without a word; any other exception is shown by the standard error report. Nothing thrown
/// leaves this function, so nothing crosses Qt's event loop. Returns whether the command ran to
/// its end.
bool runCommand(QWidget* context, const std::function<void()>& command);

/// Connects `signal` of `sender` to `handler`, each emission run as one command of `context`'s
/// window (runCommand). The handler takes the signal's arguments or none. The connection ends
/// with `context`.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection connectCommand(Sender* sender, Signal signal, QWidget* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [context, handler = std::move(handler)](const auto&... args) {
        runCommand(context->window(), [&] {
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(args...);
            else
                handler();
        });
    });
}

/// Long work of one window (a post, a generation, an import): while it lasts the busy cursor
/// shows, the window's commands (runCommand) are refused and its input and close box are
/// swallowed, each refusal telling `refused`. step() keeps the window drawn: at most once a
/// frame it runs the application's paints and timers, never its input. Nested work of the same
/// window joins the outer one.
class BusyWork {
public:
    BusyWork(QWidget* window, std::function<void()> refused);
    ~BusyWork();
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

    /// When a frame is due, or at the `last` step: `show` (the window sets its gauge), then
    /// the paints and timers.
    void step(const std::function<void()>& show, bool last = false);

private:
    QWidget* window_;
    qint64 lastFrame_ = 0;
};

/// Whether long work of `window` (BusyWork) is showing a frame: a command met now does not
/// come from the work.
bool isBusy(const QWidget* window);

/// A window that may hold work not yet saved (a document being typed, counts taken): the
/// standard error report asks it after a database failure, and says so when the work is kept.
class UnsavedWork {
public:
    virtual bool holdsUnsavedWork() const = 0;

protected:
    ~UnsavedWork() = default;
};

/// What the standard error report shows for an exception caught at a command boundary: the
/// text a person reads and, for a database failure, the engine's own text as its detail.
struct ErrorReport {
    QString text;
    QString detail;
};

/// The report of `e`; `workKept` adds that the window's unsaved work is kept and can be saved
/// again (a database failure only).
ErrorReport errorReport(const std::exception& e, bool workKept = false);

} // namespace varnok::platform
