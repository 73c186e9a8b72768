/*
 * Keeps one document's count lines in memory: reads them from PT_SUB, packs each behind a small
 * changeable state, and finds them again by product id, bar code or key. A load runs in a fixed
 * order, because the book figures, the other open documents and the recount marks all find their
 * rows through the product index, which needs the rows first. Later changes touch the state alone,
 * and the packed cells stay as stored. Callers read through LineView, which points into the store
 * and is invalid after a clear or a new load.
 */
#include "documents/results/lines.h"

#include "data/sql/turn.h"
#include "documents/core/overlap.h"
#include "documents/results/ledger.h"

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>

namespace varnok::documents::results {

namespace {

constexpr std::size_t kReadingTellEvery = 4096;


std::string bytes(const data::Value& v) { return std::string(v.bytes()); }

// PUT_ID wins, and PUT_IT stands in only when it is empty. The result is a view of one of the
// arguments and lives no longer than their bytes.
std::string_view locationOf(std::string_view putId, std::string_view putIt) { return putId.empty() ? putIt : putId; }

// The columns of a line in the order of LineView's cells.
constexpr const char* kLineColumnsSql = "PROD_ID, STOCK_ID, PUT_ID, PUT_IT, PROD_BARCODE, NOW_QTY, STD_COST, AVG_COST, "
                                        "PROD_NAME, PROD_SCALE, UNITNAME, REMARK, KEYINTIME, PT_QTY, ER_QTY";

void number(data::PackedRow::Builder& b, std::optional<double> v)
{
    if (v)
        b.real(*v);
    else
        b.null();
}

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

// Cells are taken by position, so the row must begin with the columns of kProductColumnsSql in
// that order; a shorter row throws from at().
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

// Index 0 is the empty list that clear() puts first, so a line without other documents needs no
// test. The reference is into a vector that append() can grow, so do not hold it across one.
const std::vector<std::string>& LineView::otherOpen() const
{
    return lines_->otherOpen_[state_->otherOpen];
}

std::string_view LineView::location() const
{
    return locationOf(putId(), putIt());
}

LineKey LineView::key() const
{
    return {std::string(product()), std::string(warehouse()), std::string(location())};
}

double LineView::unitCost() const
{
    return documents::unitCost(avgCost(), stdCost());
}

std::optional<double> LineView::differenceValue() const
{
    return documents::differenceValue(erQty(), unitCost());
}

ResultLine LineView::line() const
{
    ResultLine l;
    l.product = product();
    l.name = name();
    l.spec = spec();
    l.barcode = barcode();
    l.unit = unit();
    l.putIt = putIt();
    l.putId = putId();
    l.warehouse = warehouse();
    l.remark = remark();
    l.keyinTime = keyinTime();
    l.nowQty = nowQty();
    l.ptQty = ptQty();
    l.erQty = erQty();
    l.stdCost = stdCost();
    l.avgCost = avgCost();
    l.bookAtCount = bookAtCount();
    l.bookChanged = bookChanged();
    l.recount = recount();
    l.otherOpen = otherOpen();
    return l;
}

ResultLines::ResultLines() = default;
ResultLines::~ResultLines() = default;

// rows_ points into store_, so both are emptied together. otherOpen_ keeps one empty list because
// a new state starts at index 0.
void ResultLines::clear()
{
    document_.clear();
    rows_.clear();
    store_.release();
    otherOpen_.assign(1, {});
    byProduct_.clear();
    byBarcode_.clear();
}

// The check comes before the cast, which would turn -1 into a huge index.
LineView ResultLines::at(int row) const
{
    if (row < 0 || row >= size())
        throw std::out_of_range("no line " + std::to_string(row));
    return LineView(*this, rows_[static_cast<std::size_t>(row)]);
}

// Takes a finished row of all fifteen cells, stores it and returns its row number; indexing is
// left to the caller.
int ResultLines::add(data::PackedRow::Builder& cells)
{
    // The counts are kept in the state alone.
    const data::PackedRow read = cells.row();
    State s;
    s.set(&State::ptQty, State::kHasPt, read.number(LineView::kPtQty));
    s.set(&State::erQty, State::kHasEr, read.number(LineView::kErQty));
    // Cells 0 to 12 stay and the two counts drop off, which is why they had to be read first.
    cells.keepFirst(LineView::kPtQty);
    // One block holds the state and, right after it, the cells: LineState::cells() looks for them
    // at this + 1.
    auto* at = static_cast<unsigned char*>(store_.allocate(sizeof(State) + cells.bytes()));
    State* state = new (at) State(s);
    cells.copyTo(at + sizeof(State));
    rows_.push_back(state);
    return size() - 1;
}

void ResultLines::load(data::Connection& connection, const std::string& document,
                       const std::function<void(std::size_t)>& reading)
{
    // Told at every few thousand rows of each step, the lines' read, their indexes and marks.
    std::size_t done = 0;
    // One counter runs through all the steps, so it tells work done, not lines: with 3000 lines
    // the first call, at 4096, comes 1096 rows into the indexing.
    auto tick = [&] {
        if (reading && ++done % kReadingTellEvery == 0)
            reading(done);
    };
    clear();
    if (!side_)
        side_ = std::make_unique<data::Connection>(QStringLiteral("SQLConnection2"));
    // Made before the document's own lines are read, so that the two reads can overlap;
    // markOtherOpen later uses it or stops it.
    OpenLinesRead others(*side_, connection.source(), document);
    // Lines read in part are none: a failure leaves no line.
    struct Whole {
        ResultLines& lines;
        bool read = false;
        // Runs on every way out of load, exceptions included; the flag is set as the very last
        // step.
        ~Whole()
        {
            if (!read)
                lines.clear();
        }
    } whole{*this};
    data::inTurns(connection, [&](data::Turn& turn) {
        // A turn run again starts from no line.
        clear();
        // Set after clear(), which empties it; markOtherOpen puts it into its queries.
        document_ = document;
        const data::Value number = data::Value::fromBytes(document);
        data::Turn::Statement select =
            turn.prepare(std::string("select ") + kLineColumnsSql + " from PT_SUB where MASTERBILLID = ?");
        data::Turn::Rows rs = select.open({number});
        data::PackedRow::Builder cells;
        while (rs.next(cells)) {
            add(cells);
            tick();
        }
        // The indexes are made once every line is read, each at its final size.
        byProduct_.reserve(rows_.size(), productOf());
        byBarcode_.reserve(rows_.size(), barcodeOf());
        for (int r = 0; r < size(); ++r) {
            index(r);
            tick();
        }
        // The book at the first and the last entry that counts of each product, by product and the
        // lines' warehouse: the adjustment's rule.
        for (const auto& [key, b] : ledgerSums(turn, document)) {
            const std::string& warehouse = key.second;
            forEachOfProduct(key.first, [&](int r) {
                // A product may have lines in several warehouses, and each takes only its own
                // sums. Entries that name no warehouse come under the empty one here and reach the
                // lines without a warehouse.
                if (at(r).warehouse() != warehouse)
                    return;
                State& s = state(r);
                s.set(&State::bookAtCount, State::kHasBook, b.first.book);
                // Only the two ends are compared: 10 at the first entry and 12 at the last sets
                // the mark, while an end without a stamp leaves it off.
                if (b.first.book && b.last.book && *b.first.book != *b.last.book)
                    s.flags |= State::kBookChanged;
            });
        }
        markOtherOpen(turn, others, tick);
        data::Turn::Statement marks = turn.prepare("select PROD_ID, STOCK_ID, PUT_ID from PT_RECOUNT where MASTERBILLID = ?");
        data::Turn::Rows ms = marks.open({number});
        std::vector<data::Value> row;
        // A mark matches on the counted location, so its PUT_ID also finds a line whose own PUT_ID
        // is empty and whose PUT_IT equals it. A mark without a line is passed over.
        while (ms.next(row))
            for (int r : rowsOfKey({bytes(row[0]), bytes(row[1]), bytes(row[2])}))
                state(r).flags |= State::kRecount;
    });
    whole.read = true;
}

// Gives each line its list of other open documents, fed one product, warehouse and document at a
// time by either source. It needs document_ set and byProduct_ filled.
void ResultLines::markOtherOpen(data::Turn& turn, OpenLinesRead& others, const std::function<void()>& tick)
{
    // The document's own warehouse, for its lines without one.
    std::string docStock;
    if (std::optional<std::vector<data::Value>> m =
            turn.first("select STOCK_ID from PT_MASTER where MASTERBILLID = ?", {data::Value::fromBytes(document_)}))
        docStock = bytes(m->at(0));
    // A document of few lines looks each of them up in each open document, which takes
    // milliseconds where reading the other documents' lines may take a second; a large one
    // takes those lines as they were read beside its own, and finds their products here.
    const bool lookUp = listingsLookedUp(turn, document_, rows_.size(), lookUpsAtMost_);
    if (lookUp)
        others.stop();
    // Most lines of a product share one list, so a list is kept once and a line names it.
    std::map<std::vector<std::string>, std::uint32_t> lists;
    // The latest step from one list to another by adding a document. Further rows of the same
    // product usually repeat it, and the shortcut spares them the copy and the map search.
    struct Step {
        std::uint32_t from = 0;
        std::string document;
        std::uint32_t to = 0;
    } last;
    // For two lines of a product listed in A and then B: the first line goes from list 0 to a new
    // list 1 {A}, and the second follows by `last`; B then takes the first to list 2 {A, B}, and
    // the second follows again.
    auto mark = [&](std::string_view product, std::string_view warehouse, std::string_view other) {
        tick();
        forEachOfProduct(product, [&](int r) {
            const LineView l = at(r);
            if ((l.warehouse().empty() ? std::string_view(docStock) : l.warehouse()) != warehouse)
                return;
            std::uint32_t& list = state(r).otherOpen;
            if (list == last.from && other == last.document) {
                list = last.to;
                return;
            }
            const std::vector<std::string>& now = otherOpen_[list];
            // Lists stay sorted, so a document that lists the product twice is found and skipped,
            // and A then B ends in the same list as B then A.
            const auto pos = std::lower_bound(now.begin(), now.end(), other);
            if (pos != now.end() && *pos == other)
                return;
            // A copy, as the push_back below may move the lists and leave `now` dangling.
            std::vector<std::string> next = now;
            next.insert(next.begin() + (pos - now.begin()), std::string(other));
            auto [found, added] = lists.try_emplace(next, static_cast<std::uint32_t>(otherOpen_.size()));
            if (added)
                otherOpen_.push_back(std::move(next));
            // `list` must still hold the old index here, since it becomes last.from.
            last = {list, std::string(other), found->second};
            list = found->second;
        });
    };
    if (lookUp)
        forEachOpenListingOf(turn, document_, mark);
    else
        others.forEach(mark);
}

std::vector<int> ResultLines::rowsOfCode(std::string_view code) const
{
    std::vector<int> rows;
    forEachOfProduct(code, [&](int r) { rows.push_back(r); });
    // Bar codes are tried only when no product id matches: a code that is one line's product id
    // and another's bar code gives the first line alone.
    if (rows.empty())
        byBarcode_.forEach(code, barcodeOf(), [&](int r) { rows.push_back(r); });
    // The indexes give the last line first.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Warehouse and location are compared as stored; an empty warehouse is not replaced by the
// document's own, as it is in markOtherOpen.
std::vector<int> ResultLines::rowsOf(std::string_view product, std::string_view warehouse, std::string_view location) const
{
    std::vector<int> rows;
    forEachOfProduct(product, [&](int r) {
        const LineView l = at(r);
        if (l.warehouse() == warehouse && l.location() == location)
            rows.push_back(r);
    });
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<int> ResultLines::rowsOfKey(const LineKey& key) const
{
    return rowsOf(key.product, key.warehouse, key.location);
}

std::vector<int> ResultLines::rowsOfSameKey(int row) const
{
    const LineView l = at(row);
    return rowsOf(l.product(), l.warehouse(), l.location());
}

bool ResultLines::hasProduct(std::string_view product, std::string_view warehouse) const
{
    bool found = false;
    forEachOfProduct(product, [&](int r) { found = found || at(r).warehouse() == warehouse; });
    return found;
}

// Packs the cells in the order of LineView::Cell, the order of the select too. Cells are found by
// number alone, so one out of place would be read back as another column.
int ResultLines::append(const ResultLine& line)
{
    data::PackedRow::Builder b;
    b.clear();
    b.text(line.product);
    b.text(line.warehouse);
    b.text(line.putId);
    b.text(line.putIt);
    b.text(line.barcode);
    number(b, line.nowQty);
    number(b, line.stdCost);
    number(b, line.avgCost);
    b.text(line.name);
    b.text(line.spec);
    b.text(line.unit);
    b.text(line.remark);
    b.text(line.keyinTime);
    number(b, line.ptQty);
    number(b, line.erQty);
    b.finish();
    const int row = add(b);
    State& s = state(row);
    s.set(&State::bookAtCount, State::kHasBook, line.bookAtCount);
    if (line.bookChanged)
        s.flags |= State::kBookChanged;
    if (line.recount)
        s.flags |= State::kRecount;
    if (!line.otherOpen.empty()) {
        std::vector<std::string> documents = line.otherOpen;
        std::sort(documents.begin(), documents.end());
        // The index is the size before the push: with three lists held, the new one is 3. A line
        // without other documents keeps 0.
        s.otherOpen = static_cast<std::uint32_t>(otherOpen_.size());
        otherOpen_.push_back(std::move(documents));
    }
    index(row);
    return row;
}

// Reads the codes back from the stored row, so add() must come first. Empty bar codes stay out, or
// all lines without one would gather under a single code.
void ResultLines::index(int row)
{
    const LineView l = at(row);
    byProduct_.add(l.product(), row, productOf());
    if (!l.barcode().empty())
        byBarcode_.add(l.barcode(), row, barcodeOf());
}

// The difference is worked out anew from the line's nowQty with each count, so the two stay in
// step; the book figures are left alone.
void ResultLines::setCount(int row, std::optional<double> counted)
{
    State& s = state(row);
    s.set(&State::ptQty, State::kHasPt, counted);
    s.set(&State::erQty, State::kHasEr, difference(counted, at(row).nowQty()));
}

// Changes one bit and keeps the rest: flags 19 (counted, with a difference, marked) become 3 when
// unmarked.
void ResultLines::setRecount(int row, bool marked)
{
    State& s = state(row);
    s.flags = marked ? (s.flags | State::kRecount) : (s.flags & ~State::kRecount);
}

} // namespace varnok::documents::results
