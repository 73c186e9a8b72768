// Taking the products recorded by a count terminal into the current document.
#include "forms/count/formvarnok.h"
#include "platform/terminaldriver.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

namespace varnok::forms {

void TFormVarnok::bsSkinButton2Click()
{
    documents::CountDocuments::writeTerminalSettings(settings::sideFile(settings::kTerminalSettingsFile));
    platform::RunDriverDialog(platform::kDriverLibrary);
    countDocuments.importTerminalRecords(settings::sideFile(settings::kTerminalRecordsFile));
}

} // namespace varnok::forms
