#pragma once

#include "platform/dbspeedbutton.h"

#include <QStyle>

#include <functional>
#include <initializer_list>
#include <vector>

class QAction;

namespace varnok::forms {

/// A right of the permission table: the column `column` (S_INSERT, S_DELETE, S_EDIT, S_POST,
/// S_BROWSE, S_PRINT) of the row whose Form_name is `row`, the window's own (its component
/// name) when no row is named. Only the value 1 grants it.
struct Right {
    const char* column;
    const char* row = nullptr;
};

/// Whether a command's own work is long work, during which the window stays drawn and refuses
/// every other command and its close (TFormBaseData::Work), and who frames it.
enum class LongWork {
    No,
    /// Its data action, after the handler (a post of a document with all its lines): the window
    /// frames it.
    Action,
    /// Its own steps frame their work where it runs, in its handler or in a handler of its data
    /// action's events: after what they ask and before what they report, for the busy cursor
    /// never stands over a question.
    Framed,
};

/// One command of a window, declared once. A click of its button, or its function key (which
/// clicks a disabled button too), checks `rights` in their order, then runs `handler`, then
/// performs `dataAction` on the dataset of the source the window bound its toolbar to; a
/// refused right shows "權限不足...!" and ends the click there, undone.
struct Command {
    const char* name;                ///< its button's component name
    Qt::Key key = Qt::Key_unknown;   ///< its function key; Key_unknown: none
    const char* keyAction = nullptr; ///< the component name of the key's action (ActionNew)
    std::vector<Right> rights = {};  ///< none: never gated
    std::function<void()> handler = {};
    platform::DBSpeedButton::Action dataAction = platform::DBSpeedButton::Action::None;
    LongWork longWork = LongWork::No;
    /// Of a data action: the DBSpeedButton reasons that disable its button.
    int disabledWhile = 0;
    /// What else enables its button; none: nothing else. TFormBaseData::updateCommands() asks.
    std::function<bool()> enabledWhen = {};
};

/// A command of the dataset toolbar, with its button's caption, place and picture, and the
/// members of the window that hold its button and its key's action (null: none held).
struct ToolbarCommand {
    Command command;
    const char* caption; ///< the button's, and its key's action's
    int left;
    int width;
    QStyle::StandardPixmap icon;
    const char* hint = nullptr; ///< shown while the mouse rests on the button
    platform::DBSpeedButton** button = nullptr;
    QAction** action = nullptr;
};

/// `toolbar` without the commands named: the buttons after each one move left into its place.
std::vector<ToolbarCommand> withoutCommands(std::vector<ToolbarCommand> toolbar,
                                            std::initializer_list<const char*> names);
/// The command named `name` of `toolbar`; throws std::out_of_range when there is none.
Command& commandNamed(std::vector<ToolbarCommand>& toolbar, const char* name);

} // namespace varnok::forms
