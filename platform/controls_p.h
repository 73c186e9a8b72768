#pragma once

// Small pieces the controls share: how they show a cell, when losing the focus is the user
// leaving, how a read-only edit is told to the skin, and an event hook.

#include "data/datasource.h"

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;

namespace varnok::platform::detail {

bool isEditing(data::DataSetState s);

bool isEnter(const QKeyEvent* e);

/// A cell as the controls show it: empty for null, numbers in their shortest form.
QString cellText(const data::Value& v);

/// Whether losing the focus this way is the user leaving the control (a popup of its own or
/// another window coming up is not).
bool leavesControl(const QFocusEvent* e);

/// Read-only on or off, with the style sheet told (it styles read-only edits apart).
void setReadOnlyStyled(QLineEdit* edit, bool readOnly);

/// Hands the events of `target` to `handler` (true: the event is consumed). It has no parent:
/// the control that makes one holds it, so that it goes before what its handler uses.
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QEvent*)> handler_;
};

} // namespace varnok::platform::detail
