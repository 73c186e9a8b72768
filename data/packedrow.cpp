#include "data/packedrow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace varnok::data {
namespace {

constexpr unsigned char kInteger = PackedRow::Builder::kInteger;
constexpr unsigned char kFloat = PackedRow::Builder::kFloat;
constexpr unsigned char kShortText = PackedRow::Builder::kShortText;
constexpr unsigned char kLongText = PackedRow::Builder::kLongText;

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
    case kInteger:
    case kFloat: return p + 1 + 8;
    case kShortText: return p + 2 + p[1];
    case kLongText: return p + 5 + load<std::uint32_t>(p + 1);
    default: return p + 1;
    }
}

Value read(const unsigned char* p)
{
    switch (*p) {
    case kInteger: return Value::fromInt(load<std::int64_t>(p + 1));
    case kFloat: return Value::fromDouble(load<double>(p + 1));
    case kShortText: return Value::fromBytes({reinterpret_cast<const char*>(p + 2), p[1]});
    case kLongText: return Value::fromBytes({reinterpret_cast<const char*>(p + 5), load<std::uint32_t>(p + 1)});
    default: return {};
    }
}

} // namespace

PackedRow::PackedRow(std::span<const Value> values)
{
    Builder b;
    for (const Value& v : values)
        b.value(v);
    *this = b.finish();
}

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

void PackedRow::Builder::grow(std::size_t needed)
{
    std::size_t capacity = std::max<std::size_t>(256, capacity_ * 2);
    while (capacity < needed)
        capacity *= 2;
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (size_)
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

PackedRow PackedRow::Builder::finish() const
{
    if (count_ > std::numeric_limits<std::uint16_t>::max())
        throw std::length_error("too many cells in a row");
    PackedRow row;
    row.data_ = std::make_unique_for_overwrite<unsigned char[]>(2 + size_);
    const auto count = static_cast<std::uint16_t>(count_);
    std::memcpy(row.data_.get(), &count, 2);
    if (size_)
        std::memcpy(row.data_.get() + 2, bytes_.get(), size_);
    return row;
}

std::size_t PackedRow::size() const noexcept
{
    return data_ ? load<std::uint16_t>(data_.get()) : 0;
}

Value PackedRow::at(std::size_t i) const
{
    if (i >= size())
        return {};
    const unsigned char* p = data_.get() + 2;
    for (; i > 0; --i)
        p = skip(p);
    return read(p);
}

std::vector<Value> PackedRow::unpack() const
{
    std::vector<Value> out;
    const std::size_t n = size();
    out.reserve(n);
    const unsigned char* p = data_ ? data_.get() + 2 : nullptr;
    for (std::size_t i = 0; i < n; ++i, p = skip(p))
        out.push_back(read(p));
    return out;
}

} // namespace varnok::data
