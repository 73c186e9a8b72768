#pragma once

#include "data/packedrow.h"
#include "data/rowstore.h"
#include "data/value.h"
#include "documents/core/lines.h"
#include "documents/core/overlap.h"
#include "documents/results/rowsbycode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::data {
class Connection;
class Turn;
} // namespace varnok::data

namespace varnok::documents::results {

using documents::LineKey;
using documents::LineKeyHash;

/// One count line as a value of its own: a found line before it is stored, a line of a
/// report. Texts are Big5 bytes.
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

class ResultLines;

namespace detail {
/// What a count changes of a line, kept just before its packed cells.
struct LineState {
    double ptQty = 0, erQty = 0, bookAtCount = 0;
    std::uint32_t otherOpen = 0; ///< into the lines' lists of other open documents; 0: none
    std::uint8_t flags = 0;
    enum : std::uint8_t { kHasPt = 1, kHasEr = 2, kHasBook = 4, kBookChanged = 8, kRecount = 16 };

    /// The packed cells that follow it.
    data::PackedRow cells() const { return data::PackedRow(reinterpret_cast<const unsigned char*>(this + 1)); }
    std::optional<double> number(double v, std::uint8_t flag) const
    {
        return (flags & flag) ? std::optional<double>(v) : std::nullopt;
    }
    void set(double LineState::*field, std::uint8_t flag, std::optional<double> v)
    {
        this->*field = v.value_or(0);
        flags = v ? (flags | flag) : (flags & ~flag);
    }
};
} // namespace detail

/// One line of a ResultLines, read where it keeps it: texts are views of its bytes, valid while
/// the lines are not read anew.
class LineView {
public:
    std::string_view product() const { return cells_.text(kProduct); }
    std::string_view warehouse() const { return cells_.text(kWarehouse); }
    std::string_view putId() const { return cells_.text(kPutId); }
    std::string_view putIt() const { return cells_.text(kPutIt); }
    std::string_view barcode() const { return cells_.text(kBarcode); }
    std::string_view name() const { return cells_.text(kName); }
    std::string_view spec() const { return cells_.text(kSpec); }
    std::string_view unit() const { return cells_.text(kUnit); }
    std::string_view remark() const { return cells_.text(kRemark); }
    std::string_view keyinTime() const { return cells_.text(kKeyinTime); }
    std::optional<double> nowQty() const { return cells_.number(kNowQty); }
    std::optional<double> stdCost() const { return cells_.number(kStdCost); }
    std::optional<double> avgCost() const { return cells_.number(kAvgCost); }
    std::optional<double> ptQty() const { return state_->number(state_->ptQty, State::kHasPt); }
    std::optional<double> erQty() const { return state_->number(state_->erQty, State::kHasEr); }
    std::optional<double> bookAtCount() const { return state_->number(state_->bookAtCount, State::kHasBook); }
    bool bookChanged() const { return state_->flags & State::kBookChanged; }
    bool recount() const { return state_->flags & State::kRecount; }
    const std::vector<std::string>& otherOpen() const;

    /// The location it is counted in (documents::countedLocation), where the line keeps it.
    std::string_view location() const;
    LineKey key() const;
    bool counted() const { return ptQty().has_value(); }
    double unitCost() const;
    std::optional<double> differenceValue() const;
    /// The line as a value of its own.
    ResultLine line() const;

    // The cells of a packed line, in the order its select reads them; the last two are kept in
    // its state instead.
    enum Cell : std::size_t {
        kProduct,
        kWarehouse,
        kPutId,
        kPutIt,
        kBarcode,
        kNowQty,
        kStdCost,
        kAvgCost,
        kName,
        kSpec,
        kUnit,
        kRemark,
        kKeyinTime,
        kPtQty,
        kErQty
    };

private:
    using State = detail::LineState;
    friend class ResultLines;
    LineView(const ResultLines& lines, const State* state)
        : lines_(&lines)
        , state_(state)
        , cells_(state->cells())
    {
    }
    const ResultLines* lines_;
    const State* state_;
    data::PackedRow cells_;
};

/// The lines of one document, in the server's order, kept as the dataset keeps its rows (packed,
/// side by side) with what a count changes just before each, and found by product id, bar code or
/// key through indexes of row numbers: a scan in a document of a million lines never walks
/// them, and reading them makes no allocation per line.
class ResultLines {
public:
    ResultLines();
    ~ResultLines();
    ResultLines(const ResultLines&) = delete;
    ResultLines& operator=(const ResultLines&) = delete;

    /// Reads the lines of `document`, their recount marks and the other open documents that
    /// list their products. Those documents' lines are read at the same time on a second
    /// connection to the same database, which stays open for the next load. `reading`, when
    /// given, is told how far it has come every few thousand lines. A failure leaves no line.
    void load(data::Connection& connection, const std::string& document,
              const std::function<void(std::size_t done)>& reading = {});
    void clear();
    /// The most look-ups of its lines in the open documents a load makes to find their marks,
    /// instead of reading those documents' lines (kOpenLookUpsAtMost by default); 0 reads them
    /// always.
    void setLookUpsAtMost(std::size_t n) { lookUpsAtMost_ = n; }

    const std::string& document() const { return document_; }
    int size() const { return static_cast<int>(rows_.size()); }
    LineView at(int row) const;

    class Iterator {
    public:
        LineView operator*() const { return lines_->at(row_); }
        Iterator& operator++()
        {
            ++row_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        friend class ResultLines;
        Iterator(const ResultLines* lines, int row)
            : lines_(lines)
            , row_(row)
        {
        }
        const ResultLines* lines_;
        int row_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    /// Rows whose product id, else whose bar code, is `code`, in line order.
    std::vector<int> rowsOfCode(std::string_view code) const;
    /// Rows named by `key`, in line order: among its product's few rows.
    std::vector<int> rowsOfKey(const LineKey& key) const;
    /// Rows of the key of `row`, in line order.
    std::vector<int> rowsOfSameKey(int row) const;
    /// True when a product of this warehouse has a line already (in any location).
    bool hasProduct(std::string_view product, std::string_view warehouse) const;

    /// Appends a line (a found one) and indexes it; returns its row.
    int append(const ResultLine& line);
    /// Sets the counted quantity of a row and its difference by the same rule as the server.
    void setCount(int row, std::optional<double> counted);
    void setRecount(int row, bool marked);

private:
    friend class LineView;
    using State = detail::LineState;
    State& state(int row) { return *rows_.at(static_cast<std::size_t>(row)); }

    int add(data::PackedRow::Builder& cells);
    /// Puts `row` into the indexes.
    void index(int row);
    std::vector<int> rowsOf(std::string_view product, std::string_view warehouse, std::string_view location) const;
    void markOtherOpen(data::Turn& turn, OpenLinesRead& others, const std::function<void()>& tick);
    template <typename Fn>
    void forEachOfProduct(std::string_view product, const Fn& fn) const
    {
        byProduct_.forEach(product, productOf(), fn);
    }
    // A row's code, for the indexes.
    auto productOf() const
    {
        return [this](int r) { return rows_[static_cast<std::size_t>(r)]->cells().text(LineView::kProduct); };
    }
    auto barcodeOf() const
    {
        return [this](int r) { return rows_[static_cast<std::size_t>(r)]->cells().text(LineView::kBarcode); };
    }

    std::string document_;
    /// Each line's state, its packed cells just after it, in one store.
    data::RowStore store_;
    std::vector<State*> rows_;
    /// The lists of other open documents lines point to; the first is none.
    std::vector<std::vector<std::string>> otherOpen_{{}};
    RowsByCode byProduct_;
    RowsByCode byBarcode_;
    std::unique_ptr<data::Connection> side_;
    std::size_t lookUpsAtMost_ = kOpenLookUpsAtMost;
};

} // namespace varnok::documents::results
