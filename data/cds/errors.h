#pragma once

#include <stdexcept>

namespace varnok::cds {

/// Base of everything this library throws about a packet or its file.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The bytes are not a packet we can read, or a packet cannot be written as it stands.
/// The message names the file (or says "packet" for bytes in memory) and what is wrong.
class FormatError : public Error {
public:
    using Error::Error;
};

/// The file could not be opened, read or written; the message names it and gives the reason.
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace varnok::cds
