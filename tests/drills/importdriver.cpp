// A count-terminal driver without a dialog: the import takes whatever temppdt.dat holds.
extern "C" __attribute__((visibility("default"))) int Version(void)
{
    return 1;
}
