#pragma once

#include "data/errors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnok::fb {

/// An error of the database: the server refused a statement, a connection failed or was lost,
/// or the client library is missing.
///
/// what() is the server's own formatted text (one line per entry of its status vector, as the
/// Firebird tools print it). A password never appears in it. kind() says what kind of failure
/// it is, decided from the codes of the status vector.
class DatabaseError : public data::DatabaseFailure {
public:
    /// The failure's kind is decided from `codes` and `osError` (the system's errno the server
    /// gave, 0 for none); `exception` names the exception a trigger raised and its message.
    explicit DatabaseError(const std::string& message, std::vector<std::intptr_t> codes = {},
                           std::string sqlState = {}, int osError = 0,
                           std::pair<std::string, std::string> exception = {});
    /// The same error with another text (what it was doing added).
    DatabaseError(const std::string& message, const DatabaseError& from);

    /// The ISC error codes of the status vector, in order (empty for errors of our own layer).
    const std::vector<std::intptr_t>& codes() const noexcept { return codes_; }
    /// The first code, or 0.
    std::intptr_t primaryCode() const noexcept { return codes_.empty() ? 0 : codes_.front(); }
    /// True when any code of the vector is `code`.
    bool hasCode(std::intptr_t code) const noexcept;
    /// The five-character SQLSTATE, or empty.
    const std::string& sqlState() const noexcept { return sqlState_; }
    /// True when the connection itself failed: the network, a lost connection, a shutdown.
    bool connectionLost() const noexcept { return kind() == data::FailureKind::ConnectionLost; }
    /// True when the server refused the login: an account it does not know, a wrong password.
    bool loginRefused() const noexcept;

private:
    std::vector<std::intptr_t> codes_;
    std::string sqlState_;
};

/// What kind of failure a status vector of these codes is; `osError` is the system's error
/// number the server gave with them (0 for none).
data::FailureKind failureKind(const std::vector<std::intptr_t>& codes, int osError);

} // namespace varnok::fb
