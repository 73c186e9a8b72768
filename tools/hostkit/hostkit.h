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

/// The files of a workstation folder `host` (ending with a separator) that the window and the
/// count-terminal driver write, laid out as a workstation keeps them: each name a link into
/// `host`data/, where the clerks' group replaces them, so that the folder itself and the
/// administrator's files in it (Power.dat, Halvane.ini, dbxconnections.ini) need not be
/// writable by the clerks. A name where something lies already is kept as it is. The files that
/// must be there before a clerk writes them (PT600.ini and an empty temppdt.dat) are made in
/// data/ with mode 660; data/ itself, when made here, is setgid and writable by its group (2770).
/// Throws std::runtime_error.
void layOutClerksFiles(const std::string& host);

/// What ensureDemoDatabase() did: made the database, or added to one already there.
struct DemoDatabase {
    bool made = false;
    std::vector<std::string> added; // what an older demo database lacked, as varnok-db upgrade says it
};

/// Creates the embedded demo database at `path` with the suite's tables and the demo data.
/// A file already there (a demo of an older version) is kept and upgraded instead, so a window
/// of this version finds the tables it needs.
DemoDatabase ensureDemoDatabase(const std::string& path);

} // namespace varnok::hostkit
