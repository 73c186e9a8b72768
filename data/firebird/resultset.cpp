/*
 * Runs a query and turns its rows into values or packed rows. Statement::open binds the
 * parameters, opens the cursor and gives the ResultSet a shared hold on the session, the layout
 * and the transaction. Each fetch picks a cell writer and hands it to Impl::next, which reads one
 * row into the buffer and calls the writer once per column, between begin and end. Message texts
 * reach the writer as places in that buffer, which the next row overwrites. Once the rows run out
 * the cursor is closed, and further fetches return false.
 */
#include "data/firebird/attachment.h"
#include "data/firebird/statement_p.h"

#include <cstdio>
#include <cstring>

namespace varnok::fb {

using namespace Firebird;
using detail::OutputLayout;

struct ResultSet::Impl {
    std::shared_ptr<detail::Session> session;
    std::shared_ptr<const OutputLayout> layout;
    detail::CursorRef cursor;
    detail::Ref<ITransaction> tra; // our own reference, for reading blobs
    std::vector<std::uint64_t> buffer;
    detail::Status status;

    ~Impl() { closeCursor(); }

    // Reads the next row, handing each cell to `cells`; false at the end.
    template <typename Cells>
    bool next(Cells& cells);

    void closeCursor()
    {
        // After a detach the cursor is already gone on the server; only our side is freed.
        if (session && !session->att)
            cursor.drop();
        // An owner already emptied, by the drop above or by an earlier call, is left alone.
        cursor.reset();
    }

    std::string readBlob(ISC_QUAD id)
    {
        detail::Ref<IBlob, detail::Close> blob(session->attachment()->openBlob(&status, tra.get(), &id, 0, nullptr));
        std::string text;
        char chunk[65535];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(&status, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_NO_DATA)
                break;
            // Whole and partial segments both land here; only RESULT_NO_DATA ends the loop, so the
            // next read goes on with the rest of a partial one.
            text.append(chunk, got);
        }
        // Closed explicitly so that a failure throws; the owner's own close would swallow it.
        blob.finish([&](IBlob* b) { b->close(&status); });
        return text;
    }
};

ResultSet Statement::open(Transaction& transaction, std::span<const data::Value> params)
{
    if (!d_->hasCursor)
        detail::throwError("The statement returns no rows; run it with execute()");
    ITransaction* tra = d_->transactionOf(transaction);
    // Has to come before openCursor, because binding can replace the metadata and buffer passed
    // there.
    d_->input->bind(params, d_->session->att.get(), tra);
    auto r = std::make_unique<ResultSet::Impl>();
    r->session = d_->session;
    r->layout = d_->output;
    // The slack lets a text at the message's end be copied in whole pieces.
    r->buffer.resize((d_->output->messageLength + data::PackedRow::Builder::Cursor::kPiece) / sizeof(std::uint64_t) + 1);
    // Giving the layout's own metadata makes the rows arrive at the offsets stored in its fields.
    r->cursor = detail::CursorRef(d_->stmt->openCursor(&r->status, tra, d_->input->metadata(), d_->input->buffer(),
                                                       d_->output->meta.get(), 0));
    // This reference has no end action, so letting it go releases it without rolling back the
    // caller's transaction.
    r->tra = detail::Ref<ITransaction>::share(tra);
    return ResultSet(std::move(r));
}

ResultSet::ResultSet(std::unique_ptr<Impl> d)
    : d_(std::move(d))
{
}

ResultSet::ResultSet(ResultSet&&) noexcept = default;
ResultSet& ResultSet::operator=(ResultSet&&) noexcept = default;
ResultSet::~ResultSet() = default;

const std::vector<Column>& ResultSet::columns() const { return d_->layout->columns; }

void ResultSet::close()
{
    // A moved-from result set has no Impl. After a close the cursor is empty, which makes later
    // fetches return false.
    if (d_)
        d_->closeCursor();
}

namespace {

template <typename T>
T get(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

data::Value dateText(IUtil* util, ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    util->decodeDate(date, &y, &m, &d);
    char text[48];
    // Writes dates as 2024/03/05. Even three ten-digit numbers and two marks make 32 characters,
    // so n stays within the buffer.
    const int n = std::snprintf(text, sizeof text, "%04u/%02u/%02u", y, m, d);
    return data::Value::fromBytes(std::string_view(text, static_cast<std::size_t>(n)));
}

data::Value timeText(IUtil* util, ISC_TIME time)
{
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    util->decodeTime(time, &h, &mi, &s, &frac);
    char text[48];
    // The text goes to whole seconds, as in 07:05:09; the decoded fraction is not part of it.
    const int n = std::snprintf(text, sizeof text, "%02u:%02u:%02u", h, mi, s);
    return data::Value::fromBytes(std::string_view(text, static_cast<std::size_t>(n)));
}

// Cells into a vector of values, in place.
struct ValueCells {
    std::vector<data::Value>& row;
    std::size_t i = 0;
    void begin(std::size_t n) { row.resize(n); }
    void null() { row[i++] = data::Value(); }
    void integer(std::int64_t v) { row[i++] = data::Value::fromInt(v); }
    void real(double v) { row[i++] = data::Value::fromDouble(v); }
    void text(std::string_view b) { row[i++] = data::Value::fromBytes(b); }
    void messageText(const unsigned char* p, std::size_t n) { text({reinterpret_cast<const char*>(p), n}); }
    void value(data::Value v) { row[i++] = std::move(v); }
    void end() {}
};

// Cells straight into a packed row: no value is made for a text or a number.
struct PackedCells {
    data::PackedRow::Builder& b;
    void begin(std::size_t) { b.clear(); }
    void null() { b.null(); }
    void integer(std::int64_t v) { b.integer(v); }
    void real(double v) { b.real(v); }
    void text(std::string_view t) { b.text(t); }
    void messageText(const unsigned char* p, std::size_t n) { text({reinterpret_cast<const char*>(p), n}); }
    void value(const data::Value& v) { b.value(v); }
    void end() { b.finish(); }
};

// The same for a row the layout bounds (no blob): its room is reserved once, and the texts of
// the message, which has the slack, are copied in whole pieces.
struct BoundedCells {
    data::PackedRow::Builder& b;
    std::size_t bound;
    data::PackedRow::Builder::Cursor c{};
    void begin(std::size_t) { c = b.start(bound); }
    void null() { c.null(); }
    void integer(std::int64_t v) { c.integer(v); }
    void real(double v) { c.real(v); }
    void text(std::string_view t) { c.text(t); }
    void messageText(const unsigned char* p, std::size_t n) { c.paddedText(reinterpret_cast<const char*>(p), n); }
    // Takes only the bytes, which is enough because next passes nothing but date and time texts
    // here.
    void value(const data::Value& v) { c.text(v.bytes()); }
    void end()
    {
        b.take(c);
        b.finish();
    }
};

} // namespace

template <typename Cells>
bool ResultSet::Impl::next(Cells& cells)
{
    if (!cursor)
        return false;
    session->attachment();
    unsigned char* buf = reinterpret_cast<unsigned char*>(buffer.data());
    // The cursor is closed as soon as the rows run out, so a later call stops at the check above
    // instead of fetching past the end.
    if (cursor->fetchNext(&status, buf) == IStatus::RESULT_NO_DATA) {
        closeCursor();
        return false;
    }
    cells.begin(layout->fields.size());
    IUtil* util = nullptr;
    for (const OutputLayout::Field& f : layout->fields) {
        // Any indicator but 0 means null. The field's bytes are then not looked at, but a cell is
        // still written to keep the columns in step.
        if (get<short>(buf + f.nullOffset) != 0) {
            cells.null();
            continue;
        }
        const unsigned char* p = buf + f.offset;
        // Scaled integers become doubles: 12345 at scale -2 gives 12345 / 100 = 123.45. Those with
        // scale 0 stay exact 64-bit integers.
        auto scaled = [&](std::int64_t v) {
            if (f.scale == 0)
                cells.integer(v);
            else
                cells.real(static_cast<double>(v) / f.divisor);
        };
        using C = OutputLayout::Conv;
        switch (f.conv) {
        case C::Text: cells.messageText(p, f.length); break;
        // Two bytes of length precede the text. Limiting it to the column's length keeps the read
        // inside the field.
        case C::Varying: cells.messageText(p + 2, std::min<std::size_t>(get<std::uint16_t>(p), f.length)); break;
        case C::Short: scaled(get<std::int16_t>(p)); break;
        case C::Long: scaled(get<std::int32_t>(p)); break;
        case C::Int64: scaled(get<std::int64_t>(p)); break;
        case C::Float: cells.real(get<float>(p)); break;
        case C::Double: cells.real(get<double>(p)); break;
        case C::Boolean: cells.integer(get<unsigned char>(p) ? 1 : 0); break;
        case C::Null: cells.null(); break;
        case C::Blob: cells.text(readBlob(get<ISC_QUAD>(p))); break;
        case C::Date:
        case C::Time:
        case C::Timestamp: {
            // Looked up at the first date or time of a row, so rows without one skip it.
            if (!util)
                util = detail::client().util;
            if (f.conv == C::Date) {
                cells.value(dateText(util, get<ISC_DATE>(p)));
            } else if (f.conv == C::Time) {
                cells.value(timeText(util, get<ISC_TIME>(p)));
            } else {
                const auto ts = get<ISC_TIMESTAMP>(p);
                const data::Value d = dateText(util, ts.timestamp_date);
                const data::Value t = timeText(util, ts.timestamp_time);
                std::string text(d.bytes());
                text += ' ';
                text += t.bytes();
                cells.text(text);
            }
            break;
        }
        }
    }
    cells.end();
    return true;
}

bool ResultSet::fetch(std::vector<data::Value>& row)
{
    if (!d_)
        return false;
    ValueCells cells{row};
    return d_->next(cells);
}

bool ResultSet::fetch(data::PackedRow::Builder& row)
{
    if (!d_)
        return false;
    // A zero bound means a blob column, whose size is known only once it is read, so the room
    // cannot be reserved up front.
    if (d_->layout->packedBound == 0) {
        PackedCells cells{row};
        return d_->next(cells);
    }
    BoundedCells cells{row, d_->layout->packedBound};
    return d_->next(cells);
}

} // namespace varnok::fb
