#include "platform/dbcombobox.h"

#include "platform/controls_p.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace varnok::platform {
namespace {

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

DBComboBox::DBComboBox(const QString& objectName, bool freeTyping, QWidget* parent)
    : QComboBox(parent)
    , DataAware(this)
    , face_(std::make_unique<detail::ComboFace>())
{
    setObjectName(objectName);
    setEditable(freeTyping);
    // Typed values go to the field, never into the pick list.
    setInsertPolicy(QComboBox::NoInsert);
    if (freeTyping)
        watchTyping(this);

    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i >= 0)
            storeItem(i, Refusal::Shown);
    });
    // Filling the list selects its first item by itself: show the field again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { showField(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { showField(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { showField(); });
    showField();
}

DBComboBox::~DBComboBox() = default;

void DBComboBox::showField()
{
    QString text = fieldText();
    shown_ = text;
    int i = indexOfField();
    if (currentIndex() != i)
        setCurrentIndex(i);
    if (isEditable() && currentText() != text)
        setEditText(text);
    if (isEditable())
        showReadOnly(lineEdit());
    update();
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

void DBComboBox::storeItem(int index, Refusal how)
{
    // An item read from the database goes in as its bytes; one without goes in as its text.
    if (hasBytes(index))
        storeValue(itemValue(index), how);
    else
        store(itemText(index), how);
}

int DBComboBox::indexOfField() const
{
    // By the bytes first: two ids that are no Big5 may show alike.
    data::Field* f = field();
    if (f && f->value().isText()) {
        for (int i = 0; i < count(); ++i) {
            if (hasBytes(i) && itemValue(i) == f->value())
                return i;
        }
    }
    return findText(fieldText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void DBComboBox::storeTyped(Refusal how)
{
    // Unchanged text leaves the field as it is, bytes and all; the text of the item in the box
    // stands for that item.
    if (!isEditable() || currentText() == fieldText())
        return;
    int i = currentIndex();
    if (i >= 0 && itemText(i) == currentText())
        storeItem(i, how);
    else
        store(currentText(), how);
}

QString DBComboBox::shownText() const
{
    if (isEditable() || currentIndex() >= 0)
        return currentText();
    return shown_;
}

void DBComboBox::showPopup()
{
    if (readOnly())
        return;
    QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent* e)
{
    if (readOnly() && picksItem(e, isEditable())) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent* e)
{
    if (readOnly()) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

void DBComboBox::paintEvent(QPaintEvent*)
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    if (!isEditable() && currentIndex() < 0 && !shown_.isEmpty()) {
        // A value that is none of the items is shown as it is, in the normal text colour.
        opt.currentText = shown_;
    } else {
        detail::ComboFace::showPlaceholder(this, opt);
    }
    face_->paint(this, opt);
}

} // namespace varnok::platform
