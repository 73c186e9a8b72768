// A driver whose dialog fails, as a terminal that does not answer would.
#include <stdexcept>

extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
    throw std::runtime_error("The count terminal does not answer on its port");
}
