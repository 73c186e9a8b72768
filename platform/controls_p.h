#pragma once

// Small pieces the controls share: how they show a cell, when losing the focus is the user
// leaving, how a read-only edit is told to the skin, and an event hook.

#include "data/datasource.h"

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStyleOptionComboBox>

#include <functional>

class QComboBox;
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

/// A transparent pixmap of `w`'s size at its device pixel ratio: the room a kept face is drawn
/// into.
QPixmap blankFace(const QWidget& w);

/// A combo box's face (its frame, its arrow, the text of a box not typed into) drawn once per
/// look and kept: a repaint of the window draws every box, and the style lays out and shapes
/// its text anew each time.
class ComboFace {
public:
    /// The placeholder in `look`, as the box draws it while no item is current.
    static void showPlaceholder(const QComboBox* box, QStyleOptionComboBox& look);
    /// Paints `box` as the style draws it with `look`.
    void paint(QComboBox* box, const QStyleOptionComboBox& look);

private:
    QPixmap face_;
    QStyleOptionComboBox look_; // what face_ shows
    QFont font_;
};

} // namespace varnok::platform::detail
