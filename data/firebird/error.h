#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::fb {

/// An error of the database: the server refused a statement, a connection failed or was lost,
/// or the client library is missing.
///
/// what() is the server's own formatted text (one line per entry of its status vector, as the
/// Firebird tools print it). A password never appears in it.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::vector<std::intptr_t> codes = {},
                           std::string sqlState = {});

    /// The ISC error codes of the status vector, in order (empty for errors of our own layer).
    const std::vector<std::intptr_t>& codes() const noexcept { return codes_; }
    /// The first code, or 0.
    std::intptr_t primaryCode() const noexcept { return codes_.empty() ? 0 : codes_.front(); }
    /// True when any code of the vector is `code`.
    bool hasCode(std::intptr_t code) const noexcept;
    /// The five-character SQLSTATE, or empty.
    const std::string& sqlState() const noexcept { return sqlState_; }
    /// True when the connection itself failed: the network, a lost connection, a shutdown.
    bool connectionLost() const noexcept;

private:
    std::vector<std::intptr_t> codes_;
    std::string sqlState_;
};

} // namespace varnok::fb
