#pragma once

// What the driver reads from PT600.ini in the host folder (section PT600). The count window
// writes MODE and CLASS before every call; the other keys are set by the workstation's
// administrator.

#include "settings/sidefiles.h"
#include "terminal/upload.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::terminal {

/// The driver's file of digests of uploads already taken, in the host folder.
inline constexpr const char* kTakenLogFile = settings::kTerminalTakenLogFile;
/// The lines the last import could not take, in the host folder.
inline constexpr const char* kRejectsFile = settings::kTerminalRejectsFile;

struct DriverSettings {
    int mode = 0;          ///< MODE: 0 the dialog, 1 unattended
    int terminalClass = 2; ///< CLASS: the preset column order of uploads without a header
    bool unattended = false;
    /// Upload=: full paths, in the order named.
    std::vector<QString> uploads;
    ReadOptions read;
};

/// A value in PT600.ini the driver cannot work with; the message names the key.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads PT600.ini of `hostFolder` (ending with '/'); a missing file or key takes the default.
DriverSettings readDriverSettings(const std::string& hostFolder);

} // namespace varnok::terminal
