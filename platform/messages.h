#pragma once

#include <QString>

class QWidget;

namespace varnok::platform {

enum class MessageType { Information, Warning, Error, Confirmation };

/// Buttons and answers share the values a Windows message box uses.
enum class MessageButton { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

enum class MessageButtons { Ok, YesNo, OkCancel, YesNoCancel };

/// Which look a box takes: the platform's plain box or the window's skinned one.
enum class MessageStyle { Plain, Skinned };

struct MessageRequest {
    QString text;
    QString caption;
    MessageType type = MessageType::Information;
    MessageButtons buttons = MessageButtons::Ok;
    MessageStyle style = MessageStyle::Plain;
    /// Shown on request below the text (the engine's own words for a database failure). It has
    /// an initializer, so a request written without it stays complete.
    QString detail{};
};

/// Where every message box of the module goes. Tests replace it with a double that records
/// each box and answers from a script.
class MessagePort {
public:
    virtual ~MessagePort() = default;
    virtual MessageButton show(QWidget* parent, const MessageRequest& request) = 0;
};

/// The port in use: Qt's message boxes unless replaced.
MessagePort& messages();
/// Replaces the port (null: back to Qt's boxes). The caller keeps ownership.
void setMessagePort(MessagePort* port);

/// Shorthands.
void showMessage(QWidget* parent, const QString& text, MessageStyle style = MessageStyle::Plain,
                 MessageType type = MessageType::Information);
MessageButton askYesNo(QWidget* parent, const QString& text, MessageStyle style = MessageStyle::Plain);
/// Yes, No or Cancel; a box closed without an answer is Cancel.
MessageButton askYesNoCancel(QWidget* parent, const QString& text, MessageStyle style = MessageStyle::Plain);
/// The standard error report: a box with the error's text, and its detail when it has one.
void showError(QWidget* parent, const QString& text, const QString& detail = {});

} // namespace varnok::platform
