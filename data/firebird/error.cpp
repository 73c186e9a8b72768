/*
 * Turns the status vector of a failed database call into an exception that carries one failure
 * kind. The codes and the system's errno pass through an ordered list of tests, the first match
 * wins, and the base class gets the result. The codes and the SQLSTATE stay in the object for
 * later queries.
 */
#include "data/firebird/error.h"

#include <algorithm>
#include <cerrno>
#include <ibase.h>

namespace varnok::fb {
namespace {

// Position in the vector does not matter; an empty vector matches nothing.
bool any(const std::vector<std::intptr_t>& codes, std::initializer_list<std::intptr_t> wanted)
{
    return std::any_of(codes.begin(), codes.end(), [&](std::intptr_t c) {
        return std::find(wanted.begin(), wanted.end(), c) != wanted.end();
    });
}

} // namespace

// The order of the tests is the priority: {isc_io_error, isc_io_write_err} gives DiskFull with
// ENOSPC but FileAccess with 0, while a lost connection outranks both.
data::FailureKind failureKind(const std::vector<std::intptr_t>& codes, int osError)
{
    using K = data::FailureKind;
    if (any(codes, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                    isc_net_connect_listen_err, isc_net_lookup_err, isc_lost_db_connection, isc_conn_lost,
                    isc_net_server_shutdown, isc_shutdown, isc_shutinprog, isc_att_shutdown}))
        return K::ConnectionLost;
    // The system's reason says more than the engine's code of the operation that met it.
    if (osError == ENOSPC || osError == EDQUOT)
        return K::DiskFull;
    if (any(codes, {isc_io_error, isc_io_open_err, isc_io_create_err, isc_io_read_err, isc_io_write_err,
                    isc_io_access_err, isc_read_only_database}))
        return K::FileAccess;
    if (any(codes, {isc_unique_key_violation, isc_no_dup}))
        return K::UniqueViolation;
    if (any(codes, {isc_except, isc_except2}))
        return K::Refused;
    if (any(codes, {isc_check_constraint, isc_foreign_key, isc_not_valid}))
        return K::RuleViolation;
    if (any(codes, {isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout}))
        return K::Conflict;
    if (any(codes, {isc_no_priv}))
        return K::NoPermission;
    // Must stay ahead of the Overflow test: {isc_arith_except, isc_string_truncation} matches both
    // and has to end as Truncation.
    if (any(codes, {isc_string_truncation, isc_trunc_limits}))
        return K::Truncation;
    if (any(codes, {isc_arith_except, isc_numeric_out_of_range, isc_exception_integer_overflow,
                    isc_exception_float_overflow}))
        return K::Overflow;
    return K::Other;
}

// The base is initialized before the members, so failureKind() reads `codes` before it is moved
// into codes_.
DatabaseError::DatabaseError(const std::string& message, std::vector<std::intptr_t> codes, std::string sqlState,
                             int osError, std::pair<std::string, std::string> exception)
    : data::DatabaseFailure(message, {failureKind(codes, osError), std::move(exception.first),
                                      std::move(exception.second)})
    , codes_(std::move(codes))
    , sqlState_(std::move(sqlState))
{
}

// Takes the kind over instead of deciding it again, as the errno it may rest on is not kept here.
DatabaseError::DatabaseError(const std::string& message, const DatabaseError& from)
    : data::DatabaseFailure(message, from.failure())
    , codes_(from.codes_)
    , sqlState_(from.sqlState_)
{
}

bool DatabaseError::loginRefused() const noexcept
{
    // isc_login is in none of failureKind()'s lists, so alone it gives Other and kind() cannot
    // tell a refused login.
    return hasCode(isc_login);
}

bool DatabaseError::hasCode(std::intptr_t code) const noexcept
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

} // namespace varnok::fb
