#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/sql/namedconnection.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

namespace varnok::data {
class Connection;
class Turn;
} // namespace varnok::data

namespace varnok::documents {

// A product is counted by one open document (one not yet adjusted: no PT_APPLY row) at a time in
// a warehouse, so no stock moves twice for one shelf. A line's warehouse is its own STOCK_ID, else
// its document's.

/// The warehouse of a line in SQL: the line `line`'s STOCK_ID, else its header `header`'s, empty
/// for neither.
std::string lineWarehouseSql(std::string_view line, std::string_view header);

/// Look-ups of a document's lines in the open documents a read of their listings makes at the
/// most, instead of reading every line of those documents: some 60 ms' worth (a look-up costs
/// about three line reads).
inline constexpr std::size_t kOpenLookUpsAtMost = 20000;

/// Which open documents to look at.
struct OpenScope {
    std::string except = {};     ///< a document left out (empty: none)
    std::string productsOf = {}; ///< only the products and warehouses this document lists (empty: all)
    std::string warehouse = {};  ///< only this warehouse (empty: all)
    /// For the products of a document on the others: within this many look-ups, its lines are
    /// looked up in them (forEachOpenListingOf); beyond, the server matches their lines with its.
    std::size_t lookUpsAtMost = kOpenLookUpsAtMost;
};

/// The numbers of the open documents that list each product, by product and warehouse, in
/// number order; read in one statement.
using OpenListings = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;
OpenListings openListings(data::Turn& turn, const OpenScope& scope = {});
OpenListings openListings(data::Connection& connection, const OpenScope& scope = {});

/// Every line of the open documents but `except`, as (product, its warehouse, document), in no
/// order and as often as a document lists them: one plain read, for a caller that finds the
/// products among lines of its own, where matching them on the server would look each line up.
void forEachOpenLine(data::Turn& turn, const std::string& except,
                     const std::function<void(std::string_view product, std::string_view warehouse,
                                              std::string_view document)>& fn);

/// What one line lists: a product, its warehouse, and a document.
using ListingFn =
    std::function<void(std::string_view product, std::string_view warehouse, std::string_view document)>;

/// The open documents but `document` that list each product and warehouse of `document`'s lines,
/// as (product, the line's warehouse, the other document), in no order: each line looked up in
/// each open document through the line index, for a document of few lines, where reading the
/// other documents' lines would read far more.
void forEachOpenListingOf(data::Turn& turn, const std::string& document, const ListingFn& fn);
/// Whether the open listings of `document`'s products are looked up line by line
/// (forEachOpenListingOf): its `lines` times the other open documents make at most `lookUpsAtMost`
/// look-ups.
bool listingsLookedUp(data::Turn& turn, const std::string& document, std::size_t lines, std::size_t lookUpsAtMost);

/// forEachOpenLine on a connection of the caller's own, in a thread of its own, while the caller
/// reads what it needs on its connection: the other documents' lines can be as many as its
/// own, and reading both at once takes the time of the longer. The connection is opened from
/// `source` first where it is not open; it is the caller's again once forEach() returned or
/// the read is gone.
class OpenLinesRead {
public:
    OpenLinesRead(data::Connection& side, data::NamedConnectionSource source, std::string except);
    ~OpenLinesRead();
    OpenLinesRead(const OpenLinesRead&) = delete;
    OpenLinesRead& operator=(const OpenLinesRead&) = delete;

    /// Waits for the read, then calls `fn` as forEachOpenLine does; throws what the read threw.
    void forEach(const ListingFn& fn);
    /// Ends the read where it stands, for a caller that found another way; nothing is told.
    void stop();

private:
    struct Line {
        std::uint32_t at;      ///< of its product's bytes, then its warehouse's, in bytes_
        std::uint16_t product; ///< bytes of each
        std::uint16_t warehouse;
        std::uint32_t document; ///< into documents_
    };
    void read(data::Connection& side, const data::NamedConnectionSource& source, const std::string& except);
    void readOnce(data::Connection& side, const data::NamedConnectionSource& source, const std::string& except);

    std::string bytes_;
    std::vector<Line> lines_;
    std::vector<std::string> documents_;
    std::exception_ptr failure_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

/// The numbers (Big5 bytes) as a clerk reads them, separated by "、".
QString documentNumbers(const std::vector<std::string>& documents);
/// What a plan says of a product on open documents: "已在盤點單 … 中".
QString onOpenDocumentsNote(const std::vector<std::string>& documents);
/// What the results window says of a line on other open documents: "另有未調整盤點單 …".
QString otherOpenDocumentsNote(const std::vector<std::string>& documents);

} // namespace varnok::documents
