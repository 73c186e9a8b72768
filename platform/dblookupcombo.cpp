#include "platform/dbcontrols.h"
#include "platform/command.h"
#include "platform/dbfieldlink_p.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok::platform {
namespace {

constexpr int kDropDownRows = 8;

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

struct DBLookupCombo::Link : detail::FieldLink {
    using FieldLink::FieldLink;
    data::ClientDataSet* lookup = nullptr;
    QString keyField;
    std::vector<Column> columns;
    QFrame* popup = nullptr;
    QTableView* view = nullptr;
    QStandardItemModel* rows = nullptr;
};

DBLookupCombo::DBLookupCombo(const QString& objectName, QWidget* parent)
    : QComboBox(parent)
    , link_(std::make_unique<Link>(this))
{
    setObjectName(objectName);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The list is the lookup grid, not the box's own items.
    setCompleter(nullptr);

    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // The handlers query the database; whatever they throw must not reach the line edit.
        runCommand(window(), [&] { emit textChangedAnyWay(text); });
    });
    link_->refresh = [this] {
        QString text = link_->text();
        if (currentText() != text)
            setEditText(text);
        detail::setReadOnlyStyled(lineEdit(), !link_->field() || !link_->editing());
    };
    link_->commit = [this] { link_->storeOrThrow(currentText()); };
    link_->show();
}

DBLookupCombo::~DBLookupCombo() = default;

void DBLookupCombo::bind(data::DataSource* source, const QString& fieldName)
{
    link_->bind(source, fieldName);
}

void DBLookupCombo::setLookup(data::ClientDataSet* lookup, const QString& keyField, std::vector<Column> columns)
{
    link_->lookup = lookup;
    link_->keyField = keyField;
    link_->columns = std::move(columns);
}

QTableView* DBLookupCombo::popupView() const
{
    return link_->popup && link_->popup->isVisible() ? link_->view : nullptr;
}

void DBLookupCombo::showPopup()
{
    if (!runCommand(window(), [this] {
            if (beforeDropDown)
                beforeDropDown();
        }))
        return;
    data::ClientDataSet* ds = link_->lookup;
    if (!ds || !ds->active())
        return;
    Link& l = *link_;
    if (!l.popup) {
        l.popup = new QFrame(this, Qt::Popup);
        l.popup->setObjectName(objectName() + QStringLiteral("_dropDown"));
        l.popup->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(l.popup);
        layout->setContentsMargins(1, 1, 1, 1);
        l.view = new QTableView(l.popup);
        l.rows = new QStandardItemModel(l.view);
        l.view->setModel(l.rows);
        l.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l.view->setSelectionBehavior(QAbstractItemView::SelectRows);
        l.view->setSelectionMode(QAbstractItemView::SingleSelection);
        l.view->setTabKeyNavigation(false);
        l.view->setWordWrap(false);
        l.view->verticalHeader()->hide();
        l.view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        l.view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        l.view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l.view->horizontalHeader()->setHighlightSections(false);
        layout->addWidget(l.view);
        connect(l.view, &QTableView::clicked, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
        new detail::EventHook(l.view, [this](QEvent* e) {
            if (e->type() != QEvent::KeyPress)
                return false;
            auto* k = static_cast<QKeyEvent*>(e);
            if (isEnter(k)) {
                QModelIndex current = link_->view->currentIndex();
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

    // Small lists: filled afresh at every drop-down.
    l.rows->clear();
    int columnCount = static_cast<int>(l.columns.size());
    l.rows->setColumnCount(columnCount);
    std::vector<int> fieldIndex;
    for (int c = 0; c < columnCount; ++c) {
        const Column& col = l.columns[static_cast<std::size_t>(c)];
        data::Field* f = ds->findField(col.field);
        fieldIndex.push_back(f ? f->index() : -1);
        QString title = !col.title.isEmpty() ? col.title : f ? f->displayLabel() : col.field;
        l.rows->setHorizontalHeaderItem(c, new QStandardItem(title));
    }
    data::Field* key = ds->findField(l.keyField);
    QString current = currentText();
    int currentRow = -1;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < columnCount; ++c)
            items.append(new QStandardItem(detail::cellText(ds->cell(r, fieldIndex[static_cast<std::size_t>(c)]))));
        l.rows->appendRow(items);
        if (currentRow < 0 && key && detail::cellText(ds->cell(r, key->index())) == current)
            currentRow = r;
    }

    int charWidth = fontMetrics().averageCharWidth();
    int width = 2 * l.popup->frameWidth() + 2;
    for (int c = 0; c < columnCount; ++c) {
        int w = l.columns[static_cast<std::size_t>(c)].widthChars * charWidth + 8;
        l.view->setColumnWidth(c, w);
        width += w;
    }
    int shownRows = std::clamp(ds->recordCount(), 1, kDropDownRows);
    if (ds->recordCount() > kDropDownRows)
        width += l.view->verticalScrollBar()->sizeHint().width();
    int height = 2 * l.popup->frameWidth() + 2 + l.view->horizontalHeader()->sizeHint().height()
        + shownRows * l.view->verticalHeader()->defaultSectionSize() + 2 * l.view->frameWidth();
    l.popup->resize(std::max(width, this->width()), height);
    if (currentRow >= 0) {
        l.view->selectRow(currentRow);
        l.view->scrollTo(l.rows->index(currentRow, 0));
    }
    l.popup->move(mapToGlobal(QPoint(0, this->height())));
    l.popup->show();
    l.view->setFocus(Qt::PopupFocusReason);
}

void DBLookupCombo::hidePopup()
{
    if (link_->popup && link_->popup->isVisible())
        link_->popup->hide();
    QComboBox::hidePopup();
}

data::Value DBLookupCombo::shownValue() const
{
    return link_->valueOf(currentText());
}

void DBLookupCombo::chooseRow(int row)
{
    if (!popupView())
        return;
    hidePopup();
    setFocus(Qt::PopupFocusReason);
    data::ClientDataSet* ds = link_->lookup;
    data::Field* key = ds && ds->active() ? ds->findField(link_->keyField) : nullptr;
    if (!key || row < 0 || row >= ds->recordCount())
        return;
    link_->storeValue(ds->cell(row, key->index()));
}

void DBLookupCombo::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e) && !lineEdit()->isReadOnly())
        link_->store(currentText());
    QComboBox::keyPressEvent(e);
}

void DBLookupCombo::focusOutEvent(QFocusEvent* e)
{
    if (!lineEdit()->isReadOnly() && detail::leavesControl(e))
        link_->store(currentText());
    QComboBox::focusOutEvent(e);
}

} // namespace varnok::platform
