/*
 * Binds each prepared statement to the turn's transaction, and reads a single row by opening a
 * select and fetching just once.
 */
#include "data/sql/turn.h"

namespace varnok::data {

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

} // namespace varnok::data
