#pragma once

#include "data/sql/namedconnection.h"

#include <string>

namespace varnok::settings {

/// The connections file: the file named by VARNOK_CONNECTIONS, else dbxconnections.ini in the
/// host folder.
std::string connectionsFile();

/// Reads the entry `name` from the connections file, anew at each call. Throws a clear error
/// when the file is missing, has no such entry, or the entry names no database.
///
/// The password is taken from the entry only when the file is the user's own and readable by
/// nobody else; otherwise it is left empty and the client library takes ISC_PASSWORD. The
/// file's text is wiped once read; the caller wipes the password once it is used.
data::NamedConnection readNamedConnection(const std::string& name);

/// Reads the entry `name` each time it is called, for data::Connection::open.
data::NamedConnectionSource namedConnection(std::string name);

} // namespace varnok::settings
