#include "platform/messages.h"

#include "platform/skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace varnok::platform {
namespace {

// The seed's boxes answer in English whatever the language of the rest: Qt's catalogue would
// turn the standard buttons Chinese.
void keepCaptions(QMessageBox& box)
{
    static constexpr struct {
        QMessageBox::StandardButton button;
        const char* caption;
    } captions[] = {
        {QMessageBox::Yes, "&Yes"},
        {QMessageBox::No, "&No"},
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancel"},
    };
    for (const auto& c : captions) {
        if (QAbstractButton* b = box.button(c.button))
            b->setText(QString::fromLatin1(c.caption));
    }
}

class QtMessagePort : public MessagePort {
public:
    MessageButton show(QWidget* parent, const MessageRequest& r) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(r.caption.isEmpty() ? QApplication::applicationDisplayName() : r.caption);
        box.setText(r.text);
        if (!r.detail.isEmpty())
            box.setDetailedText(r.detail);
        switch (r.type) {
        case MessageType::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageType::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageType::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageType::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        }
        switch (r.buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        keepCaptions(box);
        if (r.style == MessageStyle::Skinned)
            box.setStyleSheet(skinStyleSheet(Skin::Messages));
        switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageButton::Yes;
        case QMessageBox::No:
            return MessageButton::No;
        case QMessageBox::Cancel:
            return MessageButton::Cancel;
        default:
            return r.buttons == MessageButtons::YesNo         ? MessageButton::No
                   : r.buttons == MessageButtons::YesNoCancel ? MessageButton::Cancel
                                                              : MessageButton::Ok;
        }
    }
};

// A static inside a function is initialised on first use, so a port can be set even during static
// initialisation.
MessagePort*& current()
{
    static MessagePort* port = nullptr;
    return port;
}

} // namespace

MessagePort& messages()
{
    static QtMessagePort qtPort;
    return current() ? *current() : qtPort;
}

// The port is not owned: it must outlive its use, and passing null brings the Qt port back. The
// pointer has no lock.
void setMessagePort(MessagePort* port)
{
    current() = port;
}

void showMessage(QWidget* parent, const QString& text, MessageStyle style, MessageType type)
{
    // The braces fill MessageRequest by position: text, caption, type, buttons, style. The empty
    // caption makes the Qt port use the application's display name.
    messages().show(parent, {text, {}, type, MessageButtons::Ok, style});
}

MessageButton askYesNo(QWidget* parent, const QString& text, MessageStyle style)
{
    return messages().show(parent, {text, {}, MessageType::Confirmation, MessageButtons::YesNo, style});
}

MessageButton askYesNoCancel(QWidget* parent, const QString& text, MessageStyle style)
{
    return messages().show(parent, {text, {}, MessageType::Confirmation, MessageButtons::YesNoCancel, style});
}

void showError(QWidget* parent, const QString& text, const QString& detail)
{
    messages().show(parent, {text, {}, MessageType::Error, MessageButtons::Ok, MessageStyle::Plain, detail});
}

} // namespace varnok::platform
