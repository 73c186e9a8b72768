/*
 * Shows a bound field as date text in a line edit and lets the user replace it by typing or by
 * picking from a drop-down calendar. Typed text is first brought to the year/month/day form where
 * it reads as a date, while a picked day is formatted directly; both then go through store(). In
 * the other direction showField() copies the field into the line and brings the button and an open
 * calendar in step with the read-only state.
 */
#include "platform/dbdateedit.h"

#include "platform/controls_p.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace varnok::platform {
namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// What typed text stores: a date (four-digit year, one- or two-digit month and day, one
// separator of "/", "-" or ".") as "yyyy/MM/dd"; any other text as it stands.
QString storedText(const QString& typed)
{
    // The \2 demands the same separator twice: "2024-3-5" becomes "2024/03/05", but "2024-3/5"
    // does not match and stays as typed.
    static const QRegularExpression date(QStringLiteral("^\\s*([0-9]{4})([/.-])([0-9]{1,2})\\2([0-9]{1,2})\\s*$"));
    QRegularExpressionMatch m = date.match(typed);
    if (!m.hasMatch())
        return typed;
    // The pattern checks digits only, so "2023/2/30" gets this far and is kept as typed because
    // QDate finds it invalid.
    QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    return d.isValid() ? d.toString(kDateFormat) : typed;
}

} // namespace

DBDateEdit::DBDateEdit(const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , DataAware(this)
{
    setObjectName(objectName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    line_ = new QLineEdit(this);
    line_->setObjectName(objectName + QStringLiteral("_edit"));
    line_->setMaxLength(10);
    button_ = new QToolButton(this);
    button_->setObjectName(objectName + QStringLiteral("_button"));
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setFixedWidth(17);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(line_);
    layout->addWidget(button_);
    setFocusProxy(line_);
    setFocusPolicy(line_->focusPolicy());

    connect(button_, &QToolButton::clicked, this, [this] { showCalendar(); });
    watchTyping(line_);
    keys_ = std::make_unique<detail::EventHook>(line_, [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress || line_->isReadOnly())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            showCalendar();
            return true;
        }
        return false;
    });
    showField();
}

// Defined here because deleting the EventHook needs its complete type. keys_ goes before the
// QWidget base deletes line_, the hook's parent, so the hook is deleted once.
DBDateEdit::~DBDateEdit() = default;

void DBDateEdit::showField()
{
    QString shown = fieldText();
    // setText() moves the cursor to the end and drops the undo history, so equal text is left
    // alone.
    if (line_->text() != shown)
        line_->setText(shown);
    showReadOnly(line_);
    button_->setEnabled(!readOnly());
    if (readOnly() && calendar_)
        calendar_->hide();
}

void DBDateEdit::storeTyped(Refusal how)
{
    // A typed date shows as it is stored, also when the field held that date already.
    if (store(storedText(line_->text()), how))
        showField();
}

QString DBDateEdit::text() const
{
    // May be typed text that the field does not hold yet.
    return line_->text();
}

QWidget* DBDateEdit::calendarPopup() const
{
    return calendar_ && calendar_->isVisible() ? calendar_ : nullptr;
}

void DBDateEdit::showCalendar()
{
    if (readOnly())
        return;
    if (!calendar_) {
        auto* cal = new QCalendarWidget(this);
        cal->setObjectName(objectName() + QStringLiteral("_calendar"));
        // As a popup the child becomes a window of its own, hence the global coordinates in move()
        // below.
        cal->setWindowFlags(Qt::Popup);
        cal->setFirstDayOfWeek(Qt::Sunday);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        cal->setFixedSize(200, 150);
        auto pick = [this](QDate date) {
            calendar_->hide();
            line_->setFocus(Qt::PopupFocusReason);
            store(date.toString(kDateFormat));
        };
        connect(cal, &QCalendarWidget::clicked, this, pick);
        // Enter on a day emits activated without clicked.
        connect(cal, &QCalendarWidget::activated, this, pick);
        calendar_ = cal;
    }
    // Typed text stays the field's until it is stored; the calendar opens on it when it reads
    // as a date.
    QDate shown = QDate::fromString(storedText(line_->text()), kDateFormat);
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    // leavesControl() does not count this focus reason as leaving the control.
    calendar_->setFocus(Qt::PopupFocusReason);
}

} // namespace varnok::platform
