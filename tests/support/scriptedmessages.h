#pragma once

#include "platform/messages.h"

#include <QString>

#include <deque>
#include <vector>

namespace varnok::test {

/// Stands in for the message boxes while it lives: records every box and answers from a
/// script (when the script is empty, Yes/No boxes answer No, Yes/No/Cancel boxes Cancel and
/// Ok boxes Ok).
class ScriptedMessages : public platform::MessagePort {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    platform::MessageButton show(QWidget* parent, const platform::MessageRequest& request) override;

    void answer(platform::MessageButton button) { script_.push_back(button); }
    const std::vector<platform::MessageRequest>& shown() const { return shown_; }
    /// The texts shown so far, and forgets them.
    std::vector<QString> take();
    void clear() { shown_.clear(); }

private:
    std::deque<platform::MessageButton> script_;
    std::vector<platform::MessageRequest> shown_;
};

} // namespace varnok::test
