/*
 * Writes and reads rows packed into one run of bytes: a two-byte cell count, then tagged cells
 * back to back. A Builder appends cells after the space kept for the count, and finish() fills
 * that in, so a row can be read only once finished. PackedRow merely points at such bytes and
 * finds a cell by stepping over those before it, so reaching a late cell costs more than an early
 * one. Numbers are stored in the machine's own byte order.
 */
#include "data/packedrow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace varnok::data {
namespace {

using Tag = PackedRow::Builder;

// Cells follow each other without padding, so a number may start at any address; copying it out
// avoids a misaligned read.
template <typename T>
T load(const unsigned char* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// The cell at p and where the next begins.
const unsigned char* skip(const unsigned char* p) noexcept
{
    switch (*p) {
    case Tag::kNull: return p + 1;
    case Tag::kInteger:
    case Tag::kFloat: return p + Tag::kNumberCell;
    case Tag::kLongText: return p + 5 + load<std::uint32_t>(p + 1);
    // The tag holds the length itself: with kShortText at 4, a text of 3 bytes has tag 7 and the
    // next cell starts 4 bytes on.
    default: return p + 1 + (*p - Tag::kShortText);
    }
}

Value read(const unsigned char* p)
{
    switch (*p) {
    case Tag::kNull: return {};
    case Tag::kInteger: return Value::fromInt(load<std::int64_t>(p + 1));
    case Tag::kFloat: return Value::fromDouble(load<double>(p + 1));
    case Tag::kLongText: return Value::fromBytes({reinterpret_cast<const char*>(p + 5), load<std::uint32_t>(p + 1)});
    default: return Value::fromBytes({reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(*p - Tag::kShortText)});
    }
}

} // namespace

void PackedRow::Builder::longText(std::string_view b)
{
    if (b.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text value too long");
    unsigned char* p = room(5 + b.size());
    p[0] = kLongText;
    const auto n = static_cast<std::uint32_t>(b.size());
    std::memcpy(p + 1, &n, 4);
    std::memcpy(p + 5, b.data(), b.size());
}

// Doubles from at least 256 until `needed` fits: from nothing, a need of 1000 gives 1024. Only the
// size_ bytes in use are copied, so room() must raise size_ after this call.
void PackedRow::Builder::grow(std::size_t needed)
{
    std::size_t capacity = std::max<std::size_t>(256, capacity_ * 2);
    while (capacity < needed)
        capacity *= 2;
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (bytes_)
        std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void PackedRow::Builder::value(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null: null(); break;
    case Value::Kind::Integer: integer(v.toInt()); break;
    case Value::Kind::Float: real(v.toDouble()); break;
    case Value::Kind::Text: text(v.bytes()); break;
    }
}

void PackedRow::Builder::pack(std::span<const Value> values)
{
    clear();
    for (const Value& v : values)
        value(v);
    finish();
}

void PackedRow::Builder::finish()
{
    if (count_ > std::numeric_limits<std::uint16_t>::max())
        throw std::length_error("too many cells in a row");
    // A row without cells may never have called room(), yet its count of 0 needs somewhere to go.
    if (!bytes_)
        grow(kCount);
    const auto count = static_cast<std::uint16_t>(count_);
    std::memcpy(bytes_.get(), &count, kCount);
}

void PackedRow::Builder::keepFirst(std::size_t n) noexcept
{
    if (!bytes_ || n >= count_)
        return;
    const unsigned char* p = bytes_.get() + kCount;
    for (std::size_t i = 0; i < n; ++i)
        p = skip(p);
    // The buffer keeps its capacity; only the end moves back, and the count in the bytes must
    // follow count_.
    size_ = static_cast<std::size_t>(p - bytes_.get());
    count_ = n;
    const auto count = static_cast<std::uint16_t>(n);
    std::memcpy(bytes_.get(), &count, kCount);
}

std::size_t PackedRow::size() const noexcept
{
    return data_ ? load<std::uint16_t>(data_) : 0;
}

Value PackedRow::at(std::size_t i) const
{
    if (i >= size())
        return {};
    const unsigned char* p = data_ + 2;
    for (; i > 0; --i)
        p = skip(p);
    return read(p);
}

namespace {

const unsigned char* cell(const unsigned char* data, std::size_t i) noexcept
{
    if (!data || i >= load<std::uint16_t>(data))
        return nullptr;
    const unsigned char* p = data + 2;
    for (; i > 0; --i)
        p = skip(p);
    return p;
}

} // namespace

std::string_view PackedRow::text(std::size_t i) const noexcept
{
    const unsigned char* p = cell(data_, i);
    // Relies on the order of the tags: null, integer and float all come before the two text tags.
    if (!p || *p < Tag::kLongText)
        return {};
    if (*p == Tag::kLongText)
        return {reinterpret_cast<const char*>(p + 5), load<std::uint32_t>(p + 1)};
    return {reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(*p - Tag::kShortText)};
}

std::optional<double> PackedRow::number(std::size_t i) const
{
    const unsigned char* p = cell(data_, i);
    if (!p || *p == Tag::kNull)
        return std::nullopt;
    if (*p == Tag::kFloat)
        return load<double>(p + 1);
    if (*p == Tag::kInteger)
        return static_cast<double>(load<std::int64_t>(p + 1));
    return read(p).toNumber();
}

std::vector<Value> PackedRow::unpack() const
{
    std::vector<Value> out;
    const std::size_t n = size();
    out.reserve(n);
    const unsigned char* p = data_ ? data_ + 2 : nullptr;
    // The last step lands just past the row, where nothing is read. Without data n is 0, so the
    // null pointer is never followed.
    for (std::size_t i = 0; i < n; ++i, p = skip(p))
        out.push_back(read(p));
    return out;
}

} // namespace varnok::data
