#include "data/cds/fileio.h"

#include "data/cds/errors.h"
#include "data/files.h"

namespace varnok::cds {

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    data::FileRead r = data::readFile(path, maxBytes);
    switch (r.failure) {
    case data::FileRead::Failure::None:
        return std::move(r.bytes);
    case data::FileRead::Failure::Missing:
    case data::FileRead::Failure::CannotOpen:
        throw FileError("Cannot open file " + path + ": " + r.why);
    case data::FileRead::Failure::CannotRead:
        break;
    }
    throw FileError("Cannot read file " + path + ": " + r.why);
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (const std::optional<std::string> why = data::replaceFile(path, bytes))
        throw FileError("Cannot write file " + path + ": " + *why);
}

} // namespace varnok::cds
