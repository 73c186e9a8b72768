/*
 * Builds a row of buttons from a list of commands and ties them to a dataset. The constructor
 * makes one DBSpeedButton per command in the same order, so one index finds both the command and
 * its button; bind then gives the data buttons their source, and updateEnabled has every button
 * check its state again. The two free functions work on plain command lists, apart from any
 * toolbar.
 */
#include "forms/base/datatoolbar.h"

#include "platform/skin.h"

#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace varnok::forms {

using platform::DBSpeedButton;

DataToolbar::DataToolbar(QWidget* panel, std::vector<ToolbarCommand> commands, Gate gate, Frame frameLongWork)
    : commands_(std::move(commands))
{
    int right = 0;
    for (const ToolbarCommand& t : commands_) {
        const Command& c = t.command;
        auto* b = new DBSpeedButton(QString::fromLatin1(c.name), QString::fromUtf8(t.caption), c.dataAction,
                                    c.disabledWhile, panel);
        b->setGeometry(t.left, 1, t.width, 45);
        b->setIcon(platform::standardIcon(t.icon));
        b->setIconSize(QSize(20, 20));
        if (t.hint)
            b->setToolTip(QString::fromUtf8(t.hint));
        b->enabledWhen = c.enabledWhen;
        // The click keeps a reference into commands_, so that vector must not grow, shrink or be
        // replaced once the buttons exist.
        b->onClick = [gate, &c] { gate(c); };
        if (c.longWork == LongWork::Action)
            b->aroundAction = frameLongWork;
        if (t.button)
            *t.button = b;
        buttons_.push_back(b);
        right = std::max(right, t.left + t.width);
    }
    // With the last button at 544 and 45 wide, the panel becomes 593 wide.
    panel->resize(right + 4, panel->height());
}

void DataToolbar::bind(data::DataSource* source)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (commands_[i].command.dataAction != DBSpeedButton::Action::None)
            buttons_[i]->setDataSource(source);
}

void DataToolbar::updateEnabled()
{
    for (DBSpeedButton* b : buttons_)
        b->updateEnabled();
}

std::vector<ToolbarCommand> withoutCommands(std::vector<ToolbarCommand> toolbar,
                                            std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        auto gone = std::find_if(toolbar.begin(), toolbar.end(),
                                 [name](const ToolbarCommand& t) { return qstrcmp(t.command.name, name) == 0; });
        if (gone == toolbar.end())
            continue;
        // The distance to the next button, not the button's width, so gaps close too: removing one
        // at 453 whose neighbour is at 499 moves the rest left by 46. The last button leaves
        // nothing to move.
        const int room = std::next(gone) == toolbar.end() ? 0 : std::next(gone)->left - gone->left;
        for (auto after = std::next(gone); after != toolbar.end(); ++after)
            after->left -= room;
        // Erased after the shift, because erasing invalidates `gone` and the iterators behind it.
        toolbar.erase(gone);
    }
    return toolbar;
}

Command& commandNamed(std::vector<ToolbarCommand>& toolbar, const char* name)
{
    // The reference returned points into the caller's vector and lasts until that vector is
    // restructured.
    for (ToolbarCommand& t : toolbar)
        if (qstrcmp(t.command.name, name) == 0)
            return t.command;
    throw std::out_of_range(std::string("no command ") + name);
}

} // namespace varnok::forms
