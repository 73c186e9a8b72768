/*
 * Reads the workstation settings from their side file on each call and keeps three of the values,
 * caching nothing.
 */
#include "documents/core/workstation.h"

#include "settings/hostfolder.h"
#include "settings/sidefiles.h"
#include "settings/workstation.h"

namespace varnok::documents {

Workstation thisWorkstation()
{
    const settings::WorkstationSettings ws =
        settings::readWorkstationSettings(settings::sideFile(settings::kWorkstationSettingsFile));
    return {ws.userId, ws.storeId, ws.stockId};
}

} // namespace varnok::documents
