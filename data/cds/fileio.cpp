/*
 * Wraps the base file helpers so that their failures surface as FileError, with the path and the
 * reason in the message.
 */
#include "data/cds/fileio.h"

#include "data/cds/errors.h"
#include "base/files.h"

namespace varnok::cds {

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    base::FileRead r = base::readFile(path, maxBytes);
    switch (r.failure) {
    case base::FileRead::Failure::None:
        // A member of a local is not moved implicitly on return, so std::move avoids copying the
        // whole file.
        return std::move(r.bytes);
    case base::FileRead::Failure::Missing:
    case base::FileRead::Failure::CannotOpen:
        throw FileError("Cannot open file " + path + ": " + r.why);
    case base::FileRead::Failure::CannotRead:
        break;
    }
    throw FileError("Cannot read file " + path + ": " + r.why);
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (const std::optional<std::string> why = base::replaceFile(path, bytes))
        throw FileError("Cannot write file " + path + ": " + *why);
}

} // namespace varnok::cds
