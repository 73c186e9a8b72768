#pragma once

#include "data/firebird/attachment.h"
#include "data/firebird/transaction.h"

#include <string>

namespace varnok::data {

/// The settings of one named connection, as the connections file holds them.
struct NamedConnection {
    std::string name;
    fb::ConnectParams params;
    fb::TransactionOptions transactions;
    std::string file; ///< where the entry was read
    /// When the entry has a password that was not taken: why, as a sentence for the error a
    /// refused login gives. Empty otherwise.
    std::string passwordNotUsed;
};

/// The connections file: the file named by VARNOK_CONNECTIONS, else dbxconnections.ini in the
/// host folder.
std::string connectionsFile();

/// Reads the entry `name` from the connections file, anew at each call. Throws a clear error
/// when the file is missing, has no such entry, or the entry names no database.
///
/// The password is taken from the entry only when the file is the user's own and readable by
/// nobody else; otherwise it is left empty and the client library takes ISC_PASSWORD. The
/// file's text is wiped once read; the caller wipes the password once it is used.
NamedConnection readNamedConnection(const std::string& name);

} // namespace varnok::data
