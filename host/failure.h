#pragma once

#include <QString>

#include <functional>
#include <string>

namespace varnok::host {

/// Why a window did not open, worded each time it is asked: in the source's English on standard
/// error, and again in the clerk's language once the catalogue is installed for the box.
using Reason = std::function<QString()>;

/// Where a failure is told: always on standard error; in a box too when the host has a display
/// and renders no screenshot.
struct FailureReport {
    QString window;          ///< the title of the window that did not open ("盤點單據")
    std::string folder;      ///< the workstation folder, when the failure is not about it
    bool showBox = false;
};

/// Tells the clerk why the window did not open and returns the host's exit status for it, 1.
/// The box is made after every module is unloaded: the host makes its own application object
/// for it, with the clerk's language installed.
int reportFailure(const FailureReport& where, const Reason& reason);

} // namespace varnok::host
