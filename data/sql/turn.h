#pragma once

#include "data/errors.h"
#include "data/firebird/statement.h"
#include "data/sql/connection.h"
#include "data/turns.h"
#include "data/value.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::data {

/// One unit of work on a connection's database: one transaction and the statements run in it,
/// for work that writes or reads many rows at once (counts, an adjustment). Its statements are
/// the client API's own, prepared once and run as often as needed with bound parameters, so the
/// work runs at the raw client's speed; nothing of that API shows above this layer.
class Turn {
public:
    Turn(Connection& connection, fb::Transaction& transaction)
        : connection_(connection)
        , transaction_(transaction)
    {
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    /// The rows of an open select, read one after another while its statement lives.
    class Rows {
    public:
        /// The next row into `row`, one Value per column (as fb::ResultSet::fetch reads them);
        /// false after the last.
        bool next(std::vector<Value>& row) { return rows_.fetch(row); }
        /// The next row laid out packed in `row`, with no value made per cell.
        bool next(PackedRow::Builder& row) { return rows_.fetch(row); }
        void close() { rows_.close(); }

    private:
        friend class Turn;
        explicit Rows(fb::ResultSet rows)
            : rows_(std::move(rows))
        {
        }
        fb::ResultSet rows_;
    };

    /// A statement prepared in this turn, run any number of times in it.
    class Statement {
    public:
        /// Runs an insert, update or delete; returns the rows it changed itself.
        std::uint64_t execute(std::span<const Value> params = {}) { return statement_.execute(transaction_, params); }
        std::uint64_t execute(std::initializer_list<Value> params)
        {
            return execute(std::span<const Value>(params.begin(), params.size()));
        }
        Rows open(std::span<const Value> params = {}) { return Rows(statement_.open(transaction_, params)); }
        Rows open(std::initializer_list<Value> params) { return open(std::span<const Value>(params.begin(), params.size())); }
        /// The first row of a select; none when it has none.
        std::optional<std::vector<Value>> first(std::span<const Value> params = {});
        std::optional<std::vector<Value>> first(std::initializer_list<Value> params)
        {
            return first(std::span<const Value>(params.begin(), params.size()));
        }

    private:
        friend class Turn;
        Statement(fb::Statement statement, fb::Transaction& transaction)
            : statement_(std::move(statement))
            , transaction_(transaction)
        {
        }
        fb::Statement statement_;
        fb::Transaction& transaction_;
    };

    Statement prepare(std::string_view sql);
    /// One statement prepared and run once.
    std::uint64_t execute(std::string_view sql, std::initializer_list<Value> params = {})
    {
        return prepare(sql).execute(params);
    }
    std::optional<std::vector<Value>> first(std::string_view sql, std::initializer_list<Value> params = {})
    {
        return prepare(sql).first(params);
    }

private:
    Connection& connection_;
    fb::Transaction& transaction_;
};

/// The retrying transaction guard: runs `work(turn)` with a Turn of a transaction of its own on
/// `connection`, committed when `work` returns and rolled back when it throws. A turn lost to
/// another workstation (a Conflict: it held or changed a row this turn wanted, or the two waited
/// for each other) is rolled back and run again from its start, at most
/// kMaxTurns times, so `work` reads what it needs inside the turn and keeps nothing of a lost
/// one. While the connection runs an explicit transaction, `work` runs once inside it: its owner
/// commits, and decides what a lost turn means. Returns what `work` returns.
template <typename Work>
auto inTurns(Connection& connection, Work&& work)
{
    auto once = [&](fb::Transaction& t) {
        Turn turn(connection, t);
        return work(turn);
    };
    if (connection.transaction())
        return inTransaction(connection, once);
    return takeTurns([&](int) { return inTransaction(connection, once); },
                     [](const std::exception& e, int) { return kindOf(e) == FailureKind::Conflict; });
}

} // namespace varnok::data
