#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace varnok::data {

/// Text in a Windows ANSI code page: 950 (Big5) for the database and our own files, others for
/// files written elsewhere (the platform's sample packets are 1252).
///
/// Decoding never fails: bytes that are not valid in the code page become U+FFFD in the decoded
/// text, while the original bytes stay with the Value that holds them.
class TextCodec {
public:
    explicit TextCodec(int codePage = 950);

    int codePage() const noexcept { return codePage_; }
    QString decode(std::string_view bytes) const;
    /// Characters the code page cannot hold become '?'.
    std::string encode(QStringView text) const;
    /// The longest prefix of `bytes` of at most `maxBytes` that ends on a whole character.
    std::string_view fit(std::string_view bytes, std::size_t maxBytes) const noexcept;
    /// True when `byte` starts a two-byte character in this code page.
    bool isLeadByte(unsigned char byte) const noexcept;

    /// The code page of the database and of our side files.
    static const TextCodec& big5();

private:
    int codePage_;
    QByteArray name_;
};

/// Shorthands for code page 950.
inline QString fromBig5(std::string_view bytes) { return TextCodec::big5().decode(bytes); }
inline std::string toBig5(QStringView text) { return TextCodec::big5().encode(text); }

} // namespace varnok::data
