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

/// The text a person reads for an exception caught at a command boundary.
QString errorText(const std::exception& e);

} // namespace varnok::platform
