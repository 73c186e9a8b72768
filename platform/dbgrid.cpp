#include "platform/dbgrid.h"

#include "platform/command.h"
#include "platform/controls_p.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtMath>

#include <algorithm>

namespace varnok::platform {
namespace {

// The titles' height depends on the titles alone, yet the view asks for it at every layout,
// and a layout follows every inserted row: measured once per change of the titles instead.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }
    void setModel(QAbstractItemModel* model) override
    {
        QHeaderView::setModel(model);
        if (!model)
            return;
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { hint_ = {}; });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { hint_ = {}; });
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { hint_ = {}; });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { hint_ = {}; });
    }
    QSize sizeHint() const override
    {
        if (!hint_.isValid())
            hint_ = QHeaderView::sizeHint();
        return hint_;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            hint_ = {};
        return QHeaderView::event(e);
    }

private:
    mutable QSize hint_;
};

// What the row header needs of the rows: how many there are. Every row has the same height, so
// a row inserted or removed anywhere is told to the header as one at the end, which it adds or
// drops without moving its record of every row after it.
class RowCount : public QAbstractTableModel {
public:
    RowCount(QAbstractItemModel* rows, QObject* parent)
        : QAbstractTableModel(parent)
        , rows_(rows)
        , count_(rows->rowCount())
    {
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& at, int first, int last) {
            if (at.isValid())
                return;
            beginInsertRows({}, count_, count_ + last - first);
            count_ += last - first + 1;
            endInsertRows();
        });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& at, int first, int last) {
            if (at.isValid())
                return;
            beginRemoveRows({}, count_ - 1 - (last - first), count_ - 1);
            count_ -= last - first + 1;
            endRemoveRows();
        });
        connect(rows, &QAbstractItemModel::modelReset, this, &RowCount::recount);
        connect(rows, &QAbstractItemModel::layoutChanged, this, &RowCount::recount);
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& = {}) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    void recount()
    {
        beginResetModel();
        count_ = rows_->rowCount();
        endResetModel();
    }

    QAbstractItemModel* rows_;
    int count_;
};

// The row header stays hidden, yet Qt's header repaints its current section at every move, and
// finding where that section is sums every row above it once rows were inserted.
class RowHeader : public QHeaderView {
public:
    explicit RowHeader(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (isVisible())
            QHeaderView::currentChanged(current, previous);
    }
};

// A cell drawn as the style draws a plain one (its background, the selection, its text elided
// at the right, the focus frame), without the style's per-cell layout: a repaint of the window
// draws every visible cell, and the style lays out and shapes each text anew every time. Texts
// are shaped once and kept.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// What every cell of a paint shares, taken once per paint of the grid.
    void beginPaint(const QWidget* view, bool gridLines)
    {
        margin_ = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        gridLines_ = gridLines;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The grid's lines take the last pixel of each cell, as the table view's own do.
        const QRect cell = gridLines_ ? option.rect.adjusted(0, 0, -1, -1) : option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                                  ? QPalette::Normal
                                                                                     : QPalette::Inactive;
        if (selected) {
            painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));
        } else {
            const QVariant background = index.data(Qt::BackgroundRole);
            if (background.isValid())
                painter->fillRect(cell, qvariant_cast<QBrush>(background));
        }

        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const QRect area = cell.adjusted(margin_, 0, -margin_, 0);
            const QStaticText& shaped = shape(text, option.font, area.width());
            const QSizeF size = shaped.size();
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            const int x = (align & Qt::AlignRight) ? area.right() + 1 - qCeil(size.width()) : area.left();
            const int y = area.top() + (area.height() - qCeil(size.height())) / 2;
            if (painter->font() != option.font)
                painter->setFont(option.font);
            painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->drawStaticText(x, y, shaped);
        }

        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = cell;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            const QWidget* view = option.widget;
            QStyle* style = view ? view->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
    }

private:
    /// `text` laid out in `font`, elided at the right to `width`.
    const QStaticText& shape(const QString& text, const QFont& font, int width) const
    {
        if (font != font_ || shaped_.size() > kKept) {
            shaped_.clear();
            font_ = font;
        }
        auto it = shaped_.find(text);
        if (it == shaped_.end())
            it = shaped_.insert(text, laidOut(text));
        if (it->size().width() <= width)
            return *it;
        // Too wide: the elided text, kept per width as columns have few.
        const QString key = text + QChar(0) + QString::number(width);
        auto elided = shaped_.find(key);
        if (elided == shaped_.end())
            elided = shaped_.insert(key, laidOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, width)));
        return *elided;
    }

    QStaticText laidOut(const QString& text) const
    {
        QStaticText s(text);
        s.setTextFormat(Qt::PlainText);
        s.setPerformanceHint(QStaticText::AggressiveCaching);
        s.prepare(QTransform(), font_);
        return s;
    }

    static constexpr qsizetype kKept = 4096; // texts kept: a few screens of a grid
    mutable QHash<QString, QStaticText> shaped_;
    mutable QFont font_;
    int margin_ = 3;
    bool gridLines_ = true;
};

} // namespace

struct DBGrid::Impl : data::DataLink {
    explicit Impl(DBGrid* g)
        : grid(g)
    {
    }

    data::ClientDataSet* dataSet() const { return activeDataSet(); }

    // The dataset is about to post: a cell being typed into is stored first.
    void updateData() override
    {
        if (grid->state() != QAbstractItemView::EditingState)
            return;
        QWidget* editor = QApplication::focusWidget();
        if (editor && grid->viewport()->isAncestorOf(editor))
            grid->commitData(editor);
    }

    /// Moves the grid's current cell to `row`, keeping the column.
    void follow(int row)
    {
        struct Syncing {
            bool& flag;
            explicit Syncing(bool& f) : flag(f) { flag = true; }
            ~Syncing() { flag = false; }
        } guard(syncing);
        if (row < 0 || row >= model->rowCount()) {
            grid->selectionModel()->clear();
            return;
        }
        QModelIndex target = model->index(row, std::max(0, grid->currentIndex().column()));
        if (target == grid->currentIndex())
            return;
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        if (grid->selectionBehavior() == QAbstractItemView::SelectRows)
            how |= QItemSelectionModel::Rows;
        grid->selectionModel()->setCurrentIndex(target, how);
    }

    DBGrid* grid;
    DataSetModel* model = nullptr;
    CellPainter* cells = nullptr;
    bool gridLines = true;
    bool syncing = false;      // the grid moves its own current cell to the dataset's row
    bool resyncQueued = false;
    QStringList sizedColumns; // the columns the widths were set for
};

DBGrid::DBGrid(const QString& objectName, QWidget* parent)
    : QTableView(parent)
    , d_(std::make_unique<Impl>(this))
{
    setObjectName(objectName);
    setHorizontalHeader(new TitleHeader(this));
    setVerticalHeader(new RowHeader(this));
    d_->model = new DataSetModel(this);
    d_->model->beforeEdit = [this] {
        if (beforeEdit)
            beforeEdit();
    };
    // Told of the rows before the view is, as the header of the view's own model would be.
    auto* rowCount = new RowCount(d_->model, this);
    setModel(d_->model);
    verticalHeader()->setModel(rowCount);
    d_->cells = new CellPainter(this);
    setItemDelegate(d_->cells);
    QTableView::setShowGrid(false); // drawn by paintEvent

    // Rows of one fixed height and no row header: nothing is measured per row, so inserting
    // rows one by one stays cheap however many there are.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* titles = horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setHighlightSections(false);
    titles->setSectionsMovable(false);
    titles->setStretchLastSection(false);
    titles->setMaximumHeight(fontMetrics().height() + 8); // one line of titles
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditable(false);

    connect(d_->model, &DataSetModel::currentRowChanged, this, [this](int row) { d_->follow(row); });
    connect(d_->model, &QAbstractItemModel::modelReset, this, [this] {
        // Widths as given, else from the field's display width in characters (the title fits);
        // set when the columns change, not each time the rows are fetched again.
        const auto& columns = d_->model->columns();
        QStringList names;
        for (const auto& c : columns)
            names << c.field;
        if (names == d_->sizedColumns)
            return;
        d_->sizedColumns = names;
        int charWidth = fontMetrics().averageCharWidth();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            int width = columns[static_cast<std::size_t>(c)].width;
            if (width <= 0) {
                data::Field* f = d_->model->fieldAt(c);
                int chars = f ? f->displayWidth() : 10;
                QString title = d_->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                width = std::max(chars * charWidth, fontMetrics().horizontalAdvance(title)) + 8;
            }
            setColumnWidth(c, width);
        }
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::bind(data::DataSource* source, std::vector<Column> columns)
{
    d_->setDataSource(source);
    d_->sizedColumns.clear();
    d_->model->bind(source, std::move(columns));
}

void DBGrid::bindAllFields(data::DataSource* source)
{
    bind(source, {});
}

DataSetModel* DBGrid::dataSetModel() const
{
    return d_->model;
}

void DBGrid::setEditable(bool on)
{
    d_->model->setEditable(on);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    setTabKeyNavigation(on);
}

void DBGrid::setRowColors(const QColor& even, const QColor& odd)
{
    d_->model->setRowColors(even, odd);
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    bool opens = index.isValid() && state() != QAbstractItemView::EditingState
        && (d_->model->flags(index) & Qt::ItemIsEditable)
        && (trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger));
    if (opens && !runCommand(window(), [&] { d_->model->startEditing(index.row()); }))
        return false;
    return QTableView::edit(index, trigger, event);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base first stores a cell being edited, on the row it belongs to.
    QTableView::currentChanged(current, previous);
    if (d_->syncing || d_->model->followingDataSet() || !current.isValid())
        return;
    data::ClientDataSet* ds = d_->dataSet();
    if (!ds || current.row() == ds->recNo())
        return;
    // Ending an unchanged new row removes it and moves the rows after it: hold the target as
    // a persistent index so it stays on the row the user chose.
    QPersistentModelIndex target(current);
    runCommand(window(), [&] {
        ds->checkBrowseMode();
        if (target.isValid())
            ds->moveTo(target.row());
    });
    // Refused or moved elsewhere: the current cell goes back to the dataset's row once the
    // click or key that moved it is done with.
    if (!d_->resyncQueued) {
        d_->resyncQueued = true;
        QTimer::singleShot(0, this, [this] {
            d_->resyncQueued = false;
            const data::ClientDataSet* ds = d_->dataSet();
            d_->follow(ds ? ds->recNo() : -1);
        });
    }
}

void DBGrid::setShowGrid(bool show)
{
    if (d_->gridLines == show)
        return;
    d_->gridLines = show;
    viewport()->update();
}

bool DBGrid::showGrid() const
{
    return d_->gridLines;
}

void DBGrid::paintEvent(QPaintEvent* e)
{
    d_->cells->beginPaint(this, d_->gridLines);
    QTableView::paintEvent(e);
    if (!d_->gridLines)
        return;
    // The lines where the table view puts them, as rectangles of one pixel: the view strokes
    // each line a pixel at a time.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QHeaderView* columns = horizontalHeader();
    const int height = verticalHeader()->defaultSectionSize();
    const int rows = model()->rowCount();
    if (rows == 0 || columns->count() == 0 || height <= 0)
        return;
    const QRect cells(0, 0, columns->length() - columns->offset(), rowTop(rows));
    QPainter painter(viewport());
    for (const QRect& dirty : e->region()) {
        const QRect area = dirty.intersected(cells);
        if (area.isEmpty())
            continue;
        const int first = std::max(0, (area.top() + verticalOffset()) / height);
        const int last = std::min(rows - 1, (area.bottom() + verticalOffset()) / height);
        for (int row = first; row <= last; ++row)
            painter.fillRect(QRect(area.left(), rowTop(row) + height - 1, area.width(), 1), color);
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        if (left < 0)
            left = 0;
        if (right < 0)
            right = columns->count() - 1;
        for (int v = left; v <= right; ++v) {
            const int column = columns->logicalIndex(v);
            if (columns->isSectionHidden(column))
                continue;
            painter.fillRect(QRect(columnViewportPosition(column) + columnWidth(column) - 1, area.top(), 1, area.height()),
                             color);
        }
    }
}

int DBGrid::rowTop(int row) const
{
    return row * verticalHeader()->defaultSectionSize() - verticalOffset();
}

QRect DBGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent().isValid())
        return {};
    const int grid = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()), rowTop(index.row()), columnWidth(index.column()) - grid,
                 verticalHeader()->defaultSectionSize() - grid);
}

QRegion DBGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    const int height = verticalHeader()->defaultSectionSize();
    for (const QItemSelectionRange& r : selection) {
        if (!r.isValid() || r.model() != model())
            continue;
        const int left = columnViewportPosition(r.left());
        const int right = columnViewportPosition(r.right()) + columnWidth(r.right());
        const QRect rect(QPoint(left, rowTop(r.top())), QPoint(right - 1, rowTop(r.bottom()) + height - 1));
        region += rect.intersected(shown);
    }
    return region;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent().isValid())
        return;
    // Across: the few columns, as the table view does it.
    if (horizontalScrollMode() == ScrollPerItem) {
        const int width = viewport()->width();
        const int column = index.column();
        const int x = columnViewportPosition(column);
        if (x < 0 || columnWidth(column) > width) {
            horizontalScrollBar()->setValue(horizontalHeader()->visualIndex(column));
        } else if (x + columnWidth(column) > width) {
            // The first column from which the wanted one fits at the right.
            int first = horizontalHeader()->visualIndex(column), used = columnWidth(column);
            while (first > 0 && used + horizontalHeader()->sectionSize(horizontalHeader()->logicalIndex(first - 1)) <= width)
                used += horizontalHeader()->sectionSize(horizontalHeader()->logicalIndex(--first));
            horizontalScrollBar()->setValue(first);
        }
    } else {
        const int x = columnViewportPosition(index.column());
        if (x < 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x);
        else if (x + columnWidth(index.column()) > viewport()->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x + columnWidth(index.column())
                                            - viewport()->width());
    }
    // Down: whole rows of one height; the scroll bar counts rows or pixels.
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    const int row = index.row();
    const int fits = std::max(1, viewport()->height() / height);
    const bool perItem = verticalScrollMode() == ScrollPerItem;
    const int unit = perItem ? 1 : height;
    const int top = perItem ? verticalScrollBar()->value() : verticalScrollBar()->value() / height;
    int first = top;
    switch (hint) {
    case PositionAtTop:
        first = row;
        break;
    case PositionAtBottom:
        first = row - fits + 1;
        break;
    case PositionAtCenter:
        first = row - fits / 2;
        break;
    case EnsureVisible:
        if (row < top)
            first = row;
        else if (row >= top + fits)
            first = row - fits + 1;
        break;
    }
    if (first != top) {
        // The scroll bar learns of the rows just inserted only at the next layout.
        if (first * unit > verticalScrollBar()->maximum())
            updateGeometries();
        verticalScrollBar()->setValue(std::max(0, first) * unit);
    }
    update(index);
}

void DBGrid::keyboardSearch(const QString&)
{
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    data::ClientDataSet* ds = d_->dataSet();
    bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (ds && d_->model->editable() && !ds->readOnly() && plain && state() != QAbstractItemView::EditingState) {
        bool atLast = ds->recNo() == ds->recordCount() - 1;
        if (e->key() == Qt::Key_Insert
            || (e->key() == Qt::Key_Down && (atLast || ds->isEmpty()))) {
            // An untouched new last row is not followed by another.
            if (e->key() == Qt::Key_Down && ds->state() == data::DataSetState::Insert && !ds->modified())
                return;
            bool append = e->key() == Qt::Key_Down;
            runCommand(window(), [&] {
                ds->checkBrowseMode();
                if (beforeEdit)
                    beforeEdit();
                if (append)
                    ds->append();
                else
                    ds->insert();
            });
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

} // namespace varnok::platform
