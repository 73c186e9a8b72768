/*
 * Fills the settings struct by three lookups in one section; each rereads the file, and a failed
 * read throws before anything is returned.
 */
#include "settings/workstation.h"

#include "settings/profile.h"

namespace varnok::settings {

WorkstationSettings readWorkstationSettings(const std::string& iniPath)
{
    const ProfileFile ini(iniPath);
    WorkstationSettings s;
    s.userId = ini.readString("privite", "userid");
    s.storeId = ini.readString("privite", "storeid");
    s.stockId = ini.readString("privite", "stockid");
    return s;
}

} // namespace varnok::settings
