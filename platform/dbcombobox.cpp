#include "platform/dbcontrols.h"
#include "platform/dbfieldlink_p.h"

#include "data/textcodec.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QStylePainter>

namespace varnok::platform {
namespace {

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

/// Keys with which a combo box picks another item by itself.
bool picksItem(const QKeyEvent* e, bool editable)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        return !editable;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        // A list-only box jumps to the item starting with the typed letter.
        return !editable && !e->text().isEmpty();
    }
}

} // namespace

struct DBComboBox::Link : detail::FieldLink {
    using FieldLink::FieldLink;
    QString shown;         // the field's text, painted when it is none of the items
    bool readOnly = true;
};

DBComboBox::DBComboBox(const QString& objectName, bool freeTyping, QWidget* parent)
    : QComboBox(parent)
    , link_(std::make_unique<Link>(this))
{
    setObjectName(objectName);
    setEditable(freeTyping);
    // Typed values go to the field, never into the pick list.
    setInsertPolicy(QComboBox::NoInsert);

    link_->refresh = [this] {
        QString text = link_->text();
        link_->shown = text;
        int i = indexOfField();
        if (currentIndex() != i)
            setCurrentIndex(i);
        if (isEditable() && currentText() != text)
            setEditText(text);
        link_->readOnly = !link_->field() || !link_->editing();
        if (isEditable())
            detail::setReadOnlyStyled(lineEdit(), link_->readOnly);
        update();
    };
    link_->commit = [this] {
        if (isEditable())
            storeShown(false);
    };
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i >= 0)
            storeItem(i, true);
    });
    // Filling the list selects its first item by itself: show the field again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { link_->show(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { link_->show(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { link_->show(); });
    link_->show();
}

DBComboBox::~DBComboBox() = default;

void DBComboBox::bind(data::DataSource* source, const QString& fieldName)
{
    link_->bind(source, fieldName);
}

void DBComboBox::addValue(const data::Value& value)
{
    addItem(detail::cellText(value),
            value.isText() ? QVariant(QByteArray(value.bytes().data(), qsizetype(value.bytes().size()))) : QVariant());
}

bool DBComboBox::hasBytes(int index) const
{
    return itemData(index).typeId() == QMetaType::QByteArray;
}

data::Value DBComboBox::itemValue(int index) const
{
    QByteArray b = itemData(index).toByteArray();
    return data::Value::fromBytes(std::string_view(b.constData(), std::size_t(b.size())));
}

void DBComboBox::storeItem(int index, bool report)
{
    // An item read from the database goes in as its bytes; one without goes in as its text.
    if (hasBytes(index)) {
        if (report)
            link_->storeValue(itemValue(index));
        else
            link_->storeValueOrThrow(itemValue(index));
    } else if (report) {
        link_->store(itemText(index));
    } else {
        link_->storeOrThrow(itemText(index));
    }
}

int DBComboBox::indexOfField() const
{
    // By the bytes first: two ids that are no Big5 may show alike.
    data::Field* f = link_->field();
    if (f && f->value().isText()) {
        for (int i = 0; i < count(); ++i) {
            if (hasBytes(i) && itemValue(i) == f->value())
                return i;
        }
    }
    return findText(link_->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void DBComboBox::storeShown(bool report)
{
    // Unchanged text leaves the field as it is, bytes and all; the text of the item in the box
    // stands for that item.
    if (currentText() == link_->text())
        return;
    int i = currentIndex();
    if (i >= 0 && itemText(i) == currentText())
        storeItem(i, report);
    else if (report)
        link_->store(currentText());
    else
        link_->storeOrThrow(currentText());
}

QString DBComboBox::shownText() const
{
    if (isEditable() || currentIndex() >= 0)
        return currentText();
    return link_->shown;
}

void DBComboBox::showPopup()
{
    if (link_->readOnly)
        return;
    QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent* e)
{
    if (link_->readOnly && picksItem(e, isEditable())) {
        e->accept();
        return;
    }
    if (isEditable() && isEnter(e) && !link_->readOnly)
        storeShown(true);
    QComboBox::keyPressEvent(e);
}

void DBComboBox::focusOutEvent(QFocusEvent* e)
{
    if (isEditable() && !link_->readOnly && detail::leavesControl(e))
        storeShown(true);
    QComboBox::focusOutEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent* e)
{
    if (link_->readOnly) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DBComboBox::paintEvent(QPaintEvent* e)
{
    if (isEditable() || currentIndex() >= 0 || link_->shown.isEmpty()) {
        QComboBox::paintEvent(e);
        return;
    }
    // A value that is none of the items is shown as it is, in the normal text colour.
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = link_->shown;
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

} // namespace varnok::platform
