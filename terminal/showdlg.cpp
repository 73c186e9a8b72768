// The driver's one export.
#include "settings/hostfolder.h"
#include "terminal/driver.h"

/// Runs the count-terminal import: the dialog, or unattended when PT600.ini says so. When it
/// returns, temppdt.dat in the host folder holds the records taken (or is as it was).
extern "C" __attribute__((visibility("default"))) void ShowDlg(void)
{
    varnok::terminal::runDriver(varnok::settings::hostFolder());
}
