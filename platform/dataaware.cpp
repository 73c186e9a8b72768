/*
 * Carries one field's value between the current row of a data source and a control, and keeps the
 * drawn faces of combo boxes. Notices from the data link end in showField(), which the concrete
 * control supplies. In the other direction, Enter, leaving the control or a coming post calls
 * storeTyped(), and store() and storeValue() both write through storeWith(). The flag storing_
 * marks a write in progress, so that notices raised by it do not start another. Field and write
 * permission are looked up at each use, not kept.
 */
#include "platform/dataaware.h"

#include "data/textcodec.h"
#include "platform/command.h"
#include "platform/controls_p.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

namespace varnok::platform {

namespace detail {

// The pixmap is sized in device pixels and then told its ratio, so painters go on using widget
// coordinates: a 100 by 24 box at ratio 2 gets 200 by 48 pixels. The fill is needed because a new
// pixmap's contents are undefined.
QPixmap blankFace(const QWidget& w)
{
    const qreal ratio = w.devicePixelRatioF();
    QPixmap face(w.size() * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    return face;
}

// Only the caller's look is changed, not the box. Text and palette are both part of the comparison
// in paint(), so a face kept with an item's text is redrawn.
void ComboFace::showPlaceholder(const QComboBox* box, QStyleOptionComboBox& look)
{
    if (box->currentIndex() < 0 && !box->placeholderText().isEmpty()) {
        look.palette.setBrush(QPalette::ButtonText, look.palette.placeholderText());
        look.currentText = box->placeholderText();
    }
}

void ComboFace::paint(QComboBox* box, const QStyleOptionComboBox& look)
{
    const qreal ratio = box->devicePixelRatioF();
    // Whatever can alter the drawing must be compared here, or an outdated face stays on screen.
    // Icon and palette are compared by cache key, which is cheap; a new key for equal colours
    // costs one extra drawing.
    const bool same = !face_.isNull() && face_.devicePixelRatio() == ratio && look.state == look_.state
        && look.rect == look_.rect && look.currentText == look_.currentText
        && look.currentIcon.cacheKey() == look_.currentIcon.cacheKey() && look.iconSize == look_.iconSize
        && look.editable == look_.editable && look.frame == look_.frame && look.subControls == look_.subControls
        && look.activeSubControls == look_.activeSubControls && look.palette.cacheKey() == look_.palette.cacheKey()
        && look.direction == look_.direction && look.textAlignment == look_.textAlignment && box->font() == font_;
    if (!same) {
        // The painter on the face ends with this block, before the face itself is drawn onto the
        // box.
        face_ = blankFace(*box);
        QPainter p(&face_);
        p.setFont(box->font());
        p.setPen(box->palette().color(QPalette::Text));
        box->style()->drawComplexControl(QStyle::CC_ComboBox, &look, &p, box);
        box->style()->drawControl(QStyle::CE_ComboBoxLabel, &look, &p, box);
        look_ = look;
        font_ = box->font();
    }
    QPainter p(box);
    p.drawPixmap(0, 0, face_);
}

bool isEditing(data::DataSetState s)
{
    return s == data::DataSetState::Edit || s == data::DataSetState::Insert;
}

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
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
    // When a popup or another window takes the focus, watchTyping() stores nothing and half-typed
    // text stays in the control.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

void setReadOnlyStyled(QLineEdit* edit, bool readOnly)
{
    // showField() may ask for this at every notice of the data link, so the costly restyling is
    // done only on a real change.
    if (edit->isReadOnly() == readOnly)
        return;
    edit->setReadOnly(readOnly);
    // The skins colour read-only edits by a property selector, which is not re-evaluated by
    // itself.
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}

EventHook::EventHook(QObject* target, std::function<bool(QEvent*)> handler)
    : handler_(std::move(handler))
{
    // Qt drops the filter when the hook is destroyed, so whoever holds the hook ends the watch by
    // releasing it.
    target->installEventFilter(this);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event)
{
    return handler_(event) || QObject::eventFilter(watched, event);
}

} // namespace detail

DataAware::DataAware(QWidget* control)
    : control_(control)
{
}

// Defined here because the header only declares EventHook, and deleting it through the unique_ptr
// needs the complete type.
DataAware::~DataAware() = default;

void DataAware::bind(data::DataSource* source, const QString& fieldName)
{
    setDataSource(source);
    fieldName_ = fieldName;
    // Comes last, when source and name are both in place, and so replaces anything shown while the
    // source was changing.
    showField();
}

void DataAware::setAlwaysReadOnly(bool on)
{
    alwaysReadOnly_ = on;
    showField();
}

void DataAware::watchTyping(QWidget* input)
{
    // The hook never consumes an event, so the control still handles Enter and the loss of focus
    // itself. A second call replaces the first hook: one input is watched at a time.
    typing_ = std::make_unique<detail::EventHook>(input, [this](QEvent* e) {
        if (readOnly())
            return false;
        bool typed = (e->type() == QEvent::KeyPress && detail::isEnter(static_cast<QKeyEvent*>(e)))
            || (e->type() == QEvent::FocusOut && detail::leavesControl(static_cast<QFocusEvent*>(e)));
        if (typed)
            storeTyped(Refusal::Shown);
        return false;
    });
}

data::Field* DataAware::field() const
{
    // Looked up each time: a dataset loaded from a file replaces its fields.
    data::ClientDataSet* ds = dataSet();
    return ds ? ds->findField(fieldName_) : nullptr;
}

bool DataAware::readOnly() const
{
    data::ClientDataSet* ds = dataSet();
    // field() is null when no dataset is open, so its test must stand before ds->state().
    return alwaysReadOnly_ || !field() || !detail::isEditing(ds->state());
}

QString DataAware::fieldText() const
{
    data::Field* f = field();
    return f ? f->asString() : QString();
}

void DataAware::showReadOnly(QLineEdit* edit) const
{
    detail::setReadOnlyStyled(edit, readOnly());
}

void DataAware::fieldChanged(const data::Field* f)
{
    // A null field stands for a change not tied to one field, and is shown like a change of the
    // bound one.
    if (!f || f == field())
        showField();
}

void DataAware::detached()
{
    // The window that listens to the control may be going with the source: say nothing.
    QSignalBlocker quiet(control_);
    showField();
}

void DataAware::updateData()
{
    // A refusal is thrown so that it reaches the post that asked for the data, instead of opening
    // a box here.
    if (!storing_ && !readOnly())
        storeTyped(Refusal::Thrown);
}

template <typename Set, typename Holds>
bool DataAware::storeWith(const Set& set, const Holds& holds, Refusal how)
{
    data::Field* f = field();
    if (!f || storing_)
        return false;
    if (readOnly()) {
        showField();
        return false;
    }
    // An equal value counts as stored without calling the setter, so leaving an untouched control
    // does not write to the field.
    if (holds(*f))
        return true;
    // Clears the flag on every way out. After a refusal the catch below has already cleared it,
    // and clearing it twice does no harm.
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
            showField();
            throw;
        }
    };
    bool ok = true;
    // runCommand reports the exception and returns false; it also returns false without trying
    // when the window's long work is showing a frame. In the other branch the exception leaves
    // this function, after attempt has already shown the field again.
    if (how == Refusal::Shown)
        ok = runCommand(control_->window(), attempt);
    else
        attempt();
    // The field may have cut the text to its width.
    showField();
    return ok;
}

bool DataAware::store(const QString& text, Refusal how)
{
    // Text is compared as shown, so that a field whose bytes are no Big5 keeps them when the
    // control hands back the text it shows.
    return storeWith([&](data::Field& f) { f.setAsString(text); },
                     [&](const data::Field& f) { return text == f.asString(); }, how);
}

bool DataAware::storeValue(const data::Value& value, Refusal how)
{
    // Compares the values themselves, not their shown text, so a picked value that merely looks
    // the same is still written.
    return storeWith([&](data::Field& f) { f.setValue(value); }, [&](const data::Field& f) { return f.value() == value; },
                     how);
}

data::Value DataAware::valueOf(const QString& text) const
{
    data::Field* f = field();
    // Encoding the shown text again could not restore bytes that are no Big5, so unchanged text
    // returns the original value. For an integer field showing 12 the result is the text "12", not
    // a number.
    if (f && f->value().isText() && text == f->asString())
        return f->value();
    return data::Value::fromBytes(data::toBig5(text));
}

} // namespace varnok::platform
