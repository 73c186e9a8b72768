#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace varnok::documents::results {

/// Rows found by a code (a product id, a bar code): one slot per code in an open-addressing
/// table, the rows of one code chained through an array, the last added first. A million lines
/// take two allocations, not a node and a copy of the code each, and the codes stay where the
/// rows keep them: `codeOf(row)` reads one.
class RowsByCode {
public:
    void clear()
    {
        slots_.clear();
        tags_.clear();
        next_.clear();
        used_ = 0;
    }
    /// Room for codes of `rows` rows with no rehash.
    template <typename CodeOf>
    void reserve(std::size_t rows, const CodeOf& codeOf)
    {
        std::size_t n = 16;
        while (n * kLoadNum < rows * kLoadDen)
            n *= 2;
        if (n > slots_.size())
            rehash(n, codeOf);
        next_.reserve(rows);
    }

    /// Adds `row`, a row not added before, under `code`.
    template <typename CodeOf>
    void add(std::string_view code, int row, const CodeOf& codeOf)
    {
        if (next_.size() <= static_cast<std::size_t>(row))
            next_.resize(static_cast<std::size_t>(row) + 1, kNone);
        if ((used_ + 1) * kLoadDen > slots_.size() * kLoadNum)
            rehash(slots_.empty() ? 16 : slots_.size() * 2, codeOf);
        const std::uint32_t h = hashOf(code);
        const std::size_t i = find(code, h, codeOf);
        if (slots_[i] == kNone) {
            tags_[i] = tagOf(h);
            ++used_;
        }
        next_[static_cast<std::size_t>(row)] = slots_[i];
        slots_[i] = row;
    }

    /// Calls `fn(row)` for each row of `code`, the last added first.
    template <typename CodeOf, typename Fn>
    void forEach(std::string_view code, const CodeOf& codeOf, const Fn& fn) const
    {
        if (slots_.empty())
            return;
        for (int r = slots_[find(code, hashOf(code), codeOf)]; r != kNone; r = next_[static_cast<std::size_t>(r)])
            fn(r);
    }

private:
    static constexpr int kNone = -1;
    // At most seven slots in ten used.
    static constexpr std::size_t kLoadNum = 7, kLoadDen = 10;
    static std::uint32_t hashOf(std::string_view code)
    {
        const std::uint64_t h = std::hash<std::string_view>{}(code);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    // A slot's byte of its code's hash, from bits the slot's place does not use: most slots of
    // other codes are passed by it without reading their code.
    static std::uint8_t tagOf(std::uint32_t h) { return static_cast<std::uint8_t>(h >> 24); }
    // The slot of `code`, else the empty one where it would go.
    template <typename CodeOf>
    std::size_t find(std::string_view code, std::uint32_t h, const CodeOf& codeOf) const
    {
        const std::size_t mask = slots_.size() - 1;
        const std::uint8_t tag = tagOf(h);
        for (std::size_t i = h & mask;; i = (i + 1) & mask)
            if (slots_[i] == kNone || (tags_[i] == tag && codeOf(slots_[i]) == code))
                return i;
    }
    template <typename CodeOf>
    void rehash(std::size_t size, const CodeOf& codeOf)
    {
        // A slot's place comes from its code's hash, which the table does not keep: the codes
        // are read again.
        std::vector<int> old(size, kNone);
        old.swap(slots_);
        tags_.assign(size, 0);
        const std::size_t mask = size - 1;
        for (int first : old) {
            if (first == kNone)
                continue;
            const std::uint32_t h = hashOf(codeOf(first));
            std::size_t i = h & mask;
            while (slots_[i] != kNone)
                i = (i + 1) & mask;
            slots_[i] = first;
            tags_[i] = tagOf(h);
        }
    }

    std::vector<int> slots_; ///< the last row added of each code
    std::vector<std::uint8_t> tags_;
    std::vector<int> next_;
    std::size_t used_ = 0;
};

} // namespace varnok::documents::results
