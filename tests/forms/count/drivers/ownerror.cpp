// A driver that fails with an exception type of its own: its type and its text live in this
// library's code, which is gone once the library is freed.
#include <exception>

namespace {

class TerminalBusy : public std::exception {
public:
    const char* what() const noexcept override { return "The count terminal is busy sending"; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
    throw TerminalBusy();
}
