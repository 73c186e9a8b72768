#pragma once

#include <string>

namespace varnok::fb {

/// The Firebird folders a process uses: the root (configuration, plugins, messages) and the lock
/// folder of the embedded engine.
struct ClientEnvironment {
    std::string firebirdRoot;
    std::string lockFolder;
};

/// Makes sure FIREBIRD and FIREBIRD_LOCK name folders of this user before the client library
/// loads; the first connection does this by itself.
///
/// The packaged lock folder /tmp/firebird belongs to the server's account, so without
/// FIREBIRD_LOCK any other user fails to open an embedded database. Without FIREBIRD, a
/// private root is made whose firebird.conf says ServerMode = Classic: several processes (two
/// windows, the report program) can then open one embedded database file at once, sharing
/// locks through the lock folder. Both live in /tmp/varnok-firebird-<uid>, mode 0700; every
/// process of the user finds the same folders, which is what makes the sharing safe. Values
/// already set are kept. Throws DatabaseError when a folder cannot be made or is not the
/// user's own.
ClientEnvironment prepareClientEnvironment();

/// Loads libfbclient.so.2 (once per process). Throws DatabaseError when it cannot be loaded.
void loadClient();

} // namespace varnok::fb
