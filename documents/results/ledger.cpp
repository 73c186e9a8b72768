#include "documents/results/ledger.h"

#include "documents/core/lines.h"
#include "documents/results/counts.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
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

std::vector<std::pair<std::pair<std::string, std::string>, LedgerSum>>
ledgerSumList(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading,
              const std::string& ownWarehouse)
{
    // The entries are read in no order (the server's sort of a million entries by their number
    // spills to disk) into one flat list, their texts side by side in one buffer, and sorted by
    // key here: a hash of a million keys, each with a list of its own, misses the processor's
    // caches more the more keys there are.
    struct Entry {
        std::uint32_t at = 0; ///< the key's texts in `texts`: product, warehouse, location
        std::uint16_t productSize = 0, warehouseSize = 0, locationSize = 0;
        bool own = false;     ///< no warehouse of its own: it counts in `ownWarehouse`
        char kind = ' ';
        double qty = 0;
        LedgerEntry e;
    };
    std::string texts;
    std::vector<Entry> list;
    auto product = [&](const Entry& x) { return std::string_view(texts).substr(x.at, x.productSize); };
    // The warehouse the entry counts in, then the one it names, so that the keys of one
    // product in one warehouse lie together whichever of the two they name.
    auto warehouse = [&](const Entry& x) {
        return x.own ? std::string_view(ownWarehouse)
                     : std::string_view(texts).substr(x.at + x.productSize, x.warehouseSize);
    };
    auto location = [&](const Entry& x) {
        return std::string_view(texts).substr(x.at + x.productSize + x.warehouseSize, x.locationSize);
    };
    data::Turn::Statement entries = turn.prepare(
        "select PROD_ID, STOCK_ID, PUT_ID, KIND, ENTRY_ID, QTY, BOOK_QTY, " +
        ledgerMomentSql("COALESCE(STAMPED_AT, ENTERED_AT)") + " from PT_COUNT where MASTERBILLID = ?");
    data::Turn::Rows rs = entries.open({data::Value::fromBytes(document)});
    std::vector<data::Value> row;
    std::size_t read = 0;
    while (rs.next(row)) {
        if (reading && ++read % kTellEvery == 0)
            reading(read);
        const std::string_view p = row[0].bytes(), w = row[1].bytes(), l = row[2].bytes(), kind = row[3].bytes();
        Entry x;
        x.at = static_cast<std::uint32_t>(texts.size());
        x.productSize = static_cast<std::uint16_t>(p.size());
        x.warehouseSize = static_cast<std::uint16_t>(w.size());
        x.locationSize = static_cast<std::uint16_t>(l.size());
        x.own = w.empty();
        x.kind = kind.empty() ? ' ' : kind.front();
        x.qty = row[5].toNumber().value_or(0.0);
        x.e = {row[4].toInt(), row[6].toNumber(), row[7].toInt()};
        texts.append(p).append(w).append(l);
        list.push_back(x);
    }
    // By product, the warehouse counted in, the key, and the order the entries were taken.
    auto before = [&](const Entry& x, const Entry& y) {
        if (int c = product(x).compare(product(y)))
            return c < 0;
        if (int c = warehouse(x).compare(warehouse(y)))
            return c < 0;
        if (x.own != y.own)
            return x.own;
        if (int c = location(x).compare(location(y)))
            return c < 0;
        return x.e.id < y.e.id;
    };
    // A ledger that comes back in key order (one saved in the order of its lines) is not sorted again.
    if (!std::is_sorted(list.begin(), list.end(), before))
        std::sort(list.begin(), list.end(), before);
    auto sameKey = [&](const Entry& x, const Entry& y) {
        return x.own == y.own && product(x) == product(y) && warehouse(x) == warehouse(y) && location(x) == location(y);
    };
    std::vector<std::pair<std::pair<std::string, std::string>, LedgerSum>> out;
    for (std::size_t i = 0; i < list.size();) {
        // Each key counts its entries since its last replacing or clearing one.
        LedgerSum sum;
        const Entry& head = list[i];
        for (; i < list.size() && sameKey(list[i], head); ++i) {
            const Entry& entry = list[i];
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
        if (!sum.any)
            continue;
        if (!out.empty() && out.back().first.first == product(head) && out.back().first.second == warehouse(head))
            out.back().second.add(sum);
        else
            out.push_back({{std::string(product(head)), std::string(warehouse(head))}, sum});
    }
    return out;
}

std::map<std::pair<std::string, std::string>, LedgerSum>
ledgerSums(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading,
           const std::string& ownWarehouse)
{
    std::map<std::pair<std::string, std::string>, LedgerSum> out;
    for (auto& [key, sum] : ledgerSumList(turn, document, reading, ownWarehouse))
        out.emplace_hint(out.end(), std::move(key), sum);
    return out;
}

} // namespace varnok::documents::results
