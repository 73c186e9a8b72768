/*
 * Converts between code page bytes and QString, going through a Qt converter only when the text
 * holds something beyond ASCII. The converters are kept per thread, so threads sharing one codec
 * object do not share converter state.
 */
#include "data/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <map>
#include <memory>
#include <stdexcept>

namespace varnok::data {
namespace {

// A trail byte can be below 0x80 but its lead byte cannot, so bytes that pass here hold no
// two-byte character.
bool isAscii(std::string_view bytes) noexcept
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

// Opening an ICU converter is costly; keep one pair per code page and thread.
struct Converters {
    QStringDecoder decoder;
    QStringEncoder encoder;
};

Converters& converters(const QByteArray& name)
{
    thread_local std::map<QByteArray, std::unique_ptr<Converters>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        auto conv = std::make_unique<Converters>(Converters{
            QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless),
            QStringEncoder(name.constData(), QStringEncoder::Flag::Stateless)});
        // Checked before the pair enters the cache, so an unavailable code page throws at each
        // request.
        if (!conv->decoder.isValid() || !conv->encoder.isValid())
            throw std::runtime_error("code page " + name.toStdString() + " is not available");
        it = cache.emplace(name, std::move(conv)).first;
    }
    return *it->second;
}

} // namespace

TextCodec::TextCodec(int codePage)
    : codePage_(codePage)
    , name_(QByteArray("windows-") + QByteArray::number(codePage))
{
    // Called for its exception: an unavailable code page shows when the codec is built, not at the
    // first non-ASCII text.
    converters(name_);
}

const TextCodec& TextCodec::big5()
{
    static const TextCodec codec(950);
    return codec;
}

bool TextCodec::isLeadByte(unsigned char byte) const noexcept
{
    switch (codePage_) {
    case 932:
        // Between the two ranges, 0xA1 to 0xDF are single-byte half-width katakana.
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

QString TextCodec::decode(std::string_view bytes) const
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    Converters& conv = converters(name_);
    conv.decoder.resetState();
    return conv.decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string TextCodec::encode(QStringView text) const
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out;
        out.reserve(static_cast<std::size_t>(text.size()));
        for (QChar c : text)
            out.push_back(static_cast<char>(c.unicode()));
        return out;
    }
    Converters& conv = converters(name_);
    conv.encoder.resetState();
    QByteArray b = conv.encoder.encode(text);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Walks from the start, because a trail byte can have the value of a lead byte and the cut alone
// does not tell which it is. With "A", 0xA4 0xA4, "B" in code page 950 and room for 2, the pair
// would end at 3, so only "A" is returned; room for 3 keeps the pair. A lead byte with nothing
// after it counts as one byte.
std::string_view TextCodec::fit(std::string_view bytes, std::size_t maxBytes) const noexcept
{
    if (bytes.size() <= maxBytes)
        return bytes;
    std::size_t end = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t len = (isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
        end = i;
    }
    return bytes.substr(0, end);
}

} // namespace varnok::data
