/*
 * Keeps the ISC codes and the SQLSTATE of a failure beside its text, so that callers can tell
 * kinds of failure apart by code and not by wording.
 */
#include "data/firebird/error.h"

#include <algorithm>
#include <ibase.h>

namespace varnok::fb {

DatabaseError::DatabaseError(const std::string& message, std::vector<std::intptr_t> codes,
                             std::string sqlState)
    : std::runtime_error(message)
    , codes_(std::move(codes))
    , sqlState_(std::move(sqlState))
{
}

bool DatabaseError::hasCode(std::intptr_t code) const noexcept
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool DatabaseError::connectionLost() const noexcept
{
    // Each code of the vector is compared, so a network code that follows a more general one still
    // counts; an error without codes gives false.
    static constexpr std::intptr_t lost[] = {
        isc_network_error,   isc_net_read_err,        isc_net_write_err,
        isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err,
        isc_lost_db_connection, isc_conn_lost,         isc_net_server_shutdown,
        isc_shutdown,        isc_shutinprog,          isc_att_shutdown,
    };
    return std::any_of(std::begin(lost), std::end(lost), [this](std::intptr_t c) { return hasCode(c); });
}

} // namespace varnok::fb
