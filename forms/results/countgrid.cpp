#include "forms/results/countgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace varnok::forms {

namespace {

// A count is typed as the clerk types it: a text that is no quantity is refused with its word
// when taken, never filtered into another number ("1e308" is not 1308).
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setObjectName(QStringLiteral("CountEditor"));
            edit->setAlignment(Qt::AlignRight);
        }
        return w;
    }
};

} // namespace

CountGrid::CountGrid(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new CountDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setVisible(false);
    // A blind clerk's fewer columns leave no bare strip at the right: the remark takes it.
    horizontalHeader()->setStretchLastSection(true);
    setAlternatingRowColors(true);
}

void CountGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // SubmitModelCache is how Enter arrives. It goes on as NoHint, so the base class closes the
    // editor without calling the model's submit.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint
                                                                                     : hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        nextLine();
}

void CountGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        nextLine();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CountGrid::nextLine()
{
    const QModelIndex at = currentIndex();
    // On the last row the cursor stays where it is and does not wrap to the top.
    if (!at.isValid() || at.row() + 1 >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(at.row() + 1, at.column()));
}

} // namespace varnok::forms
