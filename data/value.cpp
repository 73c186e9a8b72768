/*
 * Builds text cells, copies and frees their heap blocks, and converts and compares cells by kind.
 * A heap block has one owner: copying a cell makes a new block, while moving hands over the
 * pointer and leaves the source null.
 */
#include "data/value.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace varnok::data {
namespace {

// Uses memcpy rather than a pointer cast, since reading the char array through another type's
// pointer would be undefined.
template <typename T>
T load(const char* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
void store(char* p, T v) noexcept
{
    std::memcpy(p, &v, sizeof(T));
}

} // namespace

Value Value::fromBytes(std::string_view bytes)
{
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text value too long");
    Value v;
    if (bytes.size() <= kInlineCapacity) {
        // An empty view may have a null data pointer, which memcpy must not get. The cell still
        // becomes text of length 0, not null.
        if (!bytes.empty())
            std::memcpy(v.store_, bytes.data(), bytes.size());
        v.store_[kInlineCapacity] = static_cast<char>(bytes.size());
        v.tag_ = static_cast<std::uint8_t>(Kind::Text);
    } else {
        char* p = static_cast<char*>(std::malloc(bytes.size()));
        if (!p)
            throw std::bad_alloc();
        std::memcpy(p, bytes.data(), bytes.size());
        store(v.store_, p);
        store(v.store_ + 8, static_cast<std::uint32_t>(bytes.size()));
        v.tag_ = static_cast<std::uint8_t>(Kind::Text) | kHeapFlag;
    }
    return v;
}

void Value::freeHeap() noexcept
{
    std::free(load<char*>(store_));
}

// Runs from the copy constructor, where store_ is not yet set. The tag must be 0 before the
// assignment, whose release() would otherwise free a pointer this cell never owned.
void Value::copyFromHeap(const Value& other)
{
    clearInline();
    tag_ = 0;
    *this = fromBytes(other.bytes());
}

std::int64_t Value::toInt() const noexcept
{
    switch (kind()) {
    case Kind::Integer:
        return load<std::int64_t>(store_);
    case Kind::Float: {
        double d = load<double>(store_);
        // NaN fails d == d. The bounds lie just inside the 64-bit range (about 9.223e18), beyond
        // which the cast would be undefined.
        if (!(d == d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return static_cast<std::int64_t>(d);
    }
    case Kind::Text: {
        std::string_view s = bytes();
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        // from_chars accepts a minus but no plus. " +12 " gives 12; "12.5" stops at the point and
        // gives 0, as does a number too large for 64 bits.
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        std::int64_t out = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        if (ec != std::errc() || ptr != s.data() + s.size())
            return 0;
        return out;
    }
    case Kind::Null:
        break;
    }
    return 0;
}

double Value::toDouble() const noexcept
{
    switch (kind()) {
    case Kind::Integer:
        return static_cast<double>(load<std::int64_t>(store_));
    case Kind::Float:
        return load<double>(store_);
    case Kind::Text: {
        // strtod needs a closing zero byte, which the stored text lacks, hence the copy.
        std::string s(bytes());
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (end == s.c_str())
            return 0;
        return d;
    }
    case Kind::Null:
        break;
    }
    return 0;
}

// Kinds are not converted to each other: integer 1 differs from double 1.0 and from the text "1",
// and null differs from empty text.
bool operator==(const Value& a, const Value& b) noexcept
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::Null:
        return true;
    case Value::Kind::Text:
        return a.bytes() == b.bytes();
    case Value::Kind::Integer:
        return load<std::int64_t>(a.store_) == load<std::int64_t>(b.store_);
    case Value::Kind::Float:
        return load<double>(a.store_) == load<double>(b.store_);
    }
    return false;
}

} // namespace varnok::data
