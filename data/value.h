#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::data {

/// One cell: null, text, whole number or double.
///
/// Text is held as the bytes it was read as (code page 950 for everything that comes from the
/// database or our side files), so a row is found again on the server by exactly those bytes,
/// invalid ones included. Decoding to a QString is the codec's job (textcodec.h).
///
/// Sixteen bytes: short texts (up to 14 bytes) live inline, longer ones on the heap. A count
/// document may hold a whole product master as lines, so cell size matters.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Text, Integer, Float };

    Value() noexcept { clearInline(); }
    static Value fromBytes(std::string_view bytes);
    static Value fromInt(std::int64_t v) noexcept { return number(Kind::Integer, &v); }
    static Value fromDouble(double v) noexcept { return number(Kind::Float, &v); }
    /// A quantity that may be missing: null for none.
    static Value fromNumber(std::optional<double> v) noexcept { return v ? fromDouble(*v) : Value(); }

    Value(const Value& other)
    {
        if (other.onHeap()) {
            copyFromHeap(other);
        } else {
            std::memcpy(store_, other.store_, sizeof(store_));
            tag_ = other.tag_;
        }
    }
    Value(Value&& other) noexcept { steal(other); }
    Value& operator=(const Value& other)
    {
        if (this != &other) {
            Value copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~Value() { release(); }

    Kind kind() const noexcept { return static_cast<Kind>(tag_ & kKindMask); }
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isText() const noexcept { return kind() == Kind::Text; }
    bool isNumber() const noexcept { return kind() == Kind::Integer || kind() == Kind::Float; }

    /// The text bytes; empty for every other kind.
    std::string_view bytes() const noexcept
    {
        if (kind() != Kind::Text)
            return {};
        if (onHeap()) {
            const char* p;
            std::uint32_t n;
            std::memcpy(&p, store_, sizeof p);
            std::memcpy(&n, store_ + 8, sizeof n);
            return {p, n};
        }
        return {store_, static_cast<unsigned char>(store_[kInlineCapacity])};
    }
    /// Whole number: the integer itself, a double truncated toward zero, text parsed as a
    /// decimal integer (0 when it is not one), 0 for null.
    std::int64_t toInt() const noexcept;
    /// Double: numbers as they are, text parsed (0 when it is not a number), 0 for null.
    double toDouble() const noexcept;
    /// toDouble(), none for null.
    std::optional<double> toNumber() const noexcept
    {
        if (isNull())
            return std::nullopt;
        return toDouble();
    }

    /// Same kind and the same bytes or number. A double equals itself bit for bit semantics
    /// aside: 0.0 == -0.0 and NaN never equals.
    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    static constexpr std::uint8_t kKindMask = 0x0F;
    static constexpr std::uint8_t kHeapFlag = 0x80;
    static constexpr std::size_t kInlineCapacity = 14;

    bool onHeap() const noexcept { return (tag_ & kHeapFlag) != 0; }
    void clearInline() noexcept { std::memset(store_, 0, sizeof(store_)); }
    // Cells are copied and moved by the hundred thousand: only a text on the heap leaves the
    // header.
    void release() noexcept
    {
        if (onHeap())
            freeHeap();
        clearInline();
        tag_ = 0;
    }
    void freeHeap() noexcept;
    // Takes what `other` holds, heap text and all, and leaves it null.
    void steal(Value& other) noexcept
    {
        std::memcpy(store_, other.store_, sizeof(store_));
        tag_ = other.tag_;
        other.clearInline();
        other.tag_ = 0;
    }
    static Value number(Kind kind, const void* v) noexcept
    {
        Value n;
        std::memcpy(n.store_, v, 8);
        n.tag_ = static_cast<std::uint8_t>(kind);
        return n;
    }
    void copyFromHeap(const Value& other);

    // Inline text: bytes [0, 14) and its length in byte 14. Heap text: the pointer in [0, 8)
    // and the length in [8, 12). Numbers: [0, 8). Byte 15 is the tag.
    alignas(8) char store_[15];
    std::uint8_t tag_ = 0;
};

static_assert(sizeof(Value) == 16, "a cell must stay small");

} // namespace varnok::data
