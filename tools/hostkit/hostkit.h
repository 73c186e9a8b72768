#pragma once

#include <string>
#include <vector>

namespace varnok::hostkit {

/// One row of the permission table: a window and its six rights (1 grants).
struct PermissionRow {
    std::string formName;
    int insert = 1, del = 1, edit = 1, post = 1, browse = 1, print = 1;
};

/// Writes the permission table in the client dataset's binary form.
void writePermissionTable(const std::string& path, const std::vector<PermissionRow>& rows);

/// Writes section "privite" of the workstation settings (values as UTF-8, stored as Big5).
void writeWorkstationSettings(const std::string& path, const std::string& userId, const std::string& storeId,
                              const std::string& stockId);

/// Writes the connections file with a Tolmar entry naming `database`, readable by its owner
/// alone. No password is written: an embedded database needs none, a server takes
/// ISC_PASSWORD.
void writeConnections(const std::string& path, const std::string& database, const std::string& user = {});

/// Creates the embedded demo database at `path` with the suite's tables and the demo data,
/// unless the file is already there. Returns whether it made it.
bool ensureDemoDatabase(const std::string& path);

} // namespace varnok::hostkit
