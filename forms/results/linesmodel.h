#pragma once

#include "documents/results/lines.h"
#include "documents/results/review.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

namespace varnok::forms {

/// The count lines of the results window as a grid: the lines that pass the filter, the
/// counted quantity editable. A blind model has no quantity on hand and no difference: their
/// columns are not there at all, so nothing a clerk can reach shows them.
class ResultLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Product, Name, Spec, Unit, PutIt, PutId, NowQty, PtQty, ErQty, Value, Recount, Remark };

    explicit ResultLinesModel(const documents::results::ResultLines& lines, QObject* parent = nullptr);

    /// Called with a line's row and what was typed into its count (empty: not counted); it
    /// takes the count into the lines, or throws to refuse it.
    std::function<void(int row, std::optional<double> typed)> onCountTyped;

    void setBlind(bool blind);
    bool blind() const { return blind_; }
    /// Whether the counted quantity takes typing (not once the document is adjusted).
    void setCountsOpen(bool open) { countsOpen_ = open; }
    void setFilter(documents::results::LineFilter filter, const documents::results::Tolerance& tolerance);
    /// Everything anew after the lines were loaded or changed in bulk.
    void reload();
    /// One line changed (a scan); a line appended shows when it passes the filter.
    void lineChanged(int row);

    Column columnKind(int column) const { return columns_.at(static_cast<std::size_t>(column)); }
    int columnOf(Column kind) const;
    /// The grid row of a line, -1 when the filter hides it; and the line of a grid row.
    int gridRow(int line) const;
    int lineOf(int gridRow) const { return rows_.at(static_cast<std::size_t>(gridRow)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// The text a number shows: up to four decimals, none when whole.
    static QString numberText(std::optional<double> v);

private:
    void rebuildRows();
    const documents::results::ResultLines& lines_;
    std::vector<Column> columns_;
    std::vector<int> rows_;
    std::vector<int> gridRowOfLine_;
    bool blind_ = false;
    bool countsOpen_ = true;
    documents::results::LineFilter filter_ = documents::results::LineFilter::All;
    documents::results::Tolerance tolerance_;
};

} // namespace varnok::forms
