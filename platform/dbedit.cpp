#include "platform/dbedit.h"

#include <QKeyEvent>

namespace varnok::platform {

DBEdit::DBEdit(const QString& objectName, QWidget* parent)
    : QLineEdit(parent)
    , DataAware(this)
{
    setObjectName(objectName);
    watchTyping(this);
    showField();
}

void DBEdit::showField()
{
    data::Field* f = field();
    QString shown = fieldText();
    // At most as many characters as the field has bytes: never fewer than fit. The field
    // itself cuts a Big5 text to its byte width.
    int limit = f && f->kind() == data::FieldKind::Text && f->size() > 0 ? f->size() : 32767;
    setMaxLength(std::max<int>(limit, static_cast<int>(shown.size())));
    if (text() != shown)
        setText(shown);
    showReadOnly(this);
}

void DBEdit::storeTyped(Refusal how)
{
    store(text(), how);
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && !readOnly())
        showField(); // back to the field's value
    QLineEdit::keyPressEvent(e);
}

} // namespace varnok::platform
