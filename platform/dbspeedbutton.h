#pragma once

#include "data/datasource.h"

#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <functional>

namespace varnok::platform {

/// A toolbar button bound to a data source: a click runs the button's click handler and, when
/// the handler returned normally, the button's action on the source's open dataset.
///
/// It enables itself on every change of the dataset's state, position or data: disabled while
/// the source has no open dataset, otherwise enabled exactly when none of its disable reasons
/// holds (and enabledWhen, when set, says so too). performClick() does not look at the enabled
/// state, so a function key clicks a disabled button.
class DBSpeedButton : public QToolButton, private data::DataLink {
    Q_OBJECT
public:
    enum class Action { None, Insert, Delete, Edit, Post, Cancel, Refresh, First, Prior, Next, Last };
    enum Reason {
        AtFirst = 1,    ///< on the first row
        AtEnd = 2,      ///< on the last row
        Empty = 4,      ///< no rows
        ReadOnly = 8,   ///< the dataset cannot be modified
        Editing = 16,   ///< in edit or insert state
        NotEditing = 32 ///< in neither
    };

    DBSpeedButton(const QString& objectName, const QString& caption, Action action, int disableReasons,
                  QWidget* parent = nullptr);
    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const { return DataLink::dataSource(); }
    Action action() const { return action_; }

    /// The click handler; it may throw to leave the action undone.
    std::function<void()> onClick;
    /// Runs the action (after onClick) when set: the window's frame for it.
    std::function<void(const std::function<void()>& action)> aroundAction;
    /// A condition of its window besides the disable reasons, asked by updateEnabled().
    std::function<bool()> enabledWhen;

    /// Handler then action; throws what either throws.
    void performClick();
    /// What the button's enabled state should be now.
    bool shouldBeEnabled() const;
    void updateEnabled();

protected:
    /// Drawn once per look (state, text, icon, size, palette, font) and kept: a repaint of the
    /// window draws every button, and the style lays out and shapes each caption anew.
    void paintEvent(QPaintEvent* e) override;

private:
    void runAction();
    void activeChanged() override { updateEnabled(); }
    // Its source or dataset went, and its window may be going: disabled, asking nobody.
    void detached() override { setEnabled(false); }
    void stateChanged() override { updateEnabled(); }
    void dataSetChanged() override { updateEnabled(); }
    void scrolled() override { updateEnabled(); }
    void rowInserted(int) override { updateEnabled(); }
    void rowRemoved(int) override { updateEnabled(); }

    Action action_;
    int reasons_;
    QPixmap face_;
    QStyleOptionToolButton faceLook_; // what face_ shows
};

} // namespace varnok::platform
