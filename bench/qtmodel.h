#pragma once

#include "data/value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnok::bench::qt {

/// Qt's own table model on Qt's Firebird driver (QIBASE), on the embedded engine by path.
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// A QSqlTableModel on PT_SUB filtered to `bill`, selected and fetched to the last row.
    /// Returns the rows.
    std::uint64_t fetchLines(const std::string& bill);

    /// Readies a manual-submit model on the lines of `bill`: every line read gets PT_QTY
    /// `counted`, and `inserted` are added at the end. Nothing is sent yet.
    void prepareApply(const std::string& bill, double counted, const std::vector<std::vector<data::Value>>& inserted);
    /// submitAll of the prepared model in a transaction, committed. Returns the rows it held
    /// changed.
    std::uint64_t submit();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::bench::qt
