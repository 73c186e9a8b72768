// A driver that throws what is no std::exception at all.
struct PortFault {
    int code;
};

extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
    throw PortFault{7};
}
