#include "settings/workstation.h"

#include "settings/profile.h"

#include "data/textcodec.h"

namespace varnok::settings {

WorkstationSettings readWorkstationSettings(const std::string& iniPath)
{
    const ProfileFile ini(iniPath);
    WorkstationSettings s;
    s.userId = data::fromBig5(ini.readString("privite", "userid"));
    s.storeId = data::fromBig5(ini.readString("privite", "storeid"));
    s.stockId = data::fromBig5(ini.readString("privite", "stockid"));
    return s;
}

} // namespace varnok::settings
