#pragma once

// Private to varnok_fb: owners of the API's interface pointers. Every interface the layer gets
// is held by one of these from the call that returned it, so no path, thrown or not, releases
// or disposes anything by hand.

#include "data/firebird/client_p.h"

#include <utility>

namespace varnok::fb::detail {

/// How an object whose server side must be ended is ended quietly when its owner lets it go.
/// Each call releases the interface when it succeeds; when it fails the owner releases it.
struct NoEnd {
    static constexpr bool ends = false;
};
struct Rollback {
    static constexpr bool ends = true;
    static void end(Firebird::ITransaction* t, QuietStatus* st) { t->rollback(st); }
};
struct Free {
    static constexpr bool ends = true;
    static void end(Firebird::IStatement* s, QuietStatus* st) { s->free(st); }
};
struct Close {
    static constexpr bool ends = true;
    template <typename I>
    static void end(I* i, QuietStatus* st) { i->close(st); }
};
/// A blob being written goes unwritten.
struct Cancel {
    static constexpr bool ends = true;
    static void end(Firebird::IBlob* b, QuietStatus* st) { b->cancel(st); }
};
struct Detach {
    static constexpr bool ends = true;
    static void end(Firebird::IAttachment* a, QuietStatus* st) { a->detach(st); }
};

/// Owns one reference to a reference-counted interface. When it goes (or is reset, or is
/// assigned another), an object of `End` is first ended on the server (rolled back, freed,
/// closed...), quietly; the reference is released in any case.
template <typename I, typename End = NoEnd>
class Ref {
public:
    Ref() noexcept = default;
    /// Takes over a reference the caller holds (what the API's calls return).
    explicit Ref(I* adopted) noexcept
        : p_(adopted)
    {
    }
    Ref(Ref&& other) noexcept
        : p_(std::exchange(other.p_, nullptr))
    {
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    /// A second reference to an interface someone else owns.
    static Ref share(I* shared) noexcept
    {
        if (shared)
            shared->addRef();
        return Ref(shared);
    }

    I* get() const noexcept { return p_; }
    I* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    /// Ends the object quietly (see the class) and lets it go.
    void reset() noexcept
    {
        if (!p_)
            return;
        if constexpr (End::ends) {
            try {
                QuietStatus st;
                end(st);
                return;
            } catch (...) {
                // No status could be had: only our side can be freed.
            }
        }
        drop();
    }

    /// Ends the object with `st` and lets it go, released in any case; `st` says whether the
    /// server agreed.
    void end(QuietStatus& st) noexcept
        requires(End::ends)
    {
        I* p = std::exchange(p_, nullptr);
        if (!p)
            return;
        End::end(p, &st);
        if (st.failed())
            p->release();
    }

    /// Lets the object go without ending it: its server side is gone already (the connection
    /// was detached), so only our side is freed.
    void drop() noexcept
    {
        if (I* p = std::exchange(p_, nullptr))
            p->release();
    }

    /// Runs `call`, which ends the object and releases it when it succeeds (commit, close,
    /// free, drop). When `call` throws, the owner still holds the object.
    template <typename Call>
    void finish(Call&& call)
    {
        std::forward<Call>(call)(p_);
        p_ = nullptr;
    }

private:
    I* p_ = nullptr;
};

/// Owns a disposable interface (an XPB builder, a status) and disposes it when it goes.
template <typename I>
class Disposable {
public:
    explicit Disposable(I* adopted) noexcept
        : p_(adopted)
    {
    }
    ~Disposable()
    {
        if (p_)
            p_->dispose();
    }
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;

    I* get() const noexcept { return p_; }
    I* operator->() const noexcept { return p_; }

private:
    I* p_;
};

using AttachmentRef = Ref<Firebird::IAttachment, Detach>;
using TransactionRef = Ref<Firebird::ITransaction, Rollback>;
using StatementRef = Ref<Firebird::IStatement, Free>;
using CursorRef = Ref<Firebird::IResultSet, Close>;
using MetadataRef = Ref<Firebird::IMessageMetadata>;

} // namespace varnok::fb::detail
