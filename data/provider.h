#pragma once

#include "data/errors.h"
#include "data/field.h"
#include "data/packedrow.h"
#include "data/value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok::data {

/// What a statement yields: its columns as the server describes them, and every row.
struct ColumnInfo {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0; ///< bytes, text only
};

struct FetchResult {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows;
};

/// One logged change of a client dataset, in the order the changes were made.
struct Change {
    enum class Op { Insert, Modify, Delete };
    Op op;
    const std::vector<Value>* original; ///< the row as read (Modify, Delete)
    const std::vector<Value>* current;  ///< the row as it is now (Insert, Modify)
};

struct ApplyResult {
    int refusals = 0;
    bool committed = false;
    std::vector<std::size_t> refused; ///< positions in the change list
    std::string reason;               ///< the server's reason for the first refusal
    std::vector<std::intptr_t> codes; ///< the server's error codes for it, when it gave any
    Failure failure{};                ///< what kind of refusal it was
};

/// Told of the changes written so far of `total`, once per block of changes and at the end.
using ApplyProgress = std::function<void(std::size_t written, std::size_t total)>;

/// What a shared transaction does on meeting a row that another transaction holds uncommitted.
enum class HeldRows {
    Wait,   ///< as the connection is set up: wait for the holder to end
    Refuse, ///< refused at once, as a change of that row by the other would be
};

/// A transaction that several applies share (a master's change and its details'); rolled back
/// when it goes without a commit. While it runs, every apply of the providers on its
/// connection goes into it.
class TransactionGuard {
public:
    virtual ~TransactionGuard() = default;
    virtual void commit() = 0;
};

/// Packs the rows of a statement for a client dataset and writes a client dataset's changes
/// back to the table the statement reads from.
class Provider {
public:
    virtual ~Provider() = default;

    /// Whether a client dataset may replace the provider's statement by its own.
    virtual bool allowsCommandText() const = 0;
    /// Runs `commandText` (or the provider's own statement when it is empty) with `params` and
    /// returns all rows.
    virtual FetchResult fetch(const QString& commandText, const std::vector<Value>& params) = 0;
    /// The same as fetch, handing over the columns and then each row as it is read, so that a
    /// caller that keeps the rows in its own form never holds them twice. `row` may take the
    /// values it is given.
    virtual void fetchEach(const QString& commandText, const std::vector<Value>& params,
                           const std::function<void(std::vector<ColumnInfo>&)>& columns,
                           const std::function<void(std::vector<Value>&)>& row)
    {
        FetchResult r = fetch(commandText, params);
        columns(r.columns);
        for (std::vector<Value>& values : r.rows)
            row(values);
    }
    /// The same, each row packed: `row` is given a finished builder, valid for the call.
    virtual void fetchPacked(const QString& commandText, const std::vector<Value>& params,
                             const std::function<void(std::vector<ColumnInfo>&)>& columns,
                             const std::function<void(const PackedRow::Builder&)>& row)
    {
        PackedRow::Builder b;
        fetchEach(commandText, params, columns, [&](std::vector<Value>& values) {
            b.pack(values);
            row(b);
        });
    }
    /// Writes `changes` in one transaction, finding modified and deleted rows by all their
    /// columns as read. Stops as soon as the refusals exceed `maxErrors`; commits when they do
    /// not, rolls back otherwise. `progress`, when set, is told as the changes go.
    virtual ApplyResult applyUpdates(const QString& commandText, const std::vector<FieldDef>& fields,
                                     const std::vector<Change>& changes, int maxErrors,
                                     const ApplyProgress& progress = {}) = 0;
    /// Starts a transaction on the provider's connection for applies that must stand or fall
    /// together.
    virtual std::unique_ptr<TransactionGuard> startTransaction(HeldRows heldRows) = 0;
};

} // namespace varnok::data
