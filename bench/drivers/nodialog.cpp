// A count-terminal driver that shows nothing: the window goes on with temppdt.dat as it lies.
extern "C" __attribute__((visibility("default"))) int Version(void)
{
    return 1;
}
