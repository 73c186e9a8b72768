#pragma once

#include <string>

namespace varnok::settings {

/// The environment variable that names the workstation folder.
inline constexpr char kWorkstationFolderVariable[] = "VARNOK_HOME";

/// The folder of the running program's executable, ending with '/': the programs that come
/// with the module (the terminal driver, the report program) are taken from there and never
/// from a folder the clerks can write.
std::string programFolder();

/// The workstation folder, ending with '/': every side file the module reads or writes lies
/// there. It is the folder VARNOK_HOME names (an absolute path), else programFolder(), so a
/// host folder laid out beside the host program is both. Never the module's own folder,
/// never the current directory. Throws std::runtime_error for a VARNOK_HOME that is not
/// absolute.
std::string hostFolder();

/// The host folder followed by `fileName`.
std::string sideFile(const std::string& fileName);

/// The program folder followed by `fileName`.
std::string programFile(const std::string& fileName);

/// Tests run many host folders in one process; this replaces the executable's folder (and so
/// the host folder while VARNOK_HOME is unset) until it is called again with an empty text.
void overrideHostFolderForTesting(const std::string& folder);

} // namespace varnok::settings
