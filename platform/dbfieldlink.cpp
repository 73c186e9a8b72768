#include "platform/dbfieldlink_p.h"

#include "data/textcodec.h"
#include "platform/command.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>

namespace varnok::platform::detail {

bool isEditing(data::DataSetState s)
{
    return s == data::DataSetState::Edit || s == data::DataSetState::Insert;
}

QString cellText(const data::Value& v)
{
    switch (v.kind()) {
    case data::Value::Kind::Null:
        return {};
    case data::Value::Kind::Text:
        return data::fromBig5(v.bytes());
    case data::Value::Kind::Integer:
        return QString::number(v.toInt());
    case data::Value::Kind::Float:
        return data::Field::formatNumber(v.toDouble());
    }
    return {};
}

bool leavesControl(const QFocusEvent* e)
{
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

void setReadOnlyStyled(QLineEdit* edit, bool readOnly)
{
    if (edit->isReadOnly() == readOnly)
        return;
    edit->setReadOnly(readOnly);
    // The skins colour read-only edits by a property selector, which is not re-evaluated by
    // itself.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}

FieldLink::FieldLink(QWidget* control)
    : control_(control)
{
}

FieldLink::~FieldLink()
{
    if (source_)
        source_->removeLink(this);
}

void FieldLink::bind(data::DataSource* source, const QString& fieldName)
{
    if (source_)
        source_->removeLink(this);
    source_ = source;
    fieldName_ = fieldName;
    if (source_)
        source_->addLink(this);
    show();
}

data::ClientDataSet* FieldLink::dataSet() const
{
    data::ClientDataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && ds->active() ? ds : nullptr;
}

data::Field* FieldLink::field() const
{
    // Looked up each time: a dataset loaded from a file replaces its fields.
    data::ClientDataSet* ds = dataSet();
    return ds ? ds->findField(fieldName_) : nullptr;
}

bool FieldLink::editing() const
{
    data::ClientDataSet* ds = dataSet();
    return ds && isEditing(ds->state());
}

QString FieldLink::text() const
{
    data::Field* f = field();
    return f ? f->asString() : QString();
}

void FieldLink::fieldChanged(const data::Field* f)
{
    if (!f || f == field())
        show();
}

void FieldLink::updateData()
{
    if (commit && !storing_ && editing())
        commit();
}

bool FieldLink::storeWith(const std::function<void(data::Field&)>& set,
                          const std::function<bool(const data::Field&)>& holds, bool report)
{
    data::Field* f = field();
    if (!f || storing_)
        return false;
    if (!editing()) {
        show();
        return false;
    }
    if (holds(*f))
        return true;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    auto attempt = [&] {
        Guard g(storing_);
        try {
            set(*f);
        } catch (...) {
            // Show the field's value before the error box comes up over the control.
            storing_ = false;
            show();
            throw;
        }
    };
    bool ok = true;
    if (report)
        ok = runCommand(control_->window(), attempt);
    else
        attempt();
    // The field may have cut the text to its width.
    show();
    return ok;
}

namespace {

// Text is compared as shown, so that a field whose bytes are no Big5 keeps them when the
// control hands back the text it shows; a picked value is compared as the bytes it is.
bool showsText(const data::Field& f, const QString& text)
{
    return text == f.asString();
}

} // namespace

bool FieldLink::store(const QString& text)
{
    return storeWith([&](data::Field& f) { f.setAsString(text); }, [&](const data::Field& f) { return showsText(f, text); },
                     true);
}

bool FieldLink::storeValue(const data::Value& value)
{
    return storeWith([&](data::Field& f) { f.setValue(value); }, [&](const data::Field& f) { return f.value() == value; },
                     true);
}

void FieldLink::storeOrThrow(const QString& text)
{
    storeWith([&](data::Field& f) { f.setAsString(text); }, [&](const data::Field& f) { return showsText(f, text); },
              false);
}

void FieldLink::storeValueOrThrow(const data::Value& value)
{
    storeWith([&](data::Field& f) { f.setValue(value); }, [&](const data::Field& f) { return f.value() == value; },
              false);
}

data::Value FieldLink::valueOf(const QString& text) const
{
    data::Field* f = field();
    if (f && f->value().isText() && showsText(*f, text))
        return f->value();
    return data::Value::fromBytes(data::toBig5(text));
}

EventHook::EventHook(QObject* target, std::function<bool(QEvent*)> handler)
    : QObject(target)
    , handler_(std::move(handler))
{
    target->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event)
{
    return handler_(event) || QObject::eventFilter(watched, event);
}

} // namespace varnok::platform::detail
