#include "platform/command.h"

#include "platform/eabort.h"
#include "platform/messages.h"

namespace varnok::platform {

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

bool runCommand(QWidget* context, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            showError(context, errorText(e));
        } catch (...) {
        }
    } catch (...) {
        try {
            showError(context, QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
    return false;
}

} // namespace varnok::platform
