#include "documents/results/ledger.h"

#include "documents/core/lines.h"
#include "documents/results/counts.h"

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
ledgerSums(data::Turn& turn, const std::string& document, const std::function<void(std::size_t read)>& reading)
{
    // Each key's entries since its last replacing or clearing one, in the order they were taken.
    std::unordered_map<LineKey, LedgerSum, LineKeyHash> byKey;
    data::Turn::Statement entries = turn.prepare(
        "select PROD_ID, STOCK_ID, PUT_ID, KIND, ENTRY_ID, QTY, BOOK_QTY, " +
        ledgerMomentSql("COALESCE(STAMPED_AT, ENTERED_AT)") + " from PT_COUNT where MASTERBILLID = ? order by ENTRY_ID");
    data::Turn::Rows rs = entries.open({data::Value::fromBytes(document)});
    std::vector<data::Value> row;
    std::size_t read = 0;
    while (rs.next(row)) {
        if (reading && ++read % kTellEvery == 0)
            reading(read);
        LedgerSum& sum = byKey[{std::string(row[0].bytes()), std::string(row[1].bytes()), std::string(row[2].bytes())}];
        const std::string_view kind = row[3].bytes();
        if (kind == "R" || kind == "X")
            sum = {};
        if (kind == "X")
            continue;
        const LedgerEntry e{row[4].toInt(), row[6].toNumber(), row[7].toInt()};
        sum.counted += row[5].toNumber().value_or(0.0);
        if (!sum.any)
            sum.first = e;
        sum.last = e;
        sum.any = true;
    }
    std::map<std::pair<std::string, std::string>, LedgerSum> out;
    for (const auto& [key, sum] : byKey)
        if (sum.any)
            out[{key.product, key.warehouse}].add(sum);
    return out;
}

} // namespace varnok::documents::results
