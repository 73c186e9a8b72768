#pragma once

// Private to varnok_fb: the lock folder the engine of this process uses (see lockfolder.h).

#include <string>

namespace varnok::fb::detail {

/// Before every attachment, ahead of the client library: an embedded one makes the engine of
/// this process use the lock folder of `database` (made or checked, see lockFolderOf), unless
/// FIREBIRD_LOCK was set on purpose. The engine reads the folder once, at the first attachment
/// of the process, whatever its kind: a later file whose folder is another one is refused, and
/// so is every file after a server connection that found no folder set. Throws DatabaseError
/// with the reason; nothing is attached then.
void useLockFolderFor(const std::string& database, bool embedded, bool creating);

/// After an embedded attachment is made or ended: gives the lock files this process may change
/// back to the folder's group, with the group's rights, where the engine gave them to the account
/// firebird. Nothing for a folder set on purpose.
void tidyLockFolder() noexcept;

} // namespace varnok::fb::detail
