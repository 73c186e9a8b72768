/*
 * Reads and replaces whole files through the base file helpers, turning the failures they return
 * into FileError with a translated sentence that holds the path and the reason.
 */
#include "data/cds/fileio.h"

#include "data/cds/errors.h"
#include "base/files.h"
#include "data/systemreason.h"

#include <QCoreApplication>

namespace varnok::cds {
namespace {

// A sentence about the file, in the reader's language where one is installed.
std::string fileText(const char* text, const std::string& path, const std::string& why)
{
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QCoreApplication::translate("varnok::cds::File", text)
        .arg(QString::fromStdString(path), data::systemReason(why))
        .toStdString();
}

} // namespace

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    base::FileRead r = base::readFile(path, maxBytes);
    switch (r.failure) {
    case base::FileRead::Failure::None:
        // A member is not moved implicitly on return; without the move the whole content would be
        // copied.
        return std::move(r.bytes);
    case base::FileRead::Failure::Missing:
    case base::FileRead::Failure::CannotOpen:
        throw FileError(fileText(QT_TRANSLATE_NOOP("varnok::cds::File", "Cannot open file %1: %2"), path, r.why));
    case base::FileRead::Failure::CannotRead:
        break;
    }
    throw FileError(fileText(QT_TRANSLATE_NOOP("varnok::cds::File", "Cannot read file %1: %2"), path, r.why));
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    // A returned value is the reason for failure; an empty optional means success.
    if (const std::optional<std::string> why = base::replaceFile(path, bytes))
        throw FileError(fileText(QT_TRANSLATE_NOOP("varnok::cds::File", "Cannot write file %1: %2"), path, *why));
}

} // namespace varnok::cds
