// Taking the products recorded by a count terminal into the current document.
#include "forms/count/formvarnok.h"

#include "documents/core/terminal.h"
#include "platform/terminaldriver.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

namespace varnok::forms {

void TFormVarnok::bsSkinButton2Click()
{
    documents::writeTerminalSettings(settings::sideFile(settings::kTerminalSettingsFile));
    platform::RunDriverDialog(platform::kDriverLibrary);
    // The driver's dialog is done: the work is the taking of its records.
    Work work(*this);
    countDocuments.importTerminalRecords(
        settings::sideFile(settings::kTerminalRecordsFile),
        [this](std::size_t done, std::size_t total) { workProgress(done, total); });
}

} // namespace varnok::forms
