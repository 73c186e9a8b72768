#pragma once

#include "terminal/settings.h"

#include <string>

namespace varnok::terminal {

/// One call of the driver for the host folder `hostFolder` (ending with '/'): reads
/// PT600.ini, then imports unattended or shows the dialog. Throws std::runtime_error for
/// settings it cannot use and, unattended, for any upload it cannot take.
void runDriver(const std::string& hostFolder);

/// Takes the uploads PT600.ini names, without a window: writes temppdt.dat, the rejects report
/// and the taken record, or throws std::runtime_error and writes no records.
void importUnattended(const std::string& hostFolder, const DriverSettings& settings);

} // namespace varnok::terminal
