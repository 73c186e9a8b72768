#include "base/secret.h"

#include <cstring>

namespace varnok::base {

void wipe(void* data, std::size_t size) noexcept
{
    if (data && size)
        explicit_bzero(data, size);
}

void wipe(std::string& text) noexcept
{
    // Growing to the capacity never moves the buffer, and brings the bytes past the end, left
    // there by an earlier, longer content, within reach.
    text.resize(text.capacity());
    wipe(text.data(), text.size());
    text.clear();
}

} // namespace varnok::base
