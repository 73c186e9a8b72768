#include "platform/dbcontrols.h"
#include "platform/dbfieldlink_p.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace varnok::platform {
namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

struct DBDateEdit::Link : detail::FieldLink {
    using FieldLink::FieldLink;
    QLineEdit* line = nullptr;
    QToolButton* button = nullptr;
    QCalendarWidget* calendar = nullptr;
};

DBDateEdit::DBDateEdit(const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , link_(std::make_unique<Link>(this))
{
    setObjectName(objectName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    link_->line = new QLineEdit(this);
    link_->line->setObjectName(objectName + QStringLiteral("_edit"));
    link_->line->setMaxLength(10);
    link_->button = new QToolButton(this);
    link_->button->setObjectName(objectName + QStringLiteral("_button"));
    link_->button->setArrowType(Qt::DownArrow);
    link_->button->setFocusPolicy(Qt::NoFocus);
    link_->button->setFixedWidth(17);
    link_->button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(link_->line);
    layout->addWidget(link_->button);
    setFocusProxy(link_->line);
    setFocusPolicy(link_->line->focusPolicy());

    connect(link_->button, &QToolButton::clicked, this, [this] { showCalendar(); });
    new detail::EventHook(link_->line, [this](QEvent* e) {
        QLineEdit* line = link_->line;
        if (e->type() == QEvent::KeyPress && !line->isReadOnly()) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (isEnter(k)) {
                link_->store(line->text());
            } else if (k->key() == Qt::Key_F4
                       || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
                showCalendar();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && !line->isReadOnly()
                   && detail::leavesControl(static_cast<QFocusEvent*>(e))) {
            link_->store(line->text());
        }
        return false;
    });

    link_->refresh = [this] {
        QString shown = link_->text();
        if (link_->line->text() != shown)
            link_->line->setText(shown);
        bool writable = link_->field() && link_->editing();
        detail::setReadOnlyStyled(link_->line, !writable);
        link_->button->setEnabled(writable);
        if (!writable && link_->calendar)
            link_->calendar->hide();
    };
    link_->commit = [this] { link_->storeOrThrow(link_->line->text()); };
    link_->show();
}

DBDateEdit::~DBDateEdit() = default;

void DBDateEdit::bind(data::DataSource* source, const QString& fieldName)
{
    link_->bind(source, fieldName);
}

QLineEdit* DBDateEdit::lineEdit() const
{
    return link_->line;
}

QToolButton* DBDateEdit::calendarButton() const
{
    return link_->button;
}

QString DBDateEdit::text() const
{
    return link_->line->text();
}

QWidget* DBDateEdit::calendarPopup() const
{
    return link_->calendar && link_->calendar->isVisible() ? link_->calendar : nullptr;
}

void DBDateEdit::showCalendar()
{
    if (!link_->field() || !link_->editing())
        return;
    if (!link_->calendar) {
        auto* cal = new QCalendarWidget(this);
        cal->setObjectName(objectName() + QStringLiteral("_calendar"));
        cal->setWindowFlags(Qt::Popup);
        cal->setFirstDayOfWeek(Qt::Sunday);
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        cal->setFixedSize(200, 150);
        auto pick = [this](QDate date) {
            link_->calendar->hide();
            link_->line->setFocus(Qt::PopupFocusReason);
            link_->store(date.toString(kDateFormat));
        };
        connect(cal, &QCalendarWidget::clicked, this, pick);
        connect(cal, &QCalendarWidget::activated, this, pick);
        link_->calendar = cal;
    }
    // Typed text stays the field's until it is stored; the calendar opens on it when it reads
    // as a date.
    QDate shown = QDate::fromString(link_->line->text(), kDateFormat);
    link_->calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    link_->calendar->move(mapToGlobal(QPoint(0, height())));
    link_->calendar->show();
    link_->calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace varnok::platform
