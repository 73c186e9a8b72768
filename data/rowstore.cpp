#include "data/rowstore.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace varnok::data {

void* RowStore::fromNewBlock(std::size_t bytes)
{
    // Blocks double up to the largest, so a dataset of a few rows takes a few KiB and one of a
    // hundred thousand a dozen blocks; a row larger than a block takes one of its own.
    const std::size_t size =
        std::max(bytes, blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock));
    if (blocks_.size() == blocks_.capacity())
        blocks_.reserve(blocks_.size() * 2 + 8); // before the block is taken: nothing leaks if this throws
    auto* base = static_cast<unsigned char*>(std::malloc(size));
    if (!base)
        throw std::bad_alloc();
    blocks_.push_back({base, size});
    next_ = base + bytes;
    end_ = base + size;
    return base;
}

void RowStore::release() noexcept
{
    for (const Block& b : blocks_)
        std::free(b.base);
    blocks_.clear();
    next_ = end_ = nullptr;
}

std::size_t RowStore::reserved() const noexcept
{
    std::size_t n = 0;
    for (const Block& b : blocks_)
        n += b.size;
    return n;
}

} // namespace varnok::data
