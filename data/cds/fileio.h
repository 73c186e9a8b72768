#pragma once

#include <cstddef>
#include <string>

namespace varnok::cds {

/// The whole file; FileError naming it when it cannot be read or is larger than `maxBytes`.
std::string readWholeFile(const std::string& path, std::size_t maxBytes);

/// Writes through a temporary file in the same folder and renames it over `path`, so a crash
/// never leaves half a file. An existing file keeps its permissions (and its owner, when we
/// may); a symbolic link is followed, not replaced. FileError naming the file on failure.
void writeFileAtomically(const std::string& path, const std::string& bytes);

} // namespace varnok::cds
