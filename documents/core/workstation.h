#pragma once

#include <string>

namespace varnok::documents {

/// Who counts where: the workstation's user, store and default warehouse, as the bytes of its
/// settings file. A window reads it when it is made and hands it to its documents; the
/// documents stamp and start what they write with it.
struct Workstation {
    std::string userId;
    std::string storeId;
    std::string stockId;
};

/// This workstation's values, from the settings file of the host folder; empty values where
/// the file, its section or a key is missing.
Workstation thisWorkstation();

} // namespace varnok::documents
