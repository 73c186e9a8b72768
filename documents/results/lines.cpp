#include "documents/results/lines.h"

#include "data/sql/turn.h"
#include "documents/core/overlap.h"
#include "documents/results/ledger.h"

#include <algorithm>
#include <map>

namespace varnok::documents::results {

namespace {

std::string bytes(const data::Value& v) { return std::string(v.bytes()); }

} // namespace

LineKey ResultLine::key() const
{
    return {product, warehouse, countedLocation(putId, putIt)};
}

double ResultLine::unitCost() const
{
    return documents::unitCost(avgCost, stdCost);
}

std::optional<double> ResultLine::differenceValue() const
{
    return documents::differenceValue(erQty, unitCost());
}

void ResultLines::clear()
{
    document_.clear();
    lines_.clear();
    byProduct_.clear();
    byBarcode_.clear();
    byKey_.clear();
}

ResultLine productLine(const std::vector<data::Value>& row)
{
    ResultLine l;
    l.product = bytes(row.at(0));
    l.name = bytes(row.at(1));
    l.spec = bytes(row.at(2));
    l.barcode = bytes(row.at(3));
    l.unit = bytes(row.at(4));
    l.putIt = bytes(row.at(5));
    return l;
}

void ResultLines::load(data::Connection& connection, const std::string& document)
{
    clear();
    data::inTurns(connection, [&](data::Turn& turn) {
        // A turn run again starts from no line.
        clear();
        document_ = document;
        const data::Value number = data::Value::fromBytes(document);
        data::Turn::Statement select = turn.prepare(std::string("select ") + kProductColumnsSql +
                                                    ", PUT_ID, STOCK_ID, REMARK, NOW_QTY, PT_QTY, ER_QTY, STD_COST, "
                                                    "AVG_COST, KEYINTIME from PT_SUB where MASTERBILLID = ?");
        data::Turn::Rows rs = select.open({number});
        std::vector<data::Value> row;
        while (rs.next(row)) {
            ResultLine l = productLine(row);
            l.putId = bytes(row[6]);
            l.warehouse = bytes(row[7]);
            l.remark = bytes(row[8]);
            l.nowQty = row[9].toNumber();
            l.ptQty = row[10].toNumber();
            l.erQty = row[11].toNumber();
            l.stdCost = row[12].toNumber();
            l.avgCost = row[13].toNumber();
            l.keyinTime = bytes(row[14]);
            lines_.push_back(std::move(l));
        }
        // The indexes are made once every line is read, each at its final size: made a line at a
        // time, they were rehashed again and again as they grew.
        byProduct_.reserve(lines_.size());
        byBarcode_.reserve(lines_.size());
        byKey_.reserve(lines_.size());
        for (int r = 0; r < size(); ++r)
            index(r);
        // The book at the first and the last entry that counts of each product, by product and the
        // lines' warehouse: the adjustment's rule.
        const std::map<std::pair<std::string, std::string>, LedgerSum> books = ledgerSums(turn, document);
        for (ResultLine& l : lines_) {
            auto found = books.find({l.product, l.key().warehouse});
            if (found == books.end())
                continue;
            const LedgerSum& b = found->second;
            l.bookAtCount = b.first.book;
            l.bookChanged = b.first.book && b.last.book && *b.first.book != *b.last.book;
        }
        // The other open documents of the lines' products, in one statement; the document's own
        // warehouse, for its lines without one, only when there are any.
        const OpenListings others = openListings(turn, {.except = document, .productsOf = document});
        if (!others.empty()) {
            std::string docStock;
            if (std::optional<std::vector<data::Value>> m =
                    turn.first("select STOCK_ID from PT_MASTER where MASTERBILLID = ?", {number}))
                docStock = bytes(m->at(0));
            for (ResultLine& l : lines_)
                if (auto found = others.find({l.product, l.warehouse.empty() ? docStock : l.warehouse});
                    found != others.end())
                    l.otherOpen = found->second;
        }
        data::Turn::Statement marks = turn.prepare("select PROD_ID, STOCK_ID, PUT_ID from PT_RECOUNT where MASTERBILLID = ?");
        data::Turn::Rows ms = marks.open({number});
        while (ms.next(row))
            for (int r : rowsOfKey({bytes(row[0]), bytes(row[1]), bytes(row[2])}))
                lines_[static_cast<std::size_t>(r)].recount = true;
    });
}
void ResultLines::index(int row)
{
    const ResultLine& l = lines_[static_cast<std::size_t>(row)];
    byProduct_.emplace(l.product, row);
    if (!l.barcode.empty())
        byBarcode_.emplace(l.barcode, row);
    byKey_[l.key()].push_back(row);
}

std::vector<int> ResultLines::rowsOfCode(std::string_view code) const
{
    std::vector<int> rows;
    const std::string c(code);
    auto [first, last] = byProduct_.equal_range(c);
    for (auto it = first; it != last; ++it)
        rows.push_back(it->second);
    if (rows.empty()) {
        auto [bfirst, blast] = byBarcode_.equal_range(c);
        for (auto it = bfirst; it != blast; ++it)
            rows.push_back(it->second);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

const std::vector<int>& ResultLines::rowsOfKey(const LineKey& key) const
{
    static const std::vector<int> none;
    auto it = byKey_.find(key);
    return it == byKey_.end() ? none : it->second;
}

std::vector<int> ResultLines::rowsOfSameKey(int row) const
{
    const ResultLine& line = at(row);
    const std::string location = countedLocation(line.putId, line.putIt);
    std::vector<int> rows;
    auto [first, last] = byProduct_.equal_range(line.product);
    for (auto it = first; it != last; ++it) {
        const ResultLine& l = lines_[static_cast<std::size_t>(it->second)];
        if (l.warehouse == line.warehouse && countedLocation(l.putId, l.putIt) == location)
            rows.push_back(it->second);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ResultLines::hasProduct(const std::string& product, const std::string& warehouse) const
{
    auto [first, last] = byProduct_.equal_range(product);
    for (auto it = first; it != last; ++it)
        if (lines_[static_cast<std::size_t>(it->second)].warehouse == warehouse)
            return true;
    return false;
}

int ResultLines::append(ResultLine line)
{
    lines_.push_back(std::move(line));
    index(size() - 1);
    return size() - 1;
}

void ResultLines::setCount(int row, std::optional<double> counted)
{
    ResultLine& l = lines_.at(static_cast<std::size_t>(row));
    l.ptQty = counted;
    l.erQty = difference(counted, l.nowQty);
}

void ResultLines::setRecount(int row, bool marked)
{
    lines_.at(static_cast<std::size_t>(row)).recount = marked;
}

} // namespace varnok::documents::results
