// The driver's exports. No exception leaves them: the host may free this library before it
// looks at one, and an exception's type and text may live in this library's code.
#include "settings/hostfolder.h"
#include "terminal/driver.h"

#include <cstdint>
#include <cstring>
#include <exception>

namespace {

// The outcome of the last ShowDlg, in storage of fixed size: recording a failure allocates
// nothing, so it cannot fail itself.
bool lastFailed = false;
char lastText[4096];

// Copies the UTF-8 text `from` into `size` bytes at `to`, zero byte included, cut at a whole
// character.
void copyText(char* to, std::size_t size, const char* from) noexcept
{
    std::size_t n = std::strlen(from);
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void recordFailure(const char* text) noexcept
{
    lastFailed = true;
    copyText(lastText, sizeof lastText, text);
}

} // namespace

/// Runs the count-terminal import: the dialog, or unattended when PT600.ini says so. When it
/// returns, temppdt.dat in the host folder holds the records taken (or is as it was), and
/// ShowDlgResult tells how it went.
extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
    lastFailed = false;
    lastText[0] = '\0';
    try {
        varnok::terminal::runDriver(varnok::settings::hostFolder());
    } catch (const std::exception& e) {
        recordFailure(e.what());
    } catch (...) {
        recordFailure("盤點機驅動程式發生無法辨識的錯誤");
    }
}

/// 0 when the last ShowDlg did its work; 1 when it failed, with its reason copied into `text`
/// (UTF-8, ending in a zero byte, cut at a whole character to fit `size` bytes).
extern "C" __attribute__((visibility("default"))) int32_t ShowDlgResult(char* text, uint32_t size)
{
    if (!lastFailed)
        return 0;
    if (text && size > 0)
        copyText(text, size, lastText);
    return 1;
}
