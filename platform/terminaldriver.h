#pragma once

#include <stdexcept>
#include <string>

namespace varnok::platform {

/// A count-terminal driver library that cannot be loaded.
class EDLLLoadError : public std::runtime_error {
public:
    EDLLLoadError()
        : std::runtime_error("Unable to Load DLL")
    {
    }
};

/// A count-terminal driver whose ShowDlg failed, with the driver's text, copied before the
/// library was freed.
class EDriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Loads the driver library `libraryName` (from the host folder, else through the system's
/// search), calls its ShowDlg export when it has one and waits for it, and frees the library
/// again whatever happens. Throws EDLLLoadError when the library cannot be loaded, and
/// EDriverError, once the library is freed, when ShowDlg failed: when its ShowDlgResult export
/// says so, or when it threw anything at all.
void RunDriverDialog(const char* libraryName);

/// The driver library's file name in the host folder.
extern const char* const kDriverLibrary;

} // namespace varnok::platform
