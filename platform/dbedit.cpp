#include "platform/dbcontrols.h"
#include "platform/dbfieldlink_p.h"

#include <QKeyEvent>

namespace varnok::platform {

struct DBEdit::Link : detail::FieldLink {
    using FieldLink::FieldLink;
    bool alwaysReadOnly = false;
};

DBEdit::DBEdit(const QString& objectName, QWidget* parent)
    : QLineEdit(parent)
    , link_(std::make_unique<Link>(this))
{
    setObjectName(objectName);
    link_->refresh = [this] {
        data::Field* f = link_->field();
        QString shown = f ? f->asString() : QString();
        // At most as many characters as the field has bytes: never fewer than fit. The field
        // itself cuts a Big5 text to its byte width.
        int limit = f && f->kind() == data::FieldKind::Text && f->size() > 0 ? f->size() : 32767;
        setMaxLength(std::max<int>(limit, static_cast<int>(shown.size())));
        if (text() != shown)
            setText(shown);
        detail::setReadOnlyStyled(this, link_->alwaysReadOnly || !f || !link_->editing());
    };
    link_->commit = [this] { link_->storeOrThrow(text()); };
    link_->show();
}

DBEdit::~DBEdit() = default;

void DBEdit::bind(data::DataSource* source, const QString& fieldName)
{
    link_->bind(source, fieldName);
}

void DBEdit::setAlwaysReadOnly(bool on)
{
    link_->alwaysReadOnly = on;
    link_->show();
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    if (!isReadOnly() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        link_->store(text());
    else if (e->key() == Qt::Key_Escape && !isReadOnly())
        link_->show(); // back to the field's value
    QLineEdit::keyPressEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    if (!isReadOnly() && detail::leavesControl(e))
        link_->store(text());
    QLineEdit::focusOutEvent(e);
}

} // namespace varnok::platform
