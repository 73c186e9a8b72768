/*
 * Takes memory from a row store in many sizes and checks that the pieces are aligned, do not
 * overlap and are covered by the reserved total. The helper fills each piece as it is taken and
 * reads them back only after the last one, so a later piece that runs into an earlier one is
 * caught. Releasing the store must bring the total to zero and leave it ready for new pieces.
 */
#include "data/rowstore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace varnok::data;

namespace {

struct Piece {
    unsigned char* at;
    std::size_t size;
};

// Pieces of the given sizes, each filled with its own byte, every one checked after all were taken.
void takeAndCheck(RowStore& store, const std::vector<std::size_t>& sizes)
{
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto* p = static_cast<unsigned char*>(store.allocate(sizes[i]));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % RowStore::kAlign, 0u) << "piece " << i;
        // The fill runs from 0 to 250 and then starts again, so it fits a byte and neighbours
        // differ: piece 250 gets 250, piece 251 gets 0.
        std::memset(p, static_cast<int>(i % 251), sizes[i]);
        pieces.push_back({p, sizes[i]});
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t b = 0; b < pieces[i].size; ++b)
            ASSERT_EQ(pieces[i].at[b], i % 251) << "piece " << i << " was overwritten at byte " << b;
}

TEST(RowStore, PiecesAreAlignedAndApartAcrossBlocksOfEverySize)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
    };
    const std::vector<Case> cases = {
        {"rows of a fetch, past the largest block", std::vector<std::size_t>(60000, 229)},
        {"sizes that are no multiple of the alignment", {1, 3, 7, 9, 15, 17, 31, 33}},
        {"a row larger than any block among small ones",
         {100, RowStore::kLargestBlock + 5, 100, 3 * RowStore::kLargestBlock, 100}},
        {"nothing at all", {0, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore store;
        takeAndCheck(store, c.sizes);
        std::size_t asked = 0;
        for (std::size_t s : c.sizes)
            asked += s;
        EXPECT_GE(store.reserved(), asked);
    }
}

TEST(RowStore, ASmallDatasetTakesLittleAndAReleaseGivesEverythingBack)
{
    RowStore store;
    store.allocate(100);
    EXPECT_LE(store.reserved(), std::size_t(16) << 10) << "a few rows take a few KiB";
    // The bound below counts each 229-byte piece as 232, the next multiple of 8.
    for (int i = 0; i < 100000; ++i)
        store.allocate(229);
    // Blocks double up to the largest: what is reserved stays within one block of what was asked.
    EXPECT_LE(store.reserved(), 100000u * 232u + 2 * RowStore::kLargestBlock);
    store.release();
    EXPECT_EQ(store.reserved(), 0u);
    takeAndCheck(store, std::vector<std::size_t>(1000, 64)); // usable again after a release
}

} // namespace
