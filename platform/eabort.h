#pragma once

#include <exception>

namespace varnok::platform {

/// The silent abort: ends a command without any further message. A handler that has already
/// told the user why it refuses raises it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace varnok::platform
