/*
 * Keeps a sequence in one vector with an unused stretch in it, from gapBegin_ up to but not
 * including gapEnd_. insert() and take() first move that gap to the place of the change; then
 * insert() fills its first slot, and take() widens it by the slot behind it. Indexes given by
 * callers skip the gap. Its slots hold real objects, so T must be default-constructible as well as
 * movable.
 */
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace varnok::data {

/// A sequence with a gap at the last place it was changed: inserting or removing there costs
/// nothing, and moving the gap costs only the distance moved. Line generation inserts every
/// line at the same place, so it stays linear however many lines the document has.
template <typename T>
class GapList {
public:
    std::size_t size() const noexcept { return buf_.size() - gapSize(); }
    bool empty() const noexcept { return size() == 0; }

    T& operator[](std::size_t i) noexcept { return buf_[physical(i)]; }
    const T& operator[](std::size_t i) const noexcept { return buf_[physical(i)]; }

    void insert(std::size_t i, T value)
    {
        // The range is checked by assert only, so with NDEBUG it is up to the caller.
        assert(i <= size());
        // Without a free slot, the write below would land on an element or past the buffer's end.
        if (gapSize() == 0)
            grow();
        moveGap(i);
        buf_[gapBegin_] = std::move(value);
        ++gapBegin_;
    }

    T take(std::size_t i)
    {
        assert(i < size());
        moveGap(i);
        T value = std::move(buf_[gapEnd_]);
        // The slot stays alive inside the gap, so a blank value replaces whatever the moved-from
        // one still holds.
        buf_[gapEnd_] = T();
        ++gapEnd_;
        return value;
    }

    void push_back(T value) { insert(size(), std::move(value)); }

    void clear() noexcept
    {
        buf_.clear();
        gapBegin_ = gapEnd_ = 0;
    }

    void reserve(std::size_t n)
    {
        // reallocate() needs a slot for each element, so an `n` up to size() is ignored.
        if (n > size())
            reallocate(n);
    }

    /// All elements in order, leaving the list empty.
    std::vector<T> release()
    {
        std::vector<T> out;
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            out.push_back(std::move((*this)[i]));
        clear();
        return out;
    }

    void assign(std::vector<T> items)
    {
        buf_ = std::move(items);
        // The items become the buffer as they are, with an empty gap at the end; the next insert
        // therefore grows first.
        gapBegin_ = gapEnd_ = buf_.size();
    }

private:
    std::size_t gapSize() const noexcept { return gapEnd_ - gapBegin_; }
    // With the gap at 3 to 5, index 2 is slot 2 and index 3 is slot 5.
    std::size_t physical(std::size_t i) const noexcept { return i < gapBegin_ ? i : i + gapSize(); }

    void moveGap(std::size_t i)
    {
        if (i < gapBegin_) {
            std::size_t n = gapBegin_ - i;
            std::move_backward(buf_.begin() + static_cast<std::ptrdiff_t>(i),
                               buf_.begin() + static_cast<std::ptrdiff_t>(gapBegin_),
                               buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
            gapBegin_ -= n;
            gapEnd_ -= n;
        } else if (i > gapBegin_) {
            std::size_t n = i - gapBegin_;
            std::move(buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                      buf_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + n),
                      buf_.begin() + static_cast<std::ptrdiff_t>(gapBegin_));
            gapBegin_ += n;
            gapEnd_ += n;
        }
    }

    // The minimum of 16 gets an empty buffer going, as doubling 0 would give no room.
    void grow() { reallocate(std::max<std::size_t>(16, buf_.size() * 2)); }

    void reallocate(std::size_t capacity)
    {
        std::vector<T> next(capacity);
        std::size_t n = size();
        std::size_t j = 0;
        // Reads through the old gap bounds, so these may change only after all elements are moved.
        // They end up packed at the front, with the whole gap behind them.
        for (std::size_t i = 0; i < n; ++i)
            next[j++] = std::move((*this)[i]);
        buf_ = std::move(next);
        gapBegin_ = n;
        gapEnd_ = capacity;
    }

    std::vector<T> buf_;
    std::size_t gapBegin_ = 0;
    std::size_t gapEnd_ = 0;
};

} // namespace varnok::data
