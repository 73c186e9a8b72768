#pragma once

// Plumbing shared by the data-aware controls: which field a control shows, when it shows it
// again, and how what the user typed or picked reaches the field.

#include "data/datasource.h"

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QFocusEvent;
class QLineEdit;
class QWidget;

namespace varnok::platform::detail {

bool isEditing(data::DataSetState s);

/// A cell as the controls show it: empty for null, numbers in their shortest form.
QString cellText(const data::Value& v);

/// Whether losing the focus this way is the user leaving the control (a popup of its own or
/// another window coming up is not).
bool leavesControl(const QFocusEvent* e);

/// Read-only on or off, with the style sheet told (it styles read-only edits apart).
void setReadOnlyStyled(QLineEdit* edit, bool readOnly);

/// One control's link to one field of its source's current row. `refresh` runs on every change
/// the control must show: another row, the field changed, the state or the dataset changed.
/// `commit` runs when the dataset is about to post, so that typed text is stored first.
class FieldLink : public data::DataLink {
public:
    explicit FieldLink(QWidget* control);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void bind(data::DataSource* source, const QString& fieldName);
    data::DataSource* source() const { return source_; }
    /// The source's dataset while it is open, else null.
    data::ClientDataSet* dataSet() const;
    /// The bound field of the open dataset, or null.
    data::Field* field() const;
    /// The dataset is in edit or insert state.
    bool editing() const;
    /// What the field holds, as text; empty without a field.
    QString text() const;

    /// A user action stores `text`: refused (the control shows the field again) unless the
    /// dataset is editing; a refusal of the field is shown through the command boundary, and
    /// the control then shows the field's value. Returns whether the field holds the text.
    bool store(const QString& text);
    /// The same for a value picked from a list, stored as it is.
    bool storeValue(const data::Value& value);
    /// For `commit`: like store(), but a refusal is passed on to the operation that posts.
    void storeOrThrow(const QString& text);
    void storeValueOrThrow(const data::Value& value);
    /// What `text` in the control stands for: the field's own bytes while the text is what the
    /// control shows of them (text that is no Big5 shows decoded), else the text in Big5.
    data::Value valueOf(const QString& text) const;

    void show()
    {
        if (refresh)
            refresh();
    }

    std::function<void()> refresh;
    std::function<void()> commit;

private:
    void activeChanged() override { show(); }
    void stateChanged() override { show(); }
    void dataSetChanged() override { show(); }
    void scrolled() override { show(); }
    void fieldChanged(const data::Field* f) override;
    void updateData() override;
    bool storeWith(const std::function<void(data::Field&)>& set, const std::function<bool(const data::Field&)>& holds,
                   bool report);

    QWidget* control_;
    data::DataSource* source_ = nullptr;
    QString fieldName_;
    bool storing_ = false;
};

/// Hands the events of `target` to `handler` (true: the event is consumed).
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QEvent*)> handler_;
};

} // namespace varnok::platform::detail
