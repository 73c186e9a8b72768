/*
 * Turns the lines of a count session into a filtered, read-through table for the grid. Two index
 * lists carry the work: one maps grid rows to session lines, the other maps lines back to grid
 * rows, and both are rebuilt together on a filter change, a blind change or a reset of the
 * session's lines. Cell texts are read from the session at each request, so no quantity is stored
 * here. A typed count goes out through takeCount, and the changed line comes back by the session's
 * lineChanged signal, which repaints the row.
 */
#include "forms/results/linesmodel.h"

#include "data/textcodec.h"
#include "documents/core/overlap.h"
#include "documents/core/records.h"

#include <QBrush>
#include <QColor>

namespace varnok::forms {

using documents::results::LineView;

namespace {

// The line's own columns take the labels of the line record; the value and the mark are ours.
QString caption(ResultLinesModel::Column c)
{
    using C = ResultLinesModel::Column;
    const char* column = nullptr;
    // Cases that break name a column of the line record, whose label is looked up below; cases
    // that return carry their own text. An enumerator added without a case here would leave the
    // column name null.
    switch (c) {
    case C::Product: column = "PROD_ID"; break;
    case C::Name: column = "PROD_NAME"; break;
    case C::Spec: column = "PROD_SCALE"; break;
    case C::Unit: column = "UNITNAME"; break;
    case C::PutIt: column = "PUT_IT"; break;
    case C::PutId: column = "PUT_ID"; break;
    case C::NowQty: column = "NOW_QTY"; break;
    case C::PtQty: column = "PT_QTY"; break;
    case C::ErQty: column = "ER_QTY"; break;
    case C::Remark: column = "REMARK"; break;
    case C::Value: return QStringLiteral("差異金額");
    case C::BookQty: return QStringLiteral("盤點時庫存");
    case C::BookChanged: return QStringLiteral("盤點中異動");
    case C::Recount: return QStringLiteral("複盤");
    case C::OtherOpen: return QStringLiteral("其他盤點單");
    }
    const documents::Column* def = documents::findColumn(documents::kLineRecord, column);
    // A column without a definition or a label is headed by its raw name.
    return QString::fromUtf8(def && def->label ? def->label : column);
}

} // namespace

// Keeps a reference to the session, so the session must outlive the model.
ResultLinesModel::ResultLinesModel(const documents::results::CountSession& session, QObject* parent)
    : QAbstractTableModel(parent)
    , session_(session)
{
    // Fills the columns and the first rows: until this call the column list is empty.
    setBlind(false);
    using documents::results::CountSession;
    connect(&session_, &CountSession::lineChanged, this, &ResultLinesModel::lineChanged);
    connect(&session_, &CountSession::linesReset, this, &ResultLinesModel::reload);
}

// Formats with four fixed decimals, then cuts trailing zeros and a bare point: 12.5 goes from
// "12.5000" to "12.5", and 100 from "100.0000" to "100". An empty value gives an empty text, which
// keeps "not counted" apart from a count of 0.
QString ResultLinesModel::numberText(std::optional<double> v)
{
    if (!v)
        return {};
    QString s = QString::number(*v, 'f', 4);
    // The test for the point stops the cutting once the decimals are gone; without it 100 would
    // shrink to "1".
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is cut to "-0"; the sign is
    // dropped.
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

void ResultLinesModel::setBlind(bool blind)
{
    // The set of columns changes, so views must drop their column indexes: a full reset rather
    // than a data change. The same column number can mean another kind afterwards.
    beginResetModel();
    blind_ = blind;
    using C = Column;
    columns_ = blind ? std::vector<C>{C::Product, C::Name, C::Spec, C::Unit, C::PutIt, C::PutId, C::PtQty, C::OtherOpen,
                                      C::Remark}
                     : std::vector<C>{C::Product, C::Name,    C::Spec,        C::Unit,    C::PutIt,     C::PutId,
                                      C::NowQty,  C::BookQty, C::PtQty,       C::ErQty,   C::Value,     C::BookChanged,
                                      C::Recount, C::OtherOpen, C::Remark};
    rebuildRows();
    endResetModel();
}

void ResultLinesModel::setFilter(documents::results::LineFilter filter, const documents::results::Tolerance& tolerance)
{
    beginResetModel();
    filter_ = filter;
    tolerance_ = tolerance;
    // Lines that stayed in the grid after they stopped matching drop out here.
    rebuildRows();
    endResetModel();
}

void ResultLinesModel::reload()
{
    beginResetModel();
    rebuildRows();
    endResetModel();
}

// Builds both maps in one pass, in line order. With four lines of which 1 and 3 pass, rows_ is {1,
// 3} and gridRowOfLine_ is {-1, 0, -1, 1}. Callers wrap it in a model reset, since it tells the
// views nothing itself.
void ResultLinesModel::rebuildRows()
{
    rows_.clear();
    gridRowOfLine_.assign(static_cast<std::size_t>(lines().size()), -1);
    for (int i = 0; i < lines().size(); ++i)
        if (documents::results::matches(lines().at(i), filter_, tolerance_)) {
            gridRowOfLine_[static_cast<std::size_t>(i)] = static_cast<int>(rows_.size());
            rows_.push_back(i);
        }
}

void ResultLinesModel::lineChanged(int line)
{
    // A line beyond the map was appended since the last rebuild. The map grows even when the
    // filter hides the line, so its next change is not taken for another new line.
    if (line >= static_cast<int>(gridRowOfLine_.size())) {
        // A found line: shown at the end when it passes the filter.
        gridRowOfLine_.resize(static_cast<std::size_t>(line) + 1, -1);
        if (documents::results::matches(lines().at(line), filter_, tolerance_)) {
            const int row = static_cast<int>(rows_.size());
            // Qt needs the insertion announced before rows_ grows; the new row's number is the old
            // row count.
            beginInsertRows({}, row, row);
            rows_.push_back(line);
            gridRowOfLine_[static_cast<std::size_t>(line)] = row;
            endInsertRows();
        }
        return;
    }
    // A line that stops passing the filter stays until the filter is applied again: the
    // clerk's place in the grid does not jump under the cursor.
    const int row = gridRow(line);
    // The whole row is repainted, because a new count also alters the difference, its value and
    // the colours. Hidden lines have row -1 and need no signal.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int ResultLinesModel::columnOf(Column kind) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == kind)
            return static_cast<int>(i);
    // A kind the current columns lack, such as NowQty in a blind model, gives -1; callers must
    // check before using it as a column.
    return -1;
}

int ResultLinesModel::gridRow(int line) const
{
    // The range is tested before the cast to an unsigned index; a line not yet in the map gives -1
    // just as a hidden one does.
    return line >= 0 && line < static_cast<int>(gridRowOfLine_.size()) ? gridRowOfLine_[static_cast<std::size_t>(line)]
                                                                        : -1;
}

int ResultLinesModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ResultLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const LineView l = lines().at(lineOf(index.row()));
    const Column c = columnKind(index.column());
    const bool numeric = c == Column::NowQty || c == Column::BookQty || c == Column::PtQty || c == Column::ErQty ||
                         c == Column::Value;
    if (role == Qt::TextAlignmentRole)
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole) {
        // The count cell is tinted green once the line is counted and yellow until then.
        if (c == Column::PtQty)
            return QBrush(l.counted() ? QColor(232, 244, 232) : QColor(255, 250, 220));
        return {};
    }
    // The difference is tested for presence before it is read; a shortage shows both the quantity
    // and the value in red.
    if (role == Qt::ForegroundRole && (c == Column::ErQty || c == Column::Value) && l.erQty() && *l.erQty() < 0)
        return QBrush(QColor(192, 0, 0));
    if (role == Qt::ForegroundRole && c == Column::OtherOpen)
        return QBrush(QColor(192, 96, 0));
    // Several numbers may not fit the column: the whole mark on hover.
    if (role == Qt::ToolTipRole && c == Column::OtherOpen && !l.otherOpen().empty())
        return documents::otherOpenDocumentsNote(l.otherOpen());
    // Display and edit share the texts below, so an editor opens with the number as shown,
    // trailing zeros cut.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (c) {
    case Column::Product: return data::fromBig5(l.product());
    case Column::Name: return data::fromBig5(l.name());
    case Column::Spec: return data::fromBig5(l.spec());
    case Column::Unit: return data::fromBig5(l.unit());
    case Column::PutIt: return data::fromBig5(l.putIt());
    case Column::PutId: return data::fromBig5(l.putId());
    case Column::NowQty: return numberText(l.nowQty());
    case Column::BookQty: return numberText(l.bookAtCount());
    case Column::BookChanged: return l.bookChanged() ? QStringLiteral("庫存於盤點中異動") : QString();
    case Column::PtQty: return numberText(l.ptQty());
    case Column::ErQty: return numberText(l.erQty());
    case Column::Value: {
        std::optional<double> v = l.differenceValue();
        return v ? QString::number(*v, 'f', 2) : QString();
    }
    case Column::Recount: return l.recount() ? QStringLiteral("✓") : QString();
    case Column::OtherOpen: return l.otherOpen().empty() ? QString() : documents::otherOpenDocumentsNote(l.otherOpen());
    case Column::Remark: return data::fromBig5(l.remark());
    }
    return {};
}

QVariant ResultLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return caption(columnKind(section));
}

Qt::ItemFlags ResultLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Asked anew at each call, so the cells follow the session as it opens or closes for counts.
    if (session_.countsOpen() && index.isValid() && columnKind(index.column()) == Column::PtQty)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ResultLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || columnKind(index.column()) != Column::PtQty)
        return false;
    // An unset takeCount refuses the edit instead of throwing. No dataChanged is emitted here: the
    // session's lineChanged signal leads to it.
    return takeCount && takeCount(lineOf(index.row()), value.toString());
}

} // namespace varnok::forms
