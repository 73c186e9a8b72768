// Running the count-terminal driver's dialog, with nothing it throws outliving its library.
#include "platform/terminaldriver.h"

#include "platform/library.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <typeinfo>

namespace varnok::platform {

const char* const kDriverLibrary = settings::kTerminalDriverLibrary;

namespace {

using ShowDlgProc = void (*)();
using ShowDlgResultProc = std::int32_t (*)(char* text, std::uint32_t size);

// Held only while the driver runs.
void* PT600Handle = nullptr;
ShowDlgProc ShowDlgAddress = nullptr;

// Inside a catch: the name of the type of the exception being handled, copied.
std::string currentExceptionType()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                    std::free);
    return readable ? readable.get() : type->name();
}

// Calls ShowDlg; the text of its failure, if any. What it throws is caught and copied here, so
// that nothing of it (its type, its text, its code) is needed once the library is freed.
std::optional<std::string> callDriver(ShowDlgResultProc result)
{
    try {
        ShowDlgAddress();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return "盤點機驅動程式發生無法辨識的錯誤（" + currentExceptionType() + "）";
    }
    if (result) {
        char text[4096] = {};
        if (result(text, sizeof text) != 0)
            return text[0] ? std::string(text) : std::string("盤點機驅動程式失敗，沒有說明原因");
    }
    return std::nullopt;
}

} // namespace

void RunDriverDialog(const char* libraryName)
{
    std::optional<std::string> failure;
    {
        // The driver is a program of the installation: never loaded from the folder clerks write.
        Library library = Library::load(settings::programFolder(), libraryName);
        if (!library.loaded())
            throw EDLLLoadError();
        struct Forget {
            ~Forget()
            {
                PT600Handle = nullptr;
                ShowDlgAddress = nullptr;
            }
        } forget;
        PT600Handle = library.handle();
        ShowDlgAddress = reinterpret_cast<ShowDlgProc>(library.symbol("ShowDlg"));
        if (ShowDlgAddress)
            failure = callDriver(reinterpret_cast<ShowDlgResultProc>(library.symbol("ShowDlgResult")));
    } // the library is freed here
    if (failure)
        throw EDriverError(*failure);
}

} // namespace varnok::platform
