#pragma once

#include <string>

namespace varnok::documents {

/// Writes the count-terminal driver's settings (MODE 0, CLASS 2) into `iniPath`, as both
/// windows do before they run its dialog.
void writeTerminalSettings(const std::string& iniPath);

/// Whether anything lies at `path`. Only nothing at all is "no file": a folder, a pipe, a
/// device or a dangling link there is a bad file, and reading it says so.
bool anythingAt(const std::string& path);

} // namespace varnok::documents
