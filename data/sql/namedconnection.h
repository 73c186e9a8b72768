#pragma once

#include "data/firebird/attachment.h"
#include "data/firebird/transaction.h"

#include <functional>
#include <string>

namespace varnok::data {

/// The settings of one named connection, as the connections file holds them. Read above this
/// layer (settings/namedconnection.h) and handed down.
struct NamedConnection {
    std::string name;
    fb::ConnectParams params;
    fb::TransactionOptions transactions;
    std::string file; ///< where the entry was read
    /// When the entry has a password that was not taken: why, as a sentence for the error a
    /// refused login gives. Empty otherwise.
    std::string passwordNotUsed;
};

/// Gives the entry to connect with, read anew at each call (each time the connection is made).
using NamedConnectionSource = std::function<NamedConnection()>;

} // namespace varnok::data
