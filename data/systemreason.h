#pragma once

#include <QString>

#include <string>

namespace varnok::data {

/// Why a file could not be used, as the system or our file reader gave it (strerror's words,
/// "it is not a regular file"...), in the language of the installed catalogue: a clerk reads
/// "Permission denied" in his own words. A text the catalogue does not know stays as it is.
QString systemReason(const std::string& why);

/// The reason for the error number `error` (errno), as systemReason.
QString systemReason(int error);

} // namespace varnok::data
