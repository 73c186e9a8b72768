#pragma once

#include <string>

namespace varnok::fb {

/// The lock folder of an embedded database file: beside the file, named after it
/// (`/srv/varnok/store.fdb` → `/srv/varnok/store.fdb.lock`), the links on the way resolved, so
/// every name of the file's folder finds the same one.
///
/// Embedded engines know of each other only through their lock folder: two engines with two
/// folders open one file without knowing of each other and lose committed work. So every
/// process that opens a file embedded uses this one folder, whoever runs it, unless
/// FIREBIRD_LOCK was set on purpose. The first embedded connection of a process makes or checks
/// it: a folder (no link) of the file's group, owned by root, the file's owner or an account of
/// that group, setgid and writable by the group and by nobody else (2770), holding plain files
/// that the group may read and write. Firebird's embedded engine gives its lock files mode 660
/// whatever the umask, but a process of root (or of a member of the group firebird) gives them to
/// the account and group firebird; each connection gives back to the file's group what it can.
/// A process that cannot use the folder is refused with a DatabaseError that says why and never
/// opens the file with a folder of its own; the module's own turns (WriteTurn) live there too.
std::string lockFolderOf(const std::string& databaseFile);

} // namespace varnok::fb
