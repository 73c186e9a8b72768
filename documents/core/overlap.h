#pragma once

#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// Which open documents to look at.
struct OpenScope {
    std::string except = {};     ///< a document left out (empty: none)
    std::string productsOf = {}; ///< only the products and warehouses this document lists (empty: all)
    std::string warehouse = {};  ///< only this warehouse (empty: all)
};

/// The numbers of the open documents that list each product, by product and warehouse, in
/// number order; read in one statement.
using OpenListings = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;
OpenListings openListings(data::Turn& turn, const OpenScope& scope = {});
OpenListings openListings(data::Connection& connection, const OpenScope& scope = {});

/// The numbers (Big5 bytes) as a clerk reads them, separated by "、".
QString documentNumbers(const std::vector<std::string>& documents);
/// What a plan says of a product on open documents: "已在盤點單 … 中".
QString onOpenDocumentsNote(const std::vector<std::string>& documents);
/// What the results window says of a line on other open documents: "另有未調整盤點單 …".
QString otherOpenDocumentsNote(const std::vector<std::string>& documents);

} // namespace varnok::documents
