// A driver library without ShowDlg: the import goes on with whatever temppdt.dat holds.
extern "C" __attribute__((visibility("default"))) int Version(void)
{
    return 1;
}
