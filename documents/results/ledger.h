#pragma once

#include "data/sql/turn.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok::documents::results {

/// A moment of the server's clock as the ledger compares them: whole milliseconds since 2000, in
/// SQL over the timestamp `column`.
std::string ledgerMomentSql(std::string_view column);

/// One entry of the count ledger, as the sums below keep it.
struct LedgerEntry {
    std::int64_t id = 0;
    std::optional<double> book; ///< the book quantity the server stamped, none before stamping
    /// When the server stored it (an entry from before the stamps: when it was taken), in
    /// milliseconds of the server's clock, as ledgerMomentSql counts them.
    std::int64_t stampedAt = 0;
};

/// What the entries of a product in one warehouse count: each line key's entries since its last
/// replacing or clearing entry (a key cleared last counts nothing), summed, with the first and
/// the last of them. The difference of the product is `counted` less the book at `first`.
struct LedgerSum {
    bool any = false; ///< whether an entry counts at all
    double counted = 0;
    LedgerEntry first, last;
    void add(const LedgerSum& other);
};

/// The sums of a document's ledger by product and the warehouse its entries name (STOCK_ID as
/// stored; `ownWarehouse` for an entry that names none), in that order; read in one pass over the
/// entries. `reading`, when given, is told the entries read so far, every few hundred.
std::map<std::pair<std::string, std::string>, LedgerSum>
ledgerSums(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading = {},
           const std::string& ownWarehouse = {});

/// The same sums as a list in the same order, each product and warehouse once: for a million
/// entries a map's nodes cost more than the sums themselves.
std::vector<std::pair<std::pair<std::string, std::string>, LedgerSum>>
ledgerSumList(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading = {},
              const std::string& ownWarehouse = {});

} // namespace varnok::documents::results
