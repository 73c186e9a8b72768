#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace varnok::documents::results {

/// Rows found by a code (a product id, a bar code): one slot per code in an open-addressing
/// table, the rows of one code chained in row order through an array. A million lines take two
/// allocations, not a node and a copy of the code each, and the codes stay where the rows
/// keep them: `codeOf(row)` reads one.
class RowsByCode {
public:
    void clear()
    {
        slots_.clear();
        next_.clear();
        used_ = 0;
    }
    /// Room for codes of `rows` rows with no rehash.
    void reserve(std::size_t rows)
    {
        std::size_t n = 16;
        while (n * kLoadNum < rows * kLoadDen)
            n *= 2;
        if (n > slots_.size())
            rehash(n);
        next_.reserve(rows);
    }

    /// Adds `row`, the next row (rows come in increasing order), under `code`.
    template <typename CodeOf>
    void add(std::string_view code, int row, const CodeOf& codeOf)
    {
        if (next_.size() <= static_cast<std::size_t>(row))
            next_.resize(static_cast<std::size_t>(row) + 1, kNone);
        if ((used_ + 1) * kLoadDen > slots_.size() * kLoadNum)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const std::uint32_t h = hashOf(code);
        Slot& s = slots_[find(code, h, codeOf)];
        if (s.first == kNone) {
            s = {h, row, row};
            ++used_;
        } else {
            next_[static_cast<std::size_t>(s.last)] = row;
            s.last = row;
        }
    }

    /// Calls `fn(row)` for each row of `code`, in row order.
    template <typename CodeOf, typename Fn>
    void forEach(std::string_view code, const CodeOf& codeOf, const Fn& fn) const
    {
        if (slots_.empty())
            return;
        for (int r = slots_[find(code, hashOf(code), codeOf)].first; r != kNone; r = next_[static_cast<std::size_t>(r)])
            fn(r);
    }

private:
    static constexpr int kNone = -1;
    // At most seven slots in ten used.
    static constexpr std::size_t kLoadNum = 7, kLoadDen = 10;
    struct Slot {
        std::uint32_t hash = 0;
        int first = kNone;
        int last = kNone;
    };

    static std::uint32_t hashOf(std::string_view code)
    {
        const std::uint64_t h = std::hash<std::string_view>{}(code);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    // The slot of `code`, else the empty one where it would go.
    template <typename CodeOf>
    std::size_t find(std::string_view code, std::uint32_t h, const CodeOf& codeOf) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.first == kNone || (s.hash == h && codeOf(s.first) == code))
                return i;
        }
    }
    void rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(slots_);
        const std::size_t mask = size - 1;
        for (const Slot& s : old) {
            if (s.first == kNone)
                continue;
            std::size_t i = s.hash & mask;
            while (slots_[i].first != kNone)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::vector<int> next_;
    std::size_t used_ = 0;
};

} // namespace varnok::documents::results
