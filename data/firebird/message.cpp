/*
 * Works out both message layouts of a statement: the columns it returns and the parameters it
 * takes. OutputLayout reads the column metadata once and settles conversions, offsets and a size
 * bound for the packed row, which fetching then follows. InputMessage goes the other way: bind
 * checks the parameter count, asks fits whether the present slots can take the values, has rebuild
 * make new metadata when they cannot, and then writes the buffer. Slots, metadata and buffer
 * describe one layout and have to change together.
 */
#include "data/firebird/message_p.h"

#include <cmath>
#include <cstring>

namespace varnok::fb::detail {

using namespace Firebird;

namespace {

// Copying the bytes asks no alignment of p and keeps to the aliasing rules.
template <typename T>
void put(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// The type must come with its nullable bit cleared, since the cases are the even SQL constants. A
// type outside the list throws, so no layout is made.
OutputLayout::Conv conversionFor(unsigned type, const std::string& name)
{
    using C = OutputLayout::Conv;
    switch (type) {
    case SQL_TEXT: return C::Text;
    case SQL_VARYING: return C::Varying;
    case SQL_SHORT: return C::Short;
    case SQL_LONG: return C::Long;
    case SQL_INT64: return C::Int64;
    case SQL_FLOAT: return C::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return C::Double;
    case SQL_TYPE_DATE: return C::Date;
    case SQL_TYPE_TIME: return C::Time;
    case SQL_TIMESTAMP: return C::Timestamp;
    case SQL_BOOLEAN: return C::Boolean;
    case SQL_BLOB: return C::Blob;
    case SQL_NULL: return C::Null;
    default:
        throwError("The column " + name + " has a type this program cannot read (" + std::to_string(type) + ")");
    }
}

} // namespace

OutputLayout::OutputLayout(MetadataRef metadata)
    : meta(std::move(metadata))
{
    Status st;
    const unsigned n = meta->getCount(&st);
    columns.reserve(n);
    fields.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = meta->getField(&st, i);
        c.alias = meta->getAlias(&st, i);
        c.relation = meta->getRelation(&st, i);
        // The lowest bit only flags a nullable column: 449 is SQL_VARYING (448) that may be null.
        c.sqlType = meta->getType(&st, i) & ~1u;
        c.length = meta->getLength(&st, i);
        c.scale = meta->getScale(&st, i);
        c.nullable = meta->isNullable(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.subType = meta->getSubType(&st, i);
        Field f{};
        f.conv = conversionFor(c.sqlType, c.alias.empty() ? c.name : c.alias);
        f.offset = meta->getOffset(&st, i);
        f.nullOffset = meta->getNullOffset(&st, i);
        f.length = c.length;
        f.scale = c.scale;
        // A scale of -2 gives 100, so a stored 12345 reads as 123.45.
        f.divisor = c.scale < 0 ? std::pow(10.0, -c.scale) : 1.0;
        columns.push_back(std::move(c));
        fields.push_back(f);
    }
    messageLength = meta->getMessageLength(&st);

    using Cells = data::PackedRow::Builder;
    std::size_t bound = Cells::kCount;
    for (const Field& f : fields) {
        switch (f.conv) {
        case Conv::Text:
        case Conv::Varying: bound += Cells::cellBound(f.length); break;
        case Conv::Date:
        case Conv::Time:
        case Conv::Timestamp: bound += Cells::cellBound(kLongestDateText); break;
        // A blob has no length known here, so the sum is given up. Returning early loses nothing:
        // the fields and messageLength are already set.
        case Conv::Blob: packedBound = 0; return;
        default: bound += Cells::kNumberCell; break;
        }
    }
    packedBound = bound;
}

InputMessage::InputMessage(MetadataRef statementInput)
    : statementInput_(std::move(statementInput))
{
    Status st;
    count_ = statementInput_->getCount(&st);
    slots_.resize(count_);
    for (unsigned i = 0; i < count_; ++i)
        slots_[i].ownType = statementInput_->getType(&st, i) & ~1u;
}

// bind has already matched the number of values to the slots. Before the first rebuild there is no
// metadata, so nothing fits, not even a run of nulls.
bool InputMessage::fits(std::span<const data::Value> params) const
{
    if (!meta_)
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const data::Value& v = params[i];
        const Slot& s = slots_[i];
        switch (v.kind()) {
        case data::Value::Kind::Null: break; // any slot takes a null
        case data::Value::Kind::Text:
            // Text over kMaxVarchar needs a blob slot, and shorter text a varying slot with room
            // for it. A short text after a long one therefore fails here and turns the slot back
            // into a varying one.
            if (v.bytes().size() > kMaxVarchar ? s.kind != Kind::Blob
                                               : s.kind != Kind::Varying || v.bytes().size() > s.capacity)
                return false;
            break;
        case data::Value::Kind::Integer:
            if (s.kind != Kind::Int64 && s.kind != Kind::Boolean)
                return false;
            break;
        case data::Value::Kind::Float:
            if (s.kind != Kind::Double)
                return false;
            break;
        }
    }
    return true;
}

void InputMessage::rebuild(std::span<const data::Value> params)
{
    // Each slot keeps what it had unless this run's value needs another type, and text room
    // only grows (in powers of two), so a statement run with varying values settles quickly.
    // The new layout is worked out aside and taken only once the metadata is made: slots that
    // disagreed with the metadata in use would write past the buffer.
    std::vector<Slot> slots = slots_;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const data::Value& v = params[i];
        Slot& s = slots[i];
        switch (v.kind()) {
        case data::Value::Kind::Null: break;
        case data::Value::Kind::Text: {
            const std::size_t len = v.bytes().size();
            if (len > kMaxVarchar) {
                s.kind = Kind::Blob;
                break;
            }
            // A first text of 100 bytes doubles 32 to 128; a later one of 120 fits, and one of 200
            // makes it 256.
            unsigned cap = s.kind == Kind::Varying ? s.capacity : 32;
            while (cap < len)
                cap *= 2;
            s.kind = Kind::Varying;
            // Doubling can reach 32768, just over the limit; the cut to 32765 still holds the
            // text, because longer ones went to the blob case.
            s.capacity = std::min<unsigned>(cap, kMaxVarchar);
            break;
        }
        // The server converts no number to BOOLEAN, so 0 and 1 go as one.
        case data::Value::Kind::Integer: s.kind = s.ownType == SQL_BOOLEAN ? Kind::Boolean : Kind::Int64; break;
        case data::Value::Kind::Float: s.kind = Kind::Double; break;
        }
    }

    Status st;
    Ref<IMetadataBuilder> b(statementInput_->getBuilder(&st));
    for (unsigned i = 0; i < count_; ++i) {
        const Slot& s = slots[i];
        // setType keeps an old length, so every length is set explicitly.
        switch (s.kind) {
        // A parameter that has had only nulls so far keeps the statement's own type.
        case Kind::Own: continue;
        case Kind::Varying:
            b->setType(&st, i, SQL_VARYING);
            b->setLength(&st, i, s.capacity);
            b->setCharSet(&st, i, 0);
            break;
        case Kind::Int64:
            b->setType(&st, i, SQL_INT64);
            b->setLength(&st, i, sizeof(ISC_INT64));
            break;
        case Kind::Double:
            b->setType(&st, i, SQL_DOUBLE);
            b->setLength(&st, i, sizeof(double));
            break;
        case Kind::Boolean:
            b->setType(&st, i, SQL_BOOLEAN);
            b->setLength(&st, i, 1);
            break;
        case Kind::Blob:
            b->setType(&st, i, SQL_BLOB);
            b->setLength(&st, i, sizeof(ISC_QUAD));
            b->setCharSet(&st, i, 0);
            break;
        }
        b->setSubType(&st, i, s.kind == Kind::Blob ? 1 : 0);
        // Without this a parameter declared with scale -2 would keep it, and an integer 5 would
        // arrive as 0.05.
        b->setScale(&st, i, 0);
    }
    MetadataRef m(b->getMetadata(&st));
    for (unsigned i = 0; i < count_; ++i) {
        slots[i].offset = m->getOffset(&st, i);
        slots[i].nullOffset = m->getNullOffset(&st, i);
    }
    const unsigned length = m->getMessageLength(&st);
    // Rounds up to whole 8-byte words: 13 bytes take (13 + 7) / 8 = 2 words.
    buffer_.assign((length + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    meta_ = std::move(m);
    slots_ = std::move(slots);
}

void InputMessage::bind(std::span<const data::Value> params, IAttachment* att, ITransaction* tra)
{
    if (params.size() != count_)
        throwError("The statement takes " + std::to_string(count_) + " parameter" + (count_ == 1 ? "" : "s") + ", " +
                   std::to_string(params.size()) + (params.size() == 1 ? " was" : " were") + " given");
    if (count_ == 0)
        return;
    // rebuild may replace the buffer and the slots, so both are read only afterwards.
    if (!fits(params))
        rebuild(params);

    auto* base = reinterpret_cast<unsigned char*>(buffer_.data());
    for (unsigned i = 0; i < count_; ++i) {
        const data::Value& v = params[i];
        const Slot& s = slots_[i];
        unsigned char* p = base + s.offset;
        // Written on every run, as the buffer still holds the last run's indicators; -1 marks a
        // null.
        put<short>(base + s.nullOffset, v.isNull() ? -1 : 0);
        switch (v.kind()) {
        case data::Value::Kind::Null: break;
        case data::Value::Kind::Text:
            if (s.kind == Kind::Blob) {
                Status st;
                ISC_QUAD id{};
                // Only the blob's id goes into the message; the text is sent in pieces, 70000
                // bytes as 32768, 32768 and 4464. If a piece or the close throws, the owner still
                // holds the blob and cancels it.
                Ref<IBlob, Cancel> blob(att->createBlob(&st, tra, &id, 0, nullptr));
                const std::string_view bytes = v.bytes();
                for (std::size_t at = 0; at < bytes.size(); at += 32768) {
                    const std::size_t n = std::min<std::size_t>(32768, bytes.size() - at);
                    blob->putSegment(&st, static_cast<unsigned>(n), bytes.data() + at);
                }
                blob.finish([&](IBlob* b) { b->close(&st); });
                put(p, id);
            } else {
                const std::string_view bytes = v.bytes();
                put<std::uint16_t>(p, static_cast<std::uint16_t>(bytes.size()));
                // An empty view may hold a null pointer, which memcpy must not be given even for
                // no bytes.
                if (!bytes.empty())
                    std::memcpy(p + 2, bytes.data(), bytes.size());
            }
            break;
        case data::Value::Kind::Integer:
            if (s.kind == Kind::Boolean)
                put<unsigned char>(p, v.toInt() != 0);
            else
                put<ISC_INT64>(p, v.toInt());
            break;
        case data::Value::Kind::Float: put<double>(p, v.toDouble()); break;
        }
    }
}

} // namespace varnok::fb::detail
