#pragma once

#include <string>

namespace varnok::fb {

/// The Firebird folders a process uses: the root (configuration, plugins, messages) and the lock
/// folder of the embedded engine (empty until one is known).
struct ClientEnvironment {
    std::string firebirdRoot;
    std::string lockFolder;
};

/// Makes sure FIREBIRD names a Firebird root before the client library loads; the first
/// connection does this by itself.
///
/// Without FIREBIRD, a private root of this user is made, /tmp/varnok-firebird-<uid>/root (mode
/// 0700), whose firebird.conf says ServerMode = Classic: several processes (two windows, the
/// report program, windows of other logins) can then open one embedded database file at once,
/// sharing its locks through the file's lock folder. Every engine that opens a file reads the same
/// settings from its own root, which is what lets the roots stay per user. The lock folder is not
/// set here: the first embedded connection sets FIREBIRD_LOCK to the folder of its file
/// (lockfolder.h), unless it was set on purpose. Values already set are kept. Throws
/// DatabaseError when the root cannot be made or is not the user's own.
ClientEnvironment prepareClientEnvironment();

/// Loads libfbclient.so.2 (once per process). Throws DatabaseError when it cannot be loaded.
void loadClient();

} // namespace varnok::fb
