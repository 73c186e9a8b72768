#pragma once

#include <string>

namespace varnok::base {

/// Overwrites every byte `text` holds, up to its capacity, in a way the compiler cannot leave
/// out, and empties it. For passwords and the texts that carried them, before they are freed.
void wipe(std::string& text) noexcept;

/// Wipes the bytes at `data` the same way.
void wipe(void* data, std::size_t size) noexcept;

/// Wipes a text when it goes out of scope, however the scope is left.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) noexcept
        : text_(text)
    {
    }
    ~WipeOnExit() { wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& text_;
};

} // namespace varnok::base
