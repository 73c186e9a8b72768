/*
 * Brings a count terminal's upload into the document in two steps. sumTerminalRecords folds the
 * records into one quantity per product and location and sets aside those it cannot read;
 * takeTerminalCounts then passes each sum through scanCode, so terminal counts find or make lines
 * just as typed scans do. Summing comes first because a replacing count must carry the whole
 * quantity: records of 3 and 4 replace as 7, not as 3 and then 4.
 */
#include "documents/results/terminalcounts.h"

#include "data/textcodec.h"

#include <map>
#include <utility>

namespace varnok::documents::results {

TerminalSummary sumTerminalRecords(const std::vector<TerminalRecord>& records)
{
    TerminalSummary out;
    // Holds places in out.counts, not pointers, since push_back may move the elements. The map
    // sorts its keys; the vector keeps the order of first appearance.
    std::map<std::pair<std::string, std::string>, std::size_t> at;
    for (const TerminalRecord& r : records) {
        const QString product = data::fromBig5(r.product).trimmed();
        if (product.isEmpty()) {
            out.problems.push_back({r.line, QStringLiteral("沒有商品編號")});
            continue;
        }
        double qty = 1;
        const QString qtyText = data::fromBig5(r.qty).trimmed();
        if (!qtyText.isEmpty()) {
            bool ok = false;
            qty = qtyText.toDouble(&ok);
            if (!ok) {
                out.problems.push_back({r.line, QStringLiteral("數量「%1」不是數字").arg(qtyText)});
                continue;
            }
        }
        // Trimmed as text and turned back to Big5, so cells differing only in blanks around them
        // share one sum.
        const auto key = std::make_pair(data::toBig5(product), data::toBig5(data::fromBig5(r.location).trimmed()));
        // For a new key the size is the place push_back fills next; for a known key emplace
        // changes nothing and gives the earlier place.
        auto [it, made] = at.emplace(key, out.counts.size());
        if (made)
            out.counts.push_back({key.first, key.second, 0});
        out.counts[it->second].qty += qty;
    }
    return out;
}

std::vector<ScanResult> takeTerminalCounts(data::Connection& connection, const ScanContext& context,
                                           ResultLines& lines, PendingCounts& pending,
                                           const std::vector<TerminalCount>& counts, bool replace)
{
    std::vector<ScanResult> out;
    for (const TerminalCount& c : counts) {
        // Only the location differs from the caller's context; the warehouse and the time stamp
        // stay the same for all counts.
        ScanContext here = context;
        here.location = c.location;
        out.push_back(scanCode(connection, here, lines, pending, {c.product, c.qty},
                               replace ? CountKind::TerminalReplace : CountKind::Terminal));
    }
    return out;
}

} // namespace varnok::documents::results
