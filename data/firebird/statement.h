#pragma once

#include "data/packedrow.h"
#include "data/value.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::fb {

class Attachment;
class Transaction;
class ResultSet;

/// One column of a statement's result, as the server describes it.
struct Column {
    std::string name;     ///< the column of the table; empty for an expression
    std::string alias;    ///< the name the result gives it (the column name unless renamed)
    std::string relation; ///< the table, or empty
    unsigned sqlType = 0; ///< SQL_TEXT, SQL_VARYING, SQL_DOUBLE... (ibase.h), without the null bit
    unsigned length = 0;  ///< bytes
    int scale = 0;
    bool nullable = true;
    unsigned charSet = 0;
    int subType = 0;
};

/// One prepared statement. Move-only; prepared once, run any number of times, in any
/// transaction of its attachment.
///
/// Parameters are Values: text goes as VARCHAR with charset NONE (longer than 32765 bytes as a
/// text blob), whole numbers as BIGINT, doubles as DOUBLE PRECISION, null with the parameter's
/// own type. The message layout is kept from one run to the next and only rebuilt when a value
/// no longer fits it, so running one statement many times costs no metadata work.
class Statement {
public:
    /// Prepares `sql`. Throws DatabaseError with the server's reason.
    Statement(Attachment& attachment, Transaction& transaction, std::string_view sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::string& sql() const;
    const std::vector<Column>& columns() const;
    unsigned parameterCount() const;
    /// True for a select (run it with open()).
    bool returnsRows() const;

    /// Runs an insert, update, delete or DDL statement and returns the rows it inserted,
    /// changed or deleted itself (rows that its triggers touch are not counted).
    std::uint64_t execute(Transaction& transaction, std::span<const data::Value> params = {});
    std::uint64_t execute(Transaction& transaction, std::initializer_list<data::Value> params);
    /// Opens the rows of a select.
    ResultSet open(Transaction& transaction, std::span<const data::Value> params = {});
    ResultSet open(Transaction& transaction, std::initializer_list<data::Value> params);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

/// The rows of an open select. Move-only; the cursor closes at the end of the rows, on
/// close() or with the object.
class ResultSet {
public:
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    /// Reads the next row into `row`, one Value per column: CHAR and VARCHAR as their bytes
    /// (CHAR keeps its trailing blanks), integers without a scale as whole numbers, with a scale
    /// and floating types as doubles, text and binary blobs as their whole content, DATE as
    /// "YYYY/MM/DD", TIME as "hh:mm:ss", TIMESTAMP as "YYYY/MM/DD hh:mm:ss", BOOLEAN as 0 or 1,
    /// NULL as null. False at the end of the rows.
    bool fetch(std::vector<data::Value>& row);
    /// The same, laid straight into a packed row.
    bool fetch(data::PackedRow::Builder& row);
    const std::vector<Column>& columns() const;
    void close();

private:
    friend class Statement;
    struct Impl;
    explicit ResultSet(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::fb
