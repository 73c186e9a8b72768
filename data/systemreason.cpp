#include "data/systemreason.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstring>

namespace varnok::data {
namespace {

constexpr char kContext[] = "varnok::data::SystemReason";

// The reasons a file is refused most often: glibc's words for them, and our reader's. They
// are looked up by their text, so the catalogue holds them; any other stays in the system's words.
[[maybe_unused]] constexpr const char* kKnown[] = {
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Permission denied"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Operation not permitted"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "No such file or directory"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Not a directory"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Is a directory"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Read-only file system"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "No space left on device"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Disk quota exceeded"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Input/output error"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "File name too long"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Too many levels of symbolic links"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "Text file busy"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "it is a link to a file that is not there"),
    QT_TRANSLATE_NOOP("varnok::data::SystemReason", "it is not a regular file"),
};

} // namespace

QString systemReason(const std::string& why)
{
    // The reader's refusals of a size carry their numbers.
    static const QRegularExpression tooLarge(QStringLiteral("^it is (\\d+) bytes, larger than the (\\d+) allowed$"));
    static const QRegularExpression grew(QStringLiteral("^it is larger than (\\d+) bytes$"));
    const QString text = QString::fromStdString(why);
    if (const QRegularExpressionMatch m = tooLarge.match(text); m.hasMatch())
        return QCoreApplication::translate("varnok::data::SystemReason", "it is %1 bytes, larger than the %2 allowed")
            .arg(m.captured(1), m.captured(2));
    if (const QRegularExpressionMatch m = grew.match(text); m.hasMatch())
        return QCoreApplication::translate("varnok::data::SystemReason", "it is larger than %1 bytes").arg(m.captured(1));
    return QCoreApplication::translate(kContext, why.c_str()); // the texts above
}

QString systemReason(int error)
{
    return systemReason(std::string(std::strerror(error)));
}

} // namespace varnok::data
