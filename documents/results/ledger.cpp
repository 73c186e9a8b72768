#include "documents/results/ledger.h"

#include "documents/core/lines.h"
#include "documents/results/counts.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace varnok::documents::results {

void LedgerSum::add(const LedgerSum& other)
{
    if (!other.any)
        return;
    counted += other.counted;
    if (!any || other.first.id < first.id)
        first = other.first;
    if (!any || other.last.id > last.id)
        last = other.last;
    any = true;
}

std::string ledgerMomentSql(std::string_view column)
{
    return "DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO " + std::string(column) + ")";
}

std::map<std::pair<std::string, std::string>, LedgerSum>
ledgerSums(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading,
           const std::string& ownWarehouse)
{
    // The entries of each key, read in no order: the server's sort of a million entries by their
    // number spills to disk, where a key's few entries sort here in no time.
    struct Entry {
        LedgerEntry e;
        char kind;
        double qty;
    };
    std::unordered_map<LineKey, std::vector<Entry>, LineKeyHash> byKey;
    data::Turn::Statement entries = turn.prepare(
        "select PROD_ID, STOCK_ID, PUT_ID, KIND, ENTRY_ID, QTY, BOOK_QTY, " +
        ledgerMomentSql("COALESCE(STAMPED_AT, ENTERED_AT)") + " from PT_COUNT where MASTERBILLID = ?");
    data::Turn::Rows rs = entries.open({data::Value::fromBytes(document)});
    std::vector<data::Value> row;
    std::size_t read = 0;
    while (rs.next(row)) {
        if (reading && ++read % kTellEvery == 0)
            reading(read);
        const std::string_view kind = row[3].bytes();
        byKey[{std::string(row[0].bytes()), std::string(row[1].bytes()), std::string(row[2].bytes())}].push_back(
            {{row[4].toInt(), row[6].toNumber(), row[7].toInt()}, kind.empty() ? ' ' : kind.front(),
             row[5].toNumber().value_or(0.0)});
    }
    // Each key's entries since its last replacing or clearing one, in the order they were taken;
    // the keys' sums then sorted by product and warehouse, so that the map is made in its order.
    std::vector<std::pair<std::pair<std::string, std::string>, LedgerSum>> sums;
    sums.reserve(byKey.size());
    for (auto& [key, list] : byKey) {
        std::sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return x.e.id < y.e.id; });
        LedgerSum sum;
        for (const Entry& entry : list) {
            if (entry.kind == 'R' || entry.kind == 'X')
                sum = {};
            if (entry.kind == 'X')
                continue;
            sum.counted += entry.qty;
            if (!sum.any)
                sum.first = entry.e;
            sum.last = entry.e;
            sum.any = true;
        }
        if (sum.any)
            sums.push_back({{key.product, key.warehouse.empty() ? ownWarehouse : key.warehouse}, sum});
    }
    std::sort(sums.begin(), sums.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::map<std::pair<std::string, std::string>, LedgerSum> out;
    for (auto& [key, sum] : sums) {
        if (!out.empty() && std::prev(out.end())->first == key)
            std::prev(out.end())->second.add(sum);
        else
            out.emplace_hint(out.end(), std::move(key), sum);
    }
    return out;
}

} // namespace varnok::documents::results
