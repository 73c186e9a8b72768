#pragma once

// Private to varnok_fb: how the messages of a statement are laid out.

#include "data/firebird/session_p.h"
#include "data/firebird/statement.h"
#include "data/packedrow.h"

#include <cstdint>
#include <span>
#include <vector>

namespace varnok::fb::detail {

/// The result columns of a statement and how to turn each into a Value. Shared by the statement
/// and its open result sets.
struct OutputLayout {
    enum class Conv : std::uint8_t {
        Text, Varying, Short, Long, Int64, Float, Double, Date, Time, Timestamp, Boolean, Blob, Null,
    };
    struct Field {
        Conv conv;
        unsigned offset;
        unsigned nullOffset;
        unsigned length;
        int scale;
        double divisor; ///< 10^-scale for scaled integers
    };

    std::vector<Column> columns;
    std::vector<Field> fields;
    unsigned messageLength = 0;
    /// The most bytes a packed row of these columns takes; 0 when a blob leaves it unbounded.
    std::size_t packedBound = 0;
    MetadataRef meta;

    explicit OutputLayout(MetadataRef metadata);
};

/// The input message of a statement, rebuilt only when the values of a run do not fit it.
class InputMessage {
public:
    explicit InputMessage(MetadataRef statementInput);

    unsigned count() const { return count_; }
    /// Lays `params` into the buffer. Long texts are written as blobs in `tra`.
    void bind(std::span<const data::Value> params, Firebird::IAttachment* att, Firebird::ITransaction* tra);
    Firebird::IMessageMetadata* metadata() const { return count_ ? meta_.get() : nullptr; }
    void* buffer() { return count_ ? static_cast<void*>(buffer_.data()) : nullptr; }

private:
    enum class Kind : std::uint8_t { Own, Varying, Int64, Double, Blob, Boolean };
    struct Slot {
        Kind kind = Kind::Own;
        unsigned ownType = 0; ///< the statement's own type for the parameter
        unsigned capacity = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    bool fits(std::span<const data::Value> params) const;
    void rebuild(std::span<const data::Value> params);

    MetadataRef statementInput_;
    MetadataRef meta_;
    unsigned count_ = 0;
    std::vector<Slot> slots_;
    std::vector<std::uint64_t> buffer_;
};

/// Text longer than this goes as a blob: the longest VARCHAR of charset NONE.
constexpr std::size_t kMaxVarchar = 32765;

/// The longest text of a timestamp as read: a date and a time of three numbers of up to ten
/// digits each with their two marks, and a space between.
constexpr std::size_t kLongestDateText = 2 * (3 * 10 + 2) + 1;

} // namespace varnok::fb::detail
