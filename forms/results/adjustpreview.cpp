/*
 * Shows the stock movements an adjustment would make and takes the manager's decision on them. The
 * table model holds its own copy of the movements and leaves them in place: sorting rearranges a
 * list of indices, and every row is looked up through that list. The dialog counts the movements
 * whose book changed and those adjusted elsewhere, and these two numbers decide the summary's text
 * and which controls are shown. No stock is moved here: a button stores the choice and closes the
 * dialog, and the caller reads the choice after exec().
 */
#include "forms/results/adjustpreview.h"

#include "data/textcodec.h"
#include "forms/results/linesmodel.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace varnok::forms {

namespace results = documents::results;

// order_ takes its size from the member movements_, not from the parameter, which has been moved
// from by then. This relies on movements_ being declared before order_ in the class.
MovementsModel::MovementsModel(std::vector<results::Movement> movements, QObject* parent)
    : QAbstractTableModel(parent)
    , movements_(std::move(movements))
    , order_(movements_.size())
{
    // Row r shows movement r until the first sort: 0, 1, 2 and so on.
    std::iota(order_.begin(), order_.end(), 0);
}

int MovementsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children. Without the test a view
    // could take the table for a tree.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int MovementsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

const results::Movement& MovementsModel::movement(int row) const
{
    // Both lookups use at(), so a row outside the table throws instead of reading past the end.
    return movements_.at(static_cast<std::size_t>(order_.at(static_cast<std::size_t>(row))));
}

QVariant MovementsModel::data(const QModelIndex& index, int role) const
{
    // The row is tested against the current count because movement() would throw for a row that is
    // not there.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const results::Movement& m = movement(index.row());
    const auto c = static_cast<Column>(index.column());
    const bool numeric = c == Column::OnHand || c == Column::After || c == Column::Difference;
    if (role == Qt::TextAlignmentRole)
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // Red marks a loss and every movement that has a note. The empty value leaves the colour of
    // the other cells to the view.
    if (role == Qt::ForegroundRole && (c == Column::Difference || c == Column::Note)) {
        if (c == Column::Difference && m.difference < 0)
            return QBrush(QColor(192, 0, 0));
        if (c == Column::Note && !results::movementNote(m).isEmpty())
            return QBrush(QColor(192, 0, 0));
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case Column::Product: return data::fromBig5(m.product);
    case Column::Name: return data::fromBig5(m.name);
    case Column::Warehouse: return data::fromBig5(m.warehouse);
    // A movement without a quantity on hand shows 0, and sort() compares it as 0 too, so what is
    // shown and the order agree.
    case Column::OnHand: return ResultLinesModel::numberText(m.onHand.value_or(0));
    case Column::After: return ResultLinesModel::numberText(m.after());
    case Column::Difference:
        return (m.difference > 0 ? QStringLiteral("+") : QString()) + ResultLinesModel::numberText(m.difference);
    case Column::Note: return results::movementNote(m);
    }
    return {};
}

QVariant MovementsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles stand in the order of Column, since a section number is cast straight to it. A
    // new column needs its place in the enum, kColumns, this list and the dialog's widths alike.
    static const char* const titles[kColumns] = {"商品編號", "商品名稱", "分倉", "現有數量", "調整後", "差異", "註記"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(titles[section]) : QVariant();
}

void MovementsModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses -1 for no sort column. The order then stays as it was.
    if (column < 0 || column >= kColumns)
        return;
    const auto c = static_cast<Column>(column);
    // By the values themselves: quantities as numbers, codes and names as the bytes they are stored as.
    auto less = [&](int a, int b) {
        const results::Movement& x = movements_[static_cast<std::size_t>(a)];
        const results::Movement& y = movements_[static_cast<std::size_t>(b)];
        switch (c) {
        case Column::Product: return x.product < y.product;
        case Column::Name: return x.name < y.name;
        case Column::Warehouse: return x.warehouse < y.warehouse;
        case Column::OnHand: return x.onHand.value_or(0) < y.onHand.value_or(0);
        case Column::After: return x.after() < y.after();
        case Column::Difference: return x.difference < y.difference;
        case Column::Note: return results::movementNote(x) < results::movementNote(y);
        }
        return false;
    };
    // This has to be sent before order_ changes: views answer it by saving their selection as
    // persistent indexes, which still speak of the old rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> before = order_;
    // Descending swaps the arguments instead of reversing the result, so movements with equal
    // values keep their earlier order in both directions. Sorting by warehouse and then by product
    // thus leaves each product's warehouses in order.
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    // The selection and the current row follow their movements.
    std::vector<int> rowOf(order_.size());
    // The inverse of order_: from a movement to its new row. With order_ {2, 0, 1}, rowOf becomes
    // {1, 2, 0}.
    for (std::size_t r = 0; r < order_.size(); ++r)
        rowOf[static_cast<std::size_t>(order_[r])] = static_cast<int>(r);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // An old row gives its movement through before, and the movement its new row through rowOf. If
    // before was {0, 1, 2} and order_ is now {2, 0, 1}, a selected row 1 showed movement 1 and
    // moves to row 2.
    for (const QModelIndex& i : from)
        to << index(rowOf[static_cast<std::size_t>(before[static_cast<std::size_t>(i.row())])], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

AdjustPreview::AdjustPreview(const QString& document, const results::AdjustmentPreview& preview, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AdjustPreview"));
    setWindowTitle(QStringLiteral("調整庫存"));
    // A dialog takes the window's style sheet from its parent, but not its face.
    if (parent)
        setFont(parent->font());
    resize(760, 480);
    // A product adjusted by another document since its count here is not moved whatever its book did.
    changed_ = static_cast<int>(
        std::count_if(preview.movements.begin(), preview.movements.end(),
                      [](const results::Movement& m) { return m.bookChanged && !m.adjustedMeanwhile; }));
    // These are taken off the number the summary announces, and changed_ leaves them out as well.
    // Of 10 movements with 3 changed books, one of them also adjusted elsewhere, the summary
    // announces 9 to adjust, 2 changed and 1 adjusted elsewhere.
    const auto elsewhere = static_cast<int>(
        std::count_if(preview.movements.begin(), preview.movements.end(),
                      [](const results::Movement& m) { return m.adjustedMeanwhile.has_value(); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    // What is still open, so that the manager adjusts knowingly.
    QStringList summary{QStringLiteral("盤點單 %1 將調整 %2 項商品的庫存：")
                            .arg(document)
                            .arg(static_cast<int>(preview.movements.size()) - elsewhere)};
    if (changed_ > 0)
        summary << QStringLiteral("%1 項商品庫存於盤點中異動，可先複盤。").arg(changed_);
    if (elsewhere > 0)
        summary << QStringLiteral("%1 項商品已由其他盤點單調整，不調整，可先複盤。").arg(elsewhere);
    if (!preview.unknownProducts.empty())
        summary << QStringLiteral("查無商品資料的 %1 筆待查明細不調整。").arg(preview.unknownProducts.size());
    if (preview.notRecounted > 0)
        summary << QStringLiteral("%1 筆標記複盤的明細尚未複盤。").arg(preview.notRecounted);
    if (preview.uncounted > 0)
        summary << QStringLiteral("%1 筆明細尚未盤點，不調整庫存。").arg(preview.uncounted);
    LabelSummary = new QLabel(summary.join(QLatin1Char('\n')), this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    layout->addWidget(LabelSummary);

    // The model copies the movements, so the list does not depend on the caller's preview staying
    // alive.
    model_ = new MovementsModel(preview.movements, this);
    GridMovements = new QTableView(this);
    GridMovements->setObjectName(QStringLiteral("GridMovements"));
    GridMovements->setModel(model_);
    GridMovements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridMovements->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridMovements->setAlternatingRowColors(true);
    GridMovements->verticalHeader()->setVisible(false);
    GridMovements->verticalHeader()->setDefaultSectionSize(20);
    // Every row the same height, so that a list of 100 000 is laid out without measuring each.
    GridMovements->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = GridMovements->horizontalHeader();
    header->setStretchLastSection(true);
    const int widths[MovementsModel::kColumns] = {100, 180, 50, 75, 75, 75, 130};
    for (int c = 0; c < MovementsModel::kColumns; ++c)
        GridMovements->setColumnWidth(c, widths[c]);
    // In the order they came, by product and warehouse, until the manager clicks a title.
    header->setSortIndicator(static_cast<int>(MovementsModel::Column::Product), Qt::AscendingOrder);
    // Enabling sorting sorts at once by the column the indicator stands on, so the indicator has
    // to be set first. The sort is stable, which keeps the warehouses of one product in the order
    // they came.
    GridMovements->setSortingEnabled(true);
    layout->addWidget(GridMovements, 1);

    CheckLeaveOut = new QCheckBox(QStringLiteral("庫存於盤點中異動的商品不調整，留待複盤"), this);
    CheckLeaveOut->setObjectName(QStringLiteral("CheckLeaveOut"));
    // With no changed book there is nothing to leave out, and the box is not offered.
    CheckLeaveOut->setVisible(changed_ > 0);
    layout->addWidget(CheckLeaveOut);

    LabelQuestion = new QLabel(QStringLiteral("調整後盤點數量不能再修改，確定調整庫存嗎？"), this);
    LabelQuestion->setObjectName(QStringLiteral("LabelQuestion"));
    layout->addWidget(LabelQuestion);

    auto* buttons = new QHBoxLayout;
    ButtonMarkRecount = button(this, "ButtonMarkRecount", QStringLiteral("異動商品標記複盤"));
    // Also offered when the only products in question were adjusted by another document, since the
    // summary suggests a recount for those too.
    ButtonMarkRecount->setVisible(changed_ > 0 || elsewhere > 0);
    buttons->addWidget(ButtonMarkRecount);
    buttons->addStretch(1);
    ButtonConfirm = button(this, "ButtonConfirm", QStringLiteral("確定調整"));
    buttons->addWidget(ButtonConfirm);
    ButtonCancel = button(this, "ButtonCancel", QStringLiteral("取消"));
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    connect(ButtonMarkRecount, &QPushButton::clicked, this, [this] { choose(Choice::MarkRecount); });
    connect(ButtonConfirm, &QPushButton::clicked, this, [this] { choose(Choice::Adjust); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { choose(Choice::Cancel); });
    // Nothing moves by a stray Enter: the manager says which.
    ButtonCancel->setFocus();
}

bool AdjustPreview::leaveOutChanged() const
{
    // A hidden box does not count, whatever its state.
    return changed_ > 0 && CheckLeaveOut->isChecked();
}

void AdjustPreview::choose(Choice choice)
{
    // Stored before the dialog closes, because the caller reads it as soon as exec() returns.
    // Escape and the window's close button do not come through here, so choice_ keeps its initial
    // Cancel.
    choice_ = choice;
    if (choice == Choice::Cancel)
        reject();
    else
        accept();
}

} // namespace varnok::forms
