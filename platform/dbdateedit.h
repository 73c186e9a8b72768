#pragma once

#include "platform/dataaware.h"

#include <QWidget>

#include <memory>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace varnok::platform {

/// A date edit with a drop-down calendar (weeks beginning on Sunday). A picked date is stored
/// as "YYYY/MM/DD" text; typed text is stored as typed, at most maxLength() characters.
class DBDateEdit : public QWidget, public DataAware {
    Q_OBJECT
public:
    explicit DBDateEdit(const QString& objectName, QWidget* parent = nullptr);
    ~DBDateEdit() override;
    QLineEdit* lineEdit() const { return line_; }
    QToolButton* calendarButton() const { return button_; }
    /// Opens the calendar popup (200 x 150); picking a day stores it.
    void showCalendar();
    /// The popup while it is shown, else null (for tests).
    QWidget* calendarPopup() const;
    QString text() const;

private:
    void showField() override;
    void storeTyped(Refusal how) override;

    QLineEdit* line_ = nullptr;
    QToolButton* button_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    std::unique_ptr<detail::EventHook> keys_; // F4 and Alt+Down open the calendar
};

} // namespace varnok::platform
