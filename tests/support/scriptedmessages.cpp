/*
 * Takes the place of the message boxes during a test. While the object lives it is the message
 * port: show records each request and answers at once from the front of script_, and take returns
 * the recorded texts and clears them.
 */
#include "tests/support/scriptedmessages.h"

namespace varnok::test {

ScriptedMessages::ScriptedMessages()
{
    platform::setMessagePort(this);
}

ScriptedMessages::~ScriptedMessages()
{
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
    // With the script used up, a yes/no question gets No and any other request Ok.
    return request.buttons == platform::MessageButtons::YesNo ? platform::MessageButton::No
                                                              : platform::MessageButton::Ok;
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
