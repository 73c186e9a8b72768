#pragma once

#include <string>

namespace varnok::settings {

/// The workstation's values, from section "privite" of its settings file.
struct WorkstationSettings {
    std::string userId;  ///< key "userid": who is signed in
    std::string storeId; ///< key "storeid": this workstation's store
    std::string stockId; ///< key "stockid": the default warehouse
};

/// Reads the three values as the bytes of the file (Big5 text), so that what a document
/// takes from them is stored exactly as written. A missing file, section or key gives empty text,
/// not an error; a file that exists but cannot be read throws ProfileError.
WorkstationSettings readWorkstationSettings(const std::string& iniPath);

} // namespace varnok::settings
