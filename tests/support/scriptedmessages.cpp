/*
 * Installs itself as the message port when built and clears the port when destroyed, so show()
 * answers in place of a real box. Queued answers go out first, in the order given, and then a
 * default for each set of buttons.
 */
#include "tests/support/scriptedmessages.h"

namespace varnok::test {

ScriptedMessages::ScriptedMessages()
{
    platform::setMessagePort(this);
}

ScriptedMessages::~ScriptedMessages()
{
    // Leaves no port set, not an earlier one, so the lifetimes of two of these must not overlap.
    platform::setMessagePort(nullptr);
}

platform::MessageButton ScriptedMessages::show(QWidget*, const platform::MessageRequest& request)
{
    shown_.push_back(request);
    if (!script_.empty()) {
        platform::MessageButton b = script_.front();
        script_.pop_front();
        return b;
    }
    switch (request.buttons) {
    case platform::MessageButtons::YesNo:
        return platform::MessageButton::No;
    case platform::MessageButtons::YesNoCancel:
        return platform::MessageButton::Cancel;
    case platform::MessageButtons::Ok:
    case platform::MessageButtons::OkCancel:
        break;
    }
    return platform::MessageButton::Ok;
}

std::vector<QString> ScriptedMessages::take()
{
    std::vector<QString> texts;
    for (const auto& r : shown_)
        texts.push_back(r.text);
    shown_.clear();
    return texts;
}

} // namespace varnok::test
