#pragma once

#include "data/value.h"
#include "documents/core/lines.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnok::data {
class Connection;
}

namespace varnok::documents::results {

using documents::LineKey;
using documents::LineKeyHash;

/// One count line as the results window reads it. Texts are Big5 bytes.
struct ResultLine {
    std::string product, name, spec, barcode, unit, putIt, putId, warehouse, remark, keyinTime;
    std::optional<double> nowQty, ptQty, erQty, stdCost, avgCost;
    /// The book quantity of the line's product and warehouse at the first of its count entries
    /// that count (since each key's last replacing or clearing one), as the server stamped it;
    /// none before a count is saved.
    std::optional<double> bookAtCount;
    /// The book moved between the first and the last count entry of the product ("庫存於盤點中異動").
    bool bookChanged = false;
    bool recount = false;
    /// The other open count documents that list its product in its warehouse ("另有未調整盤點單").
    std::vector<std::string> otherOpen;

    /// Its key, in the location it is counted in.
    LineKey key() const;
    bool counted() const { return ptQty.has_value(); }
    /// What a unit is worth (documents::unitCost).
    double unitCost() const;
    /// The value of the difference at unitCost(); none for a line not counted.
    std::optional<double> differenceValue() const;
};

/// The product's own columns, first in a select of lines as of the product master.
inline constexpr const char* kProductColumnsSql = "PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, UNITNAME, PUT_IT";
/// A line of the product in the first columns of `row`, as kProductColumnsSql names them.
ResultLine productLine(const std::vector<data::Value>& row);

/// The lines of one document, in the server's order, found by product id, bar code or key
/// through hash indexes: a scan in a document of 100 000 lines never walks them.
class ResultLines {
public:
    /// Reads the lines of `document`, their recount marks and the other open documents that
    /// list their products.
    void load(data::Connection& connection, const std::string& document);
    void clear();

    const std::string& document() const { return document_; }
    int size() const { return static_cast<int>(lines_.size()); }
    const ResultLine& at(int row) const { return lines_.at(static_cast<std::size_t>(row)); }
    const std::vector<ResultLine>& lines() const { return lines_; }

    /// Rows whose product id, else whose bar code, is `code`, in line order.
    std::vector<int> rowsOfCode(std::string_view code) const;
    /// Rows named by `key`, in line order.
    const std::vector<int>& rowsOfKey(const LineKey& key) const;
    /// Rows of the key of `row`, in line order, found among its product's few rows: cheaper than
    /// hashing the whole key, where the lines fill more memory than the caches hold.
    std::vector<int> rowsOfSameKey(int row) const;
    /// True when a product of this warehouse has a line already (in any location).
    bool hasProduct(const std::string& product, const std::string& warehouse) const;

    /// Appends a line (a found one) and indexes it; returns its row.
    int append(ResultLine line);
    /// Sets the counted quantity of a row and its difference by the same rule as the server.
    void setCount(int row, std::optional<double> counted);
    void setRecount(int row, bool marked);

private:
    void index(int row);
    std::string document_;
    std::vector<ResultLine> lines_;
    std::unordered_multimap<std::string, int> byProduct_;
    std::unordered_multimap<std::string, int> byBarcode_;
    std::unordered_map<LineKey, std::vector<int>, LineKeyHash> byKey_;
};

} // namespace varnok::documents::results
