#pragma once

#include "documents/results/review.h"
#include "documents/results/session.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

namespace varnok::forms {

/// The count lines of a count session as a grid: the lines that pass the filter, the counted
/// quantity editable while the session takes counts. It shows the session's lines and follows
/// them as the session says they change; it never writes them: a count typed into it is handed
/// to takeCount, as Qt's SQL models hand an edit to their own cache. A blind model has no
/// quantity on hand and no difference: their columns are not there at all, so nothing a clerk
/// can reach shows them.
class ResultLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Product, Name, Spec, Unit, PutIt, PutId, NowQty, BookQty, PtQty, ErQty, Value, BookChanged, Recount, OtherOpen, Remark };

    explicit ResultLinesModel(const documents::results::CountSession& session, QObject* parent = nullptr);

    /// Asked to take the text typed over the count of line `line` (empty: not counted), as
    /// the clerk typed it; true when it was taken (the session then says the line changed),
    /// false when it was refused.
    std::function<bool(int line, const QString& typed)> takeCount;

    void setBlind(bool blind);
    bool blind() const { return blind_; }
    void setFilter(documents::results::LineFilter filter, const documents::results::Tolerance& tolerance);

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
    /// Everything anew after the lines were read or changed in bulk.
    void reload();
    /// One line changed; a line appended shows when it passes the filter.
    void lineChanged(int line);
    void rebuildRows();
    const documents::results::ResultLines& lines() const { return session_.lines(); }

    const documents::results::CountSession& session_;
    std::vector<Column> columns_;
    std::vector<int> rows_;
    std::vector<int> gridRowOfLine_;
    bool blind_ = false;
    documents::results::LineFilter filter_ = documents::results::LineFilter::All;
    documents::results::Tolerance tolerance_;
};

} // namespace varnok::forms
