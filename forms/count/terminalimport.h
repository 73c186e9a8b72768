#pragma once

#include <stdexcept>
#include <string>

namespace varnok::forms {

/// A count-terminal driver library that cannot be loaded.
class EDLLLoadError : public std::runtime_error {
public:
    EDLLLoadError()
        : std::runtime_error("Unable to Load DLL")
    {
    }
};

/// Loads the driver library `libraryName` (from the host folder, else through the system's
/// search), calls its ShowDlg export when it has one and waits for it, and frees the library
/// again whatever happens. Throws EDLLLoadError when the library cannot be loaded; whatever
/// ShowDlg throws is passed on.
void RunDriverDialog(const char* libraryName);

/// The driver library's file name in the host folder.
extern const char* const kDriverLibrary;

} // namespace varnok::forms
