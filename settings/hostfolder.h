#pragma once

#include <string>

namespace varnok::settings {

/// The folder of the running program's executable, ending with '/'. Every side file of the
/// module lies there; never the module's own folder, never the current directory.
std::string hostFolder();

/// The host folder followed by `fileName`.
std::string sideFile(const std::string& fileName);

/// Tests run many host folders in one process; this replaces the answer of hostFolder() until
/// it is called again with an empty text.
void overrideHostFolderForTesting(const std::string& folder);

} // namespace varnok::settings
