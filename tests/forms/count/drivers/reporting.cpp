// A driver of this project's kind: ShowDlg throws nothing, ShowDlgResult reports the failure.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
}

extern "C" __attribute__((visibility("default"))) int32_t ShowDlgResult(char* text, uint32_t size)
{
    std::strncpy(text, "PT600.ini 的 CLASS=9 無法使用", size - 1);
    text[size - 1] = '\0';
    return 1;
}
