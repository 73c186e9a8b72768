#pragma once

#include "data/value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>
#include <span>
#include <vector>

namespace varnok::data {

/// A fetched row in one allocation: each cell a tag byte and its bytes or number, no gaps.
/// A dataset of a whole product master holds its rows this way until one is changed, which
/// costs a third of the cells it would otherwise take and one allocation instead of several.
class PackedRow {
public:
    class Builder;

    PackedRow() = default;
    explicit PackedRow(std::span<const Value> values);

    bool empty() const noexcept { return !data_; }
    std::size_t size() const noexcept;
    /// Cell `i`, made anew (texts are copied out as the bytes they were read as).
    Value at(std::size_t i) const;
    std::vector<Value> unpack() const;

private:
    std::unique_ptr<unsigned char[]> data_;
};

/// Lays one row out cell by cell, straight from what was read, and keeps its room for the next.
class PackedRow::Builder {
public:
    void clear() noexcept
    {
        size_ = 0;
        count_ = 0;
    }
    void null() { *room(1) = kNull; }
    void integer(std::int64_t v) { number(kInteger, &v); }
    void real(double v) { number(kFloat, &v); }
    void text(std::string_view bytes)
    {
        if (bytes.size() > 255)
            return longText(bytes);
        unsigned char* p = room(2 + bytes.size());
        p[0] = kShortText;
        p[1] = static_cast<unsigned char>(bytes.size());
        if (!bytes.empty())
            std::memcpy(p + 2, bytes.data(), bytes.size());
    }
    void value(const Value& v);
    /// The row of the cells given since clear().
    PackedRow finish() const;

    // Cell tags; a short text keeps its length in one byte after the tag, a long one in four.
    enum : unsigned char { kNull, kInteger, kFloat, kShortText, kLongText };

private:
    // Room for one more cell of n bytes.
    unsigned char* room(std::size_t n)
    {
        if (size_ + n > capacity_)
            grow(size_ + n);
        unsigned char* p = bytes_.get() + size_;
        size_ += n;
        ++count_;
        return p;
    }
    void number(unsigned char tag, const void* v)
    {
        unsigned char* p = room(9);
        p[0] = tag;
        std::memcpy(p + 1, v, 8);
    }
    void longText(std::string_view bytes);
    void grow(std::size_t needed);

    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};

} // namespace varnok::data
