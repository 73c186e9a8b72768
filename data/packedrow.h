#pragma once

#include "data/value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnok::data {

/// The cells of a fetched row laid out in one piece of memory it does not own: a count, then
/// each cell a tag byte and its bytes or number, no gaps. A dataset of a whole product master
/// holds its rows this way until one is changed, which costs a third of the memory the cells
/// would otherwise take and no allocation of its own.
class PackedRow {
public:
    class Builder;

    PackedRow() = default;
    /// The row laid out at `data` by a Builder.
    explicit PackedRow(const unsigned char* data) noexcept : data_(data) {}

    bool empty() const noexcept { return !data_; }
    std::size_t size() const noexcept;
    /// Cell `i`, made anew (texts are copied out as the bytes they were read as).
    Value at(std::size_t i) const;
    std::vector<Value> unpack() const;
    /// The bytes of text cell `i`, where the row keeps them; empty for another kind of cell.
    std::string_view text(std::size_t i) const noexcept;
    /// Number cell `i` as a double, a text cell parsed as Value::toNumber does; none for null.
    std::optional<double> number(std::size_t i) const;

private:
    const unsigned char* data_ = nullptr;
};

/// Lays one row out cell by cell, straight from what was read, and keeps its room for the next.
class PackedRow::Builder {
public:
    class Cursor;

    void clear() noexcept
    {
        size_ = kCount;
        count_ = 0;
    }
    void null() { *room(1) = kNull; }
    void integer(std::int64_t v) { number(kInteger, &v); }
    void real(double v) { number(kFloat, &v); }
    void text(std::string_view bytes)
    {
        if (bytes.size() > kLongestShort)
            return longText(bytes);
        unsigned char* p = room(1 + bytes.size());
        p[0] = static_cast<unsigned char>(kShortText + bytes.size());
        if (!bytes.empty())
            std::memcpy(p + 1, bytes.data(), bytes.size());
    }
    void value(const Value& v);
    /// The row of `values` alone, finished.
    void pack(std::span<const Value> values);

    /// Starts the row anew for cells written through a cursor, which must fit in `bound` bytes:
    /// no cell then checks its room.
    Cursor start(std::size_t bound);
    /// Takes the cells written through `c` since start().
    void take(const Cursor& c) noexcept;

    /// Ends the row of the cells given since clear(): it is bytes() long, laid out at row().
    void finish();
    /// Ends the finished row at its first `n` cells: what follows them is dropped.
    void keepFirst(std::size_t n) noexcept;
    std::size_t bytes() const noexcept { return size_; }
    PackedRow row() const noexcept { return PackedRow(bytes_.get()); }
    /// The finished row copied to `dest`, which has room for bytes().
    PackedRow copyTo(unsigned char* dest) const noexcept
    {
        std::memcpy(dest, bytes_.get(), size_);
        return PackedRow(dest);
    }

    /// The most bytes a cell of a text of `n` bytes takes.
    static constexpr std::size_t cellBound(std::size_t n) noexcept { return n <= kLongestShort ? 1 + n : 5 + n; }
    /// A number's cell.
    static constexpr std::size_t kNumberCell = 9;
    /// The count of cells that leads every row.
    static constexpr std::size_t kCount = 2;

    // Cell tags. A text of up to kLongestShort bytes is one byte, kShortText plus its length,
    // then its bytes; a longer one is kLongText, its length in four bytes, then its bytes.
    enum : unsigned char { kNull, kInteger, kFloat, kLongText, kShortText };
    static constexpr std::size_t kLongestShort = 255 - kShortText;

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
        unsigned char* p = room(kNumberCell);
        p[0] = tag;
        std::memcpy(p + 1, v, 8);
    }
    void longText(std::string_view bytes);
    void grow(std::size_t needed);

    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = kCount;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};

/// Writes the cells of one row with no check of its room: Builder::start() reserved the room
/// the row can take. Texts are copied in pieces of kPiece bytes, so each source given to
/// paddedText() must have kPiece - 1 bytes readable after its end (a message buffer with
/// that slack).
class PackedRow::Builder::Cursor {
public:
    static constexpr std::size_t kPiece = 16;

    Cursor() noexcept = default;
    void null() noexcept
    {
        *at_++ = kNull;
        ++count_;
    }
    void integer(std::int64_t v) noexcept { number(kInteger, &v); }
    void real(double v) noexcept { number(kFloat, &v); }
    void text(std::string_view bytes) noexcept
    {
        if (bytes.size() > kLongestShort)
            return longText(bytes.data(), bytes.size());
        *at_ = static_cast<unsigned char>(kShortText + bytes.size());
        if (!bytes.empty())
            std::memcpy(at_ + 1, bytes.data(), bytes.size());
        at_ += 1 + bytes.size();
        ++count_;
    }
    void paddedText(const char* bytes, std::size_t n) noexcept
    {
        if (n > kLongestShort)
            return longText(bytes, n);
        *at_ = static_cast<unsigned char>(kShortText + n);
        // Whole pieces: a copy of a fixed size is a register move, not a call.
        for (std::size_t i = 0; i < n; i += kPiece)
            std::memcpy(at_ + 1 + i, bytes + i, kPiece);
        at_ += 1 + n;
        ++count_;
    }

private:
    friend class Builder;
    explicit Cursor(unsigned char* at) noexcept : at_(at) {}
    void number(unsigned char tag, const void* v) noexcept
    {
        at_[0] = tag;
        std::memcpy(at_ + 1, v, 8);
        at_ += kNumberCell;
        ++count_;
    }
    void longText(const char* bytes, std::size_t n) noexcept
    {
        *at_ = kLongText;
        const auto n32 = static_cast<std::uint32_t>(n);
        std::memcpy(at_ + 1, &n32, 4);
        std::memcpy(at_ + 5, bytes, n);
        at_ += 5 + n;
        ++count_;
    }

    unsigned char* at_ = nullptr;
    std::size_t count_ = 0;
};

inline PackedRow::Builder::Cursor PackedRow::Builder::start(std::size_t bound)
{
    // Room for the last piece copied whole past the row's end.
    const std::size_t needed = kCount + bound + Cursor::kPiece;
    if (needed > capacity_)
        grow(needed);
    size_ = kCount;
    count_ = 0;
    return Cursor(bytes_.get() + kCount);
}

inline void PackedRow::Builder::take(const Cursor& c) noexcept
{
    size_ = static_cast<std::size_t>(c.at_ - bytes_.get());
    count_ = c.count_;
}

} // namespace varnok::data
