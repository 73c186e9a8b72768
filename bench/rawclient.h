#pragma once

#include "data/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnok::bench::raw {

/// The raw Firebird client: the object-oriented API of firebird/Interface.h reached through
/// fb_get_master_interface of libfbclient.so.2 (dlopen), nothing of our layer in between. One
/// attachment with the DPB and TPB our layer uses (charset NONE, read committed, wait).
class Database {
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Prepares `sql`, opens its cursor with text parameters (bytes as they are) and fetches
    /// every row into the statement's own output message, in a transaction of its own. Returns
    /// the rows.
    std::uint64_t fetchAll(const std::string& sql, const std::vector<std::string>& parameters = {});

    /// The rows of `sql` with text parameters, as Values (for setting up, not for timing).
    std::vector<std::vector<data::Value>> rows(const std::string& sql, const std::vector<std::string>& parameters);

    /// In one transaction: each of `modified` (PT_SUB lines as read) gets PT_QTY `counted`
    /// through one prepared UPDATE that finds the line by every column, then each of `inserted`
    /// goes in through one prepared INSERT. Returns the lines changed and inserted.
    std::uint64_t applyLines(const std::vector<std::vector<data::Value>>& modified, double counted,
                             const std::vector<std::vector<data::Value>>& inserted);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::bench::raw
