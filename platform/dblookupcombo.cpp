/*
 * Shows a field's text in an editable box and offers values from a second dataset in a popup grid
 * that replaces the combo's own list. showPopup() lets a hook prepare the lookup dataset, builds
 * the grid on first use and copies the dataset's rows into it. A click or Enter leads to
 * chooseRow(), which reads the key from the dataset again, while typed text is stored through
 * storeTyped(). Grid row numbers serve as dataset row numbers, so the two must keep the same order
 * while the popup is open.
 */
#include "platform/dblookupcombo.h"

#include "platform/command.h"
#include "platform/controls_p.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok::platform {
namespace {

// Longer lists scroll: this caps the popup's height, not the number of rows loaded.
constexpr int kDropDownRows = 8;

} // namespace

DBLookupCombo::DBLookupCombo(const QString& objectName, QWidget* parent)
    : QComboBox(parent)
    , DataAware(this)
    , face_(std::make_unique<detail::ComboFace>())
{
    setObjectName(objectName);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The list is the lookup grid, not the box's own items.
    setCompleter(nullptr);
    // Connected to the line edit, so text set by showField() is reported as well as typed text.
    connect(lineEdit(), &QLineEdit::textChanged, this, &DBLookupCombo::textChangedAnyWay);
    watchTyping(this);
    showField();
}

DBLookupCombo::~DBLookupCombo() = default;

void DBLookupCombo::showField()
{
    // Equal text is not set again: setEditText() would move the cursor to the end of what the user
    // is typing.
    QString text = fieldText();
    if (currentText() != text)
        setEditText(text);
    showReadOnly(lineEdit());
}

void DBLookupCombo::storeTyped(Refusal how)
{
    store(currentText(), how);
}

void DBLookupCombo::setLookup(data::ClientDataSet* lookup, const QString& keyField, std::vector<Column> columns)
{
    lookup_.setDataSet(lookup);
    keyField_ = keyField;
    columns_ = std::move(columns);
}

QTableView* DBLookupCombo::popupView() const
{
    return popup_ && popup_->isVisible() ? view_ : nullptr;
}

void DBLookupCombo::buildPopup()
{
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(objectName() + QStringLiteral("_dropDown"));
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    view_ = new QTableView(popup_);
    rows_ = new QStandardItemModel(view_);
    view_->setModel(rows_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setTabKeyNavigation(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(view_);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
    // The grid holds the focus while the popup is open, so its keys are caught here before the
    // view acts on them. Returning true consumes the key; arrows and the rest return false and
    // move through the rows as usual.
    popupKeys_ = std::make_unique<detail::EventHook>(view_, [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (detail::isEnter(k)) {
            QModelIndex current = view_->currentIndex();
            if (current.isValid())
                chooseRow(current.row());
            else
                hidePopup();
            return true;
        }
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F4) {
            hidePopup();
            return true;
        }
        return false;
    });
}

void DBLookupCombo::showPopup()
{
    // The dataset is looked at only after this has run, because the handler may be what opens it.
    // When the command fails, nothing drops down.
    if (!runCommand(window(), [this] {
            if (beforeDropDown)
                beforeDropDown();
        }))
        return;
    data::ClientDataSet* ds = lookup_.dataSet();
    if (!ds || !ds->active())
        return;
    if (!popup_)
        buildPopup();

    // Small lists: filled afresh at every drop-down.
    rows_->clear();
    // clear() has also dropped the headers and the column count, so both are set up again from
    // columns_.
    int columnCount = static_cast<int>(columns_.size());
    rows_->setColumnCount(columnCount);
    std::vector<int> fieldIndex;
    for (int c = 0; c < columnCount; ++c) {
        const Column& col = columns_[static_cast<std::size_t>(c)];
        data::Field* f = ds->findField(col.field);
        // A column whose field is missing keeps its place with index -1, so fieldIndex stays
        // parallel to columns_. Its title then falls back to the field name.
        fieldIndex.push_back(f ? f->index() : -1);
        QString title = !col.title.isEmpty() ? col.title : f ? f->displayLabel() : col.field;
        rows_->setHorizontalHeaderItem(c, new QStandardItem(title));
    }
    data::Field* key = ds->findField(keyField_);
    QString current = currentText();
    int currentRow = -1;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < columnCount; ++c)
            items.append(new QStandardItem(detail::cellText(ds->cell(r, fieldIndex[static_cast<std::size_t>(c)]))));
        rows_->appendRow(items);
        // The first row whose key reads the same as the box's text is preselected; later
        // duplicates are ignored. The comparison is by displayed text, so half-typed text usually
        // matches no row.
        if (currentRow < 0 && key && detail::cellText(ds->cell(r, key->index())) == current)
            currentRow = r;
    }

    int charWidth = fontMetrics().averageCharWidth();
    int width = 2 * popup_->frameWidth() + 2;
    for (int c = 0; c < columnCount; ++c) {
        // Widths are given in characters: 10 characters at an average of 7 pixels make 10 * 7 + 8
        // = 78 pixels.
        int w = columns_[static_cast<std::size_t>(c)].widthChars * charWidth + 8;
        view_->setColumnWidth(c, w);
        width += w;
    }
    // An empty list still gets the height of one row: 0 rows give 1, 5 give 5, 20 give 8. Only in
    // the last case is room added for the scroll bar.
    int shownRows = std::clamp(ds->recordCount(), 1, kDropDownRows);
    if (ds->recordCount() > kDropDownRows)
        width += view_->verticalScrollBar()->sizeHint().width();
    int height = 2 * popup_->frameWidth() + 2 + view_->horizontalHeader()->sizeHint().height()
        + shownRows * view_->verticalHeader()->defaultSectionSize() + 2 * view_->frameWidth();
    // Never narrower than the box itself, even when the columns need less.
    popup_->resize(std::max(width, this->width()), height);
    if (currentRow >= 0) {
        view_->selectRow(currentRow);
        view_->scrollTo(rows_->index(currentRow, 0));
    }
    popup_->move(mapToGlobal(QPoint(0, this->height())));
    popup_->show();
    view_->setFocus(Qt::PopupFocusReason);
}

void DBLookupCombo::paintEvent(QPaintEvent*)
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    detail::ComboFace::showPlaceholder(this, opt);
    face_->paint(this, opt);
}

void DBLookupCombo::hidePopup()
{
    if (popup_ && popup_->isVisible())
        popup_->hide();
    QComboBox::hidePopup();
}

data::Value DBLookupCombo::shownValue() const
{
    return valueOf(currentText());
}

// Does nothing unless the popup is showing, so a second call for the same drop-down stores
// nothing.
void DBLookupCombo::chooseRow(int row)
{
    if (!popupView())
        return;
    hidePopup();
    setFocus(Qt::PopupFocusReason);
    // The dataset is checked again, since it may have been closed, destroyed or shortened after
    // the grid was filled.
    data::ClientDataSet* ds = lookup_.dataSet();
    data::Field* key = ds && ds->active() ? ds->findField(keyField_) : nullptr;
    if (!key || row < 0 || row >= ds->recordCount())
        return;
    // The key cell's own value is stored, not its displayed text.
    storeValue(ds->cell(row, key->index()));
}

} // namespace varnok::platform
