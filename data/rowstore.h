#pragma once

#include <cstddef>
#include <vector>

namespace varnok::data {

/// Memory for the rows of one dataset, handed out piece by piece from large blocks and given
/// back only all at once: a fetch of a hundred thousand lines takes a dozen allocations instead
/// of a hundred thousand, and its rows lie side by side.
class RowStore {
public:
    RowStore() = default;
    ~RowStore() { release(); }
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    /// `bytes` of room aligned to 8 bytes, valid until release(); a piece of its own also
    /// for none. Throws std::bad_alloc.
    void* allocate(std::size_t bytes)
    {
        bytes = ((bytes ? bytes : 1) + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<std::size_t>(end_ - next_) < bytes)
            return fromNewBlock(bytes);
        void* p = next_;
        next_ += bytes;
        return p;
    }

    /// Gives back every block; what was handed out is gone.
    void release() noexcept;

    /// Bytes of the blocks taken (for tests).
    std::size_t reserved() const noexcept;

    static constexpr std::size_t kAlign = 8;
    /// The largest block but for a row larger than it.
    static constexpr std::size_t kLargestBlock = std::size_t(2) << 20;

private:
    static constexpr std::size_t kFirstBlock = std::size_t(8) << 10;

    struct Block {
        unsigned char* base;
        std::size_t size;
    };
    void* fromNewBlock(std::size_t bytes);

    std::vector<Block> blocks_;
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
};

} // namespace varnok::data
