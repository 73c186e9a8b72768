#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace varnok::platform {

/// Runs one command from the event loop (a click, a key, a timer). The silent abort ends it
/// without a word; any other exception is shown by the standard error report. Nothing thrown
/// leaves this function, so nothing crosses Qt's event loop. Returns whether the command ran to
/// its end.
bool runCommand(QWidget* context, const std::function<void()>& command);

/// The text a person reads for an exception caught at a command boundary.
QString errorText(const std::exception& e);

} // namespace varnok::platform
