#include "data/sql/turn.h"

#include "data/errors.h"
#include "data/firebird/error.h"

#include <ibase.h>

#include <algorithm>

namespace varnok::data {

namespace {

// The server's codes of an error, whichever layer raised it.
std::vector<std::intptr_t> codesOf(const std::exception& e)
{
    if (auto* db = dynamic_cast<const fb::DatabaseError*>(&e))
        return db->codes();
    if (auto* apply = dynamic_cast<const ApplyError*>(&e))
        return apply->codes();
    return {};
}

bool hasAny(const std::exception& e, std::initializer_list<std::intptr_t> wanted)
{
    const std::vector<std::intptr_t> codes = codesOf(e);
    return std::any_of(codes.begin(), codes.end(),
                       [&](std::intptr_t c) { return std::find(wanted.begin(), wanted.end(), c) != wanted.end(); });
}

} // namespace

std::optional<std::vector<Value>> Turn::Statement::first(std::span<const Value> params)
{
    Rows rows = open(params);
    std::vector<Value> row;
    if (!rows.next(row))
        return std::nullopt;
    return row;
}

Turn::Statement Turn::prepare(std::string_view sql)
{
    return Statement(fb::Statement(connection_.attachment(), transaction_, sql), transaction_);
}

bool isLockConflict(const std::exception& e)
{
    return hasAny(e, {isc_update_conflict, isc_deadlock, isc_lock_conflict});
}

bool isUniqueViolation(const std::exception& e)
{
    return hasAny(e, {isc_unique_key_violation, isc_no_dup});
}

std::optional<std::string> refusalByException(const std::exception& e, std::string_view name)
{
    if (!hasAny(e, {isc_except, isc_except2}))
        return std::nullopt;
    // The server's text names the exception on a line of its own and its message on the next.
    const std::string what = e.what();
    const std::string line = "\n-" + std::string(name) + "\n-";
    const std::size_t at = what.find(line);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t from = at + line.size();
    return what.substr(from, what.find('\n', from) - from);
}

} // namespace varnok::data
