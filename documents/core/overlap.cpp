/*
 * Finds the open documents that list the same product in the same warehouse. openListings gathers
 * them into a map, either by one statement over the open lines or, when listingsLookedUp finds the
 * work small enough, by probing for each line of one document. OpenLinesRead reads the open lines
 * on a thread of its own and keeps them packed. Its forEach and stop join that thread before they
 * touch what it filled, so the lines need no lock.
 */
#include "documents/core/overlap.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"

#include <QStringList>

#include <algorithm>

namespace varnok::documents {

std::string lineWarehouseSql(std::string_view line, std::string_view header)
{
    // A null or empty line warehouse falls back to the header's: line '' under header 'W1' gives
    // 'W1', and the result is never null, so it can be compared with =.
    return "COALESCE(NULLIF(" + std::string(line) + ".STOCK_ID, ''), " + std::string(header) + ".STOCK_ID, '')";
}

namespace {

// Header `m` is of an open document: none not yet adjusted has a PT_APPLY row.
constexpr char kOpenSql[] = "not exists (select 1 from PT_APPLY a where a.MASTERBILLID = m.MASTERBILLID)";

// (product, warehouse, document) of the lines of open documents, from the headers to their lines
// by the line index: the lines of adjusted documents, the most of them by far, are never read.
std::string openLinesSql(std::string_view distinct = {})
{
    return "select " + std::string(distinct) + " s.PROD_ID, " + lineWarehouseSql("s", "m") +
           ", m.MASTERBILLID from PT_MASTER m join PT_SUB s on s.MASTERBILLID = m.MASTERBILLID where s.PROD_ID is "
           "not null and " + kOpenSql;
}

} // namespace

OpenListings openListings(data::Turn& turn, const OpenScope& scope)
{
    OpenListings out;
    // The look-ups leave out the very document whose products they search and know no warehouse
    // filter, so they can replace the statement below for such a scope only.
    if (!scope.productsOf.empty() && scope.except == scope.productsOf && scope.warehouse.empty()) {
        const std::optional<std::vector<data::Value>> lines = turn.first(
            "select count(*) from PT_SUB where MASTERBILLID = ?", {data::Value::fromBytes(scope.productsOf)});
        if (listingsLookedUp(turn, scope.productsOf, static_cast<std::size_t>(lines ? lines->at(0).toInt() : 0),
                             scope.lookUpsAtMost)) {
            forEachOpenListingOf(turn, scope.productsOf,
                                 [&](std::string_view product, std::string_view warehouse, std::string_view document) {
                                     std::vector<std::string>& documents =
                                         out[{std::string(product), std::string(warehouse)}];
                                     // The look-ups come unordered and repeat when our document
                                     // has a product on two lines. Inserting at the lower bound
                                     // keeps each list sorted and free of duplicates, work that
                                     // distinct and order by do in the statement below.
                                     const auto at = std::lower_bound(documents.begin(), documents.end(), document);
                                     if (at == documents.end() || *at != document)
                                         documents.insert(at, std::string(document));
                                 });
            return out;
        }
    }
    const std::string warehouse = lineWarehouseSql("s", "m");
    std::string sql = openLinesSql("distinct");
    std::vector<data::Value> params;
    // Parameters are bound by position, so each condition adds its question mark and its value
    // together, in the same order.
    if (!scope.except.empty()) {
        sql += " and m.MASTERBILLID <> ?";
        params.push_back(data::Value::fromBytes(scope.except));
    }
    if (!scope.warehouse.empty()) {
        sql += " and " + warehouse + " = ?";
        params.push_back(data::Value::fromBytes(scope.warehouse));
    }
    if (!scope.productsOf.empty()) {
        // Through the line index: the document's lines of the same product, then their warehouse.
        sql += " and exists (select 1 from PT_SUB t join PT_MASTER tm on tm.MASTERBILLID = t.MASTERBILLID where "
               "t.MASTERBILLID = ? and t.PROD_ID = s.PROD_ID and " +
               lineWarehouseSql("t", "tm") + " = " + warehouse + ")";
        params.push_back(data::Value::fromBytes(scope.productsOf));
    }
    sql += " order by 1, 2, 3";
    data::Turn::Statement st = turn.prepare(sql);
    data::Turn::Rows rs = st.open(params);
    std::vector<data::Value> row;
    while (rs.next(row))
        out[{std::string(row[0].bytes()), std::string(row[1].bytes())}].push_back(std::string(row[2].bytes()));
    return out;
}

void forEachOpenLine(data::Turn& turn, const std::string& except,
                     const std::function<void(std::string_view, std::string_view, std::string_view)>& fn)
{
    // Without distinct, a product on two lines of a document is handed over twice.
    data::Turn::Statement st = turn.prepare(openLinesSql() + " and m.MASTERBILLID <> ?");
    data::Turn::Rows rs = st.open({data::Value::fromBytes(except)});
    std::vector<data::Value> row;
    while (rs.next(row))
        fn(row[0].bytes(), row[1].bytes(), row[2].bytes());
}

void forEachOpenListingOf(data::Turn& turn, const std::string& document, const ListingFn& fn)
{
    const std::string ours = lineWarehouseSql("t", "tm");
    // Pairs each line of the document with each other open header and probes for a match. Because
    // exists stops at one, a pair gives a single row however many lines match.
    data::Turn::Statement st = turn.prepare(
        "select t.PROD_ID, " + ours +
        ", m.MASTERBILLID from PT_SUB t join PT_MASTER tm on tm.MASTERBILLID = t.MASTERBILLID join PT_MASTER m on "
        "m.MASTERBILLID <> tm.MASTERBILLID where t.MASTERBILLID = ? and t.PROD_ID is not null and " + kOpenSql +
        " and exists (select 1 from PT_SUB s where s.MASTERBILLID = m.MASTERBILLID and s.PROD_ID = t.PROD_ID and " +
        lineWarehouseSql("s", "m") + " = " + ours + ")");
    data::Turn::Rows rs = st.open({data::Value::fromBytes(document)});
    std::vector<data::Value> row;
    while (rs.next(row))
        fn(row[0].bytes(), row[1].bytes(), row[2].bytes());
}

bool listingsLookedUp(data::Turn& turn, const std::string& document, std::size_t lines, std::size_t lookUpsAtMost)
{
    const std::optional<std::vector<data::Value>> others =
        turn.first(std::string("select count(*) from PT_MASTER m where m.MASTERBILLID <> ? and ") + kOpenSql,
                   {data::Value::fromBytes(document)});
    // One look-up per pair of line and other open document: 200 lines against 5 documents make
    // 1000, accepted at a limit of 1000 and refused at 999.
    return lines * static_cast<std::size_t>(others ? others->at(0).toInt() : 0) <= lookUpsAtMost;
}

namespace {

// How a read stopped by its caller leaves the statement.
struct Stopped {};

} // namespace

// The thread starts here and uses the other members at once, so they must be declared ahead of
// thread_. It holds `side` by reference, which must outlive it; source and except are its own.
OpenLinesRead::OpenLinesRead(data::Connection& side, data::NamedConnectionSource source, std::string except)
    : thread_([this, &side, source = std::move(source), except = std::move(except)] { read(side, source, except); })
{
}

OpenLinesRead::~OpenLinesRead()
{
    // Destroying a joinable thread would end the program. Without an earlier stop() this waits for
    // the whole read.
    if (thread_.joinable())
        thread_.join();
}

void OpenLinesRead::read(data::Connection& side, const data::NamedConnectionSource& source, const std::string& except)
{
    // A connection the server dropped while it idled is only found out by its next read, which
    // then runs once more on the connection made anew.
    for (int attempt = 0;; ++attempt)
        try {
            readOnce(side, source, except);
            return;
        } catch (const Stopped&) {
            // A stop the caller asked for is no failure, so failure_ stays unset.
            return;
        } catch (...) {
            if (attempt == 0 && side.lost())
                continue;
            // An exception that left the thread's function would end the program, so it is kept
            // for forEach to throw on the caller's thread.
            failure_ = std::current_exception();
            return;
        }
}

void OpenLinesRead::readOnce(data::Connection& side, const data::NamedConnectionSource& source, const std::string& except)
{
    if (!side.connected())
        side.open(source);
    data::inTurns(side, [&](data::Turn& turn) {
        // The work may run again from its start; rows left from a run cut short would otherwise
        // appear twice.
        bytes_.clear();
        lines_.clear();
        documents_.clear();
        std::size_t last = 0;
        forEachOpenLine(turn, except, [&](std::string_view product, std::string_view warehouse, std::string_view document) {
            // Relaxed order is enough: the flag only asks for an end, and the join is what orders
            // access to the lines.
            if (stopped_.load(std::memory_order_relaxed))
                throw Stopped{};
            // The other documents are few, and their lines come one document after another:
            // each line names its own by its place.
            if (last >= documents_.size() || documents_[last] != document) {
                last = static_cast<std::size_t>(std::find(documents_.begin(), documents_.end(), document) -
                                                documents_.begin());
                if (last == documents_.size())
                    documents_.emplace_back(document);
            }
            // The offset is taken before the texts are appended. With 10 bytes stored, 'P001' and
            // 'W1' are noted as at 10, lengths 4 and 2, and leave 16 bytes.
            lines_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint16_t>(product.size()),
                              static_cast<std::uint16_t>(warehouse.size()), static_cast<std::uint32_t>(last)});
            bytes_ += product;
            bytes_ += warehouse;
        });
    });
}

void OpenLinesRead::stop()
{
    // Set before the join, so that the reader gives up at its next row.
    stopped_ = true;
    if (thread_.joinable())
        thread_.join();
    bytes_.clear();
    lines_.clear();
}

void OpenLinesRead::forEach(const ListingFn& fn)
{
    // The join makes the reader's writes visible here; joinable() lets forEach be called again
    // later.
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(failure_);
    for (const Line& l : lines_) {
        // The warehouse follows its product directly: at 10 with lengths 4 and 2, the product is
        // bytes 10 to 13 and the warehouse 14 to 15.
        const std::string_view product(bytes_.data() + l.at, l.product);
        const std::string_view warehouse(bytes_.data() + l.at + l.product, l.warehouse);
        fn(product, warehouse, documents_[l.document]);
    }
}

OpenListings openListings(data::Connection& connection, const OpenScope& scope)
{
    return data::inTurns(connection, [&](data::Turn& turn) { return openListings(turn, scope); });
}

QString documentNumbers(const std::vector<std::string>& documents)
{
    QStringList numbers;
    for (const std::string& d : documents)
        numbers << data::fromBig5(d);
    return numbers.join(QStringLiteral("、"));
}

QString onOpenDocumentsNote(const std::vector<std::string>& documents)
{
    return QStringLiteral("已在盤點單 %1 中").arg(documentNumbers(documents));
}

QString otherOpenDocumentsNote(const std::vector<std::string>& documents)
{
    return QStringLiteral("另有未調整盤點單 %1").arg(documentNumbers(documents));
}

} // namespace varnok::documents
