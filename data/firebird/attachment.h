#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace varnok::fb {

namespace detail {
struct Session;
}

/// Where and as whom to connect.
struct ConnectParams {
    /// A file path opens the file through the embedded engine; "host:/path" or
    /// "host/port:/path" goes to a server.
    std::string database;
    /// Empty: ISC_USER when set, else SYSDBA for an embedded file (the embedded engine trusts
    /// the name it is given; the demo database belongs to SYSDBA).
    std::string user;
    /// Empty: ISC_PASSWORD when set. Never shown: no error text carries it.
    std::string password;
    std::string role;
    int dialect = 3;
    /// Seconds to wait for a server to answer a connection (0: the client's default).
    int connectTimeoutSeconds = 15;
};

/// True for a database name that a server serves ("host:/path", "host/port:/path").
bool isServerDatabase(std::string_view database);

/// One connection to a database. Move-only; the destructor detaches quietly.
///
/// Text travels with charset NONE in both directions: the bytes stored are the bytes sent.
/// Transactions, statements and result sets made from an attachment may outlive the object:
/// once it is detached their calls fail with a DatabaseError instead of crashing.
class Attachment {
public:
    /// Throws DatabaseError (server unreachable, file missing, account refused...).
    static Attachment connect(const ConnectParams& params);
    /// Creates the database (dialect and charset NONE as default) and stays attached to it.
    /// `forcedWrites` false trades crash safety for speed (test databases).
    static Attachment create(const ConnectParams& params, int pageSize = 8192, bool forcedWrites = true);

    /// Not connected: every call fails with "The connection is closed".
    Attachment() = default;
    Attachment(Attachment&&) noexcept;
    Attachment& operator=(Attachment&&) noexcept;
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    bool connected() const;
    const std::string& database() const;
    bool embedded() const;
    unsigned dialect() const;

    /// Rolls back transactions still running on it, then detaches. Throws when the server
    /// refuses; the attachment is closed in any case.
    void detach();
    /// Drops the database and detaches.
    void dropDatabase();
    /// Runs one statement without parameters (DDL) in a transaction of its own, committed.
    void executeImmediate(std::string_view sql);

    /// For the layer's own classes.
    const std::shared_ptr<detail::Session>& session() const { return session_; }

private:
    explicit Attachment(std::shared_ptr<detail::Session> session);
    std::shared_ptr<detail::Session> session_;
};

} // namespace varnok::fb
