/*
 * Talks to Firebird through its object-oriented interfaces and moves values in and out of raw
 * message buffers. client() loads the library once for the process; a Database holds one
 * attachment and the option bytes its transactions start from. A query or write starts a
 * transaction, prepares, lets Layout describe the messages, runs, frees and commits, so only the
 * attachment outlives it. Interface calls throw through Status, and guarded puts the server's text
 * into the exception before it reaches the caller.
 */
#include "bench/rawclient.h"

#include "bench/databases.h"

#include <firebird/Interface.h>

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace varnok::bench::raw {

using namespace Firebird;

namespace {

// Plain pointers for the life of the process: the library stays loaded, and nothing here releases
// them.
struct Client {
    IMaster* master = nullptr;
    IUtil* util = nullptr;
    IProvider* provider = nullptr;
};

const Client& client()
{
    // A static local loads the library at the first use, and threads arriving together wait for
    // that one load. If it throws, the next call tries again.
    static const Client c = [] {
        // The same library the rest of the process uses: one engine, one set of lock files.
        void* lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            throw std::runtime_error(std::string("libfbclient.so.2: ") + dlerror());
        auto get = reinterpret_cast<IMaster* (*)()>(dlsym(lib, "fb_get_master_interface"));
        if (!get)
            throw std::runtime_error("libfbclient.so.2 has no fb_get_master_interface");
        Client r;
        r.master = get();
        r.util = r.master->getUtilInterface();
        r.provider = r.master->getDispatcher();
        return r;
    }();
    return c;
}

// A status whose errors become std::runtime_error with the server's text.
class Status : public ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(client().master->getStatus()) {}
    // The wrapper only refers to the IStatus, so this class owns it and gives it back. Copying is
    // off because two owners would dispose of it twice.
    ~Status() { status->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

std::runtime_error describe(const FbException& e)
{
    char text[2048];
    client().util->formatStatus(text, sizeof text, e.getStatus());
    return std::runtime_error(text);
}

// Runs `work` and passes its result on, turning an FbException into a runtime_error so that
// callers need none of Firebird's types. Other exceptions, such as the logic_error for an
// unexpected type, go through unchanged.
template <typename Work>
auto guarded(Work&& work)
{
    try {
        return work();
    } catch (const FbException& e) {
        throw describe(e);
    }
}

// Where each parameter or column of a message lies.
struct Layout {
    // Offsets are bytes from the start of the message. The null flag is a two-byte field apart
    // from the value, at nullOffset.
    struct Slot {
        unsigned type, length, offset, nullOffset;
    };
    std::vector<Slot> slots;
    std::vector<std::uint64_t> buffer; // aligned for every type

    Layout(IMessageMetadata* meta)
    {
        Status st;
        const unsigned n = meta->getCount(&st);
        // The lowest bit of a type code only tells whether null is allowed. Clearing it lets the
        // switches below compare with the plain SQL_ constants.
        for (unsigned i = 0; i < n; ++i)
            slots.push_back({meta->getType(&st, i) & ~1u, meta->getLength(&st, i), meta->getOffset(&st, i),
                             meta->getNullOffset(&st, i)});
        // Whole eight-byte words, with one to spare at an exact multiple: 20 bytes take 3 words,
        // 24 take 4. An empty message still gets one word, so data() has something to point to.
        buffer.assign(meta->getMessageLength(&st) / 8 + 1, 0);
    }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(buffer.data()); }

    // Writes one value and its null flag into the message. The buffer serves line after line, so
    // the flag is written for real values too; otherwise the null of an earlier line would remain.
    // For a null the old data bytes stay, as the flag overrides them.
    void set(unsigned i, const data::Value& v)
    {
        const Slot& s = slots[i];
        unsigned char* p = data() + s.offset;
        const short null = v.isNull() ? -1 : 0;
        std::memcpy(data() + s.nullOffset, &null, sizeof null);
        if (v.isNull())
            return;
        switch (s.type) {
        case SQL_VARYING: {
            const std::string_view b = v.bytes();
            // VARYING is a two-byte length and then the bytes. Text longer than the parameter is
            // cut to its declared length, so 12 bytes for a slot of 10 go in as 10.
            const auto len = static_cast<std::uint16_t>(std::min<std::size_t>(b.size(), s.length));
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, b.data(), len);
            break;
        }
        case SQL_DOUBLE: {
            const double d = v.toDouble();
            std::memcpy(p, &d, sizeof d);
            break;
        }
        default:
            throw std::logic_error("unexpected parameter type " + std::to_string(s.type));
        }
    }
};

// The counterpart of set for a fetched row. It accepts more types, because a query may return
// fixed text and integers as well.
data::Value valueAt(Layout& l, unsigned i)
{
    const Layout::Slot& s = l.slots[i];
    const unsigned char* p = l.data() + s.offset;
    short null;
    std::memcpy(&null, l.data() + s.nullOffset, sizeof null);
    if (null)
        return {};
    switch (s.type) {
    case SQL_VARYING: {
        std::uint16_t len;
        std::memcpy(&len, p, 2);
        return data::Value::fromBytes({reinterpret_cast<const char*>(p) + 2, len});
    }
    // Fixed-length text carries no length of its own, so the value has the full declared width,
    // padding included.
    case SQL_TEXT: return data::Value::fromBytes({reinterpret_cast<const char*>(p), s.length});
    case SQL_DOUBLE: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return data::Value::fromDouble(d);
    }
    case SQL_INT64: {
        std::int64_t i;
        std::memcpy(&i, p, sizeof i);
        return data::Value::fromInt(i);
    }
    case SQL_LONG: {
        std::int32_t i;
        std::memcpy(&i, p, sizeof i);
        return data::Value::fromInt(i);
    }
    default: throw std::logic_error("unexpected column type " + std::to_string(s.type));
    }
}

} // namespace

struct Database::Impl {
    IAttachment* att = nullptr;
    // The transaction options, built once by the constructor and used by every start().
    std::vector<unsigned char> tpb;

    ITransaction* start(Status& st) { return att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()); }
};

Database::Database(const std::string& path)
    : d_(std::make_unique<Impl>())
{
    guarded([&] {
        Status st;
        const Client& c = client();
        IXpbBuilder* dpb = c.util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_lc_ctype, "NONE");
        // Limits the attachment to the embedded engine, so the path is opened within this process
        // and no remote provider is tried.
        dpb->insertString(&st, isc_dpb_config, "Providers = Engine12");
        d_->att = c.provider->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // The builder owns the bytes attachDatabase reads, so it can go only after the call.
        dpb->dispose();
        IXpbBuilder* tpb = c.util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        // With rec_version a read takes the last committed version of a row instead of stopping at
        // another transaction's pending change. With wait a conflicting write waits for the other
        // transaction to end.
        for (int tag : {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait})
            tpb->insertTag(&st, static_cast<unsigned char>(tag));
        const unsigned char* b = tpb->getBuffer(&st);
        d_->tpb.assign(b, b + tpb->getBufferLength(&st));
        tpb->dispose();
    });
}

Database::~Database()
{
    if (d_->att) {
        // This wrapper keeps an error instead of throwing it, so a failed detach can't send an
        // exception out of the destructor.
        CheckStatusWrapper st(client().master->getStatus());
        d_->att->detach(&st);
        st.dispose();
    }
}

std::uint64_t Database::fetchAll(const std::string& sql, const std::vector<std::string>& parameters)
{
    return guarded([&] {
        Status st;
        ITransaction* tra = d_->start(st);
        // The 3 is the SQL dialect, the same one the attachment was opened with.
        IStatement* stmt = d_->att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* inMeta = stmt->getInputMetadata(&st);
        IMessageMetadata* outMeta = stmt->getOutputMetadata(&st);
        Layout in(inMeta);
        for (unsigned i = 0; i < parameters.size(); ++i)
            in.set(i, data::Value::fromBytes(parameters[i]));
        // One buffer receives row after row and no column is decoded, so the cost of making Values
        // stays out of fetchAll.
        std::vector<std::uint64_t> row(outMeta->getMessageLength(&st) / 8 + 1);
        // A statement without parameters is given null for both the input description and the
        // input buffer.
        IResultSet* rs = stmt->openCursor(&st, tra, in.slots.empty() ? nullptr : inMeta,
                                          in.slots.empty() ? nullptr : in.data(), outMeta, 0);
        std::uint64_t n = 0;
        while (rs->fetchNext(&st, row.data()) == IStatus::RESULT_OK)
            ++n;
        // close, free and commit also release their interface when they succeed, so only the
        // metadata objects need a release of their own.
        rs->close(&st);
        inMeta->release();
        outMeta->release();
        stmt->free(&st);
        tra->commit(&st);
        return n;
    });
}

std::vector<std::vector<data::Value>> Database::rows(const std::string& sql, const std::vector<std::string>& parameters)
{
    return guarded([&] {
        Status st;
        ITransaction* tra = d_->start(st);
        IStatement* stmt = d_->att->prepare(&st, tra, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* inMeta = stmt->getInputMetadata(&st);
        IMessageMetadata* outMeta = stmt->getOutputMetadata(&st);
        // Unlike in fetchAll, the output gets a Layout too, because each row must be decoded
        // before the next fetch overwrites it.
        Layout in(inMeta), out(outMeta);
        for (unsigned i = 0; i < parameters.size(); ++i)
            in.set(i, data::Value::fromBytes(parameters[i]));
        IResultSet* rs = stmt->openCursor(&st, tra, inMeta, in.data(), outMeta, 0);
        std::vector<std::vector<data::Value>> result;
        while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) {
            std::vector<data::Value> r;
            for (unsigned i = 0; i < out.slots.size(); ++i)
                r.push_back(valueAt(out, i));
            result.push_back(std::move(r));
        }
        rs->close(&st);
        inMeta->release();
        outMeta->release();
        stmt->free(&st);
        tra->commit(&st);
        return result;
    });
}

std::uint64_t Database::applyLines(const std::vector<std::vector<data::Value>>& modified, double counted,
                                   const std::vector<std::vector<data::Value>>& inserted)
{
    const auto& columns = lineColumns();
    // IS NOT DISTINCT FROM matches a null column too, so one statement serves every line.
    std::string update = "UPDATE PT_SUB SET PT_QTY = ? WHERE ";
    std::string insert = "INSERT INTO PT_SUB (";
    std::string marks;
    // Both statements list the columns in the order of lineColumns(), so value i of a line must
    // belong to column i. For columns A and B the update ends in "A IS NOT DISTINCT FROM ? AND B
    // IS NOT DISTINCT FROM ?", and the insert in "(A, B) VALUES (?, ?)".
    for (std::size_t i = 0; i < columns.size(); ++i) {
        update += (i ? " AND " : "") + columns[i] + " IS NOT DISTINCT FROM ?";
        insert += (i ? ", " : "") + columns[i];
        marks += i ? ", ?" : "?";
    }
    insert += ") VALUES (" + marks + ")";

    return guarded([&] {
        Status st;
        ITransaction* tra = d_->start(st);
        std::uint64_t n = 0;
        {
            IStatement* stmt = d_->att->prepare(&st, tra, 0, update.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata* meta = stmt->getInputMetadata(&st);
            Layout in(meta);
            const data::Value qty = data::Value::fromDouble(counted);
            for (const auto& line : modified) {
                in.set(0, qty);
                // Parameter 0 is the new quantity, which moves the line's own values up by one. A
                // line needs a value for every column, or a slot would keep that of the line
                // before.
                for (unsigned i = 0; i < line.size(); ++i)
                    in.set(i + 1, line[i]);
                stmt->execute(&st, tra, meta, in.data(), nullptr, nullptr);
                // Takes the server's count: a line that is not found adds 0, and lines equal in
                // every column are changed together.
                n += stmt->getAffectedRecords(&st);
            }
            meta->release();
            stmt->free(&st);
        }
        {
            IStatement* stmt = d_->att->prepare(&st, tra, 0, insert.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            IMessageMetadata* meta = stmt->getInputMetadata(&st);
            Layout in(meta);
            for (const auto& line : inserted) {
                for (unsigned i = 0; i < line.size(); ++i)
                    in.set(i, line[i]);
                stmt->execute(&st, tra, meta, in.data(), nullptr, nullptr);
                n += stmt->getAffectedRecords(&st);
            }
            meta->release();
            stmt->free(&st);
        }
        // Updates and inserts share this commit, so others see all of them at once.
        tra->commit(&st);
        return n;
    });
}

} // namespace varnok::bench::raw
