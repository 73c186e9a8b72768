#pragma once

#include <QString>

#include <string>

namespace varnok::settings {

/// The workstation's values, from section "privite" of its settings file.
struct WorkstationSettings {
    QString userId;  ///< key "userid": who is signed in
    QString storeId; ///< key "storeid": this workstation's store
    QString stockId; ///< key "stockid": the default warehouse
};

/// Reads the three values, decoded from Big5. A missing file, section or key gives empty text,
/// not an error; a file that exists but cannot be read throws ProfileError.
WorkstationSettings readWorkstationSettings(const std::string& iniPath);

} // namespace varnok::settings
