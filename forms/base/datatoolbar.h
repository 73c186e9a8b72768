#pragma once

#include "data/datasource.h"
#include "forms/base/commands.h"

#include <functional>
#include <vector>

class QWidget;

namespace varnok::forms {

/// The dataset toolbar of a window: a flat button for each of its commands, placed in the
/// panel given (which takes their width and a margin), whose data buttons act on the dataset of
/// the source it is bound to.
///
/// A button's click runs `gate` (the command's rights and handler), then its data action;
/// `frameLongWork` runs the data action of a command whose long work is its action. Each
/// button enables itself by its command's rules whenever the bound dataset changes; the window
/// asks again through updateEnabled() when its own conditions change.
class DataToolbar {
public:
    using Gate = std::function<void(const Command&)>;
    using Frame = std::function<void(const std::function<void()>& work)>;

    DataToolbar(QWidget* panel, std::vector<ToolbarCommand> commands, Gate gate, Frame frameLongWork);
    DataToolbar(const DataToolbar&) = delete;
    DataToolbar& operator=(const DataToolbar&) = delete;

    /// The data buttons act on `source`'s dataset from now on (null: on none, all disabled).
    void bind(data::DataSource* source);
    void updateEnabled();

    const std::vector<ToolbarCommand>& commands() const { return commands_; }
    /// The button of commands()[i].
    platform::DBSpeedButton* button(std::size_t i) const { return buttons_.at(i); }

private:
    std::vector<ToolbarCommand> commands_;
    std::vector<platform::DBSpeedButton*> buttons_;
};

} // namespace varnok::forms
