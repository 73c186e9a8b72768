#pragma once

// A small pull tokenizer for the XML data packet, over raw bytes: ANSI packets carry code page
// bytes in their attributes, which a general XML reader would refuse as bad UTF-8. It checks
// that tags nest, bounds the nesting, and reports places as byte offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::cds::detail {

struct XmlAttr {
    std::string_view name;
    std::string_view raw; ///< between the quotes, references not yet resolved
};

struct XmlTag {
    enum class Kind { Start, End, Eof };
    Kind kind = Kind::Eof;
    std::string_view name;
    std::vector<XmlAttr> attrs;
    bool selfClosing = false;
    std::size_t offset = 0;
};

class XmlTokenizer {
public:
    static constexpr std::size_t kMaxDepth = 64;

    XmlTokenizer(std::string_view data, std::size_t start, const std::string& name);

    /// The next start or end tag; text, comments, processing instructions and CDATA are passed
    /// over. An end tag of an element that has just closed itself with "/>" is dropped: the
    /// platform writes "<PARAMS .../></PARAMS>" in some versions.
    XmlTag next();
    /// Passes over the content of `start` up to its end tag.
    void skip(const XmlTag& start);
    std::size_t pos() const noexcept { return pos_; }

    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string_view readName();
    void skipSpace() noexcept;
    void skipPast(std::string_view terminator, const char* what);

    std::string_view data_;
    std::size_t pos_;
    const std::string& name_;
    std::vector<std::string_view> open_;
    std::string_view justClosed_;
};

/// Resolves the references of an attribute value and turns literal tabs and line ends into
/// spaces, as XML does. Raw bytes go to `byte`, character references to `ref` as code points.
/// False when a reference is malformed.
template <typename OnByte, typename OnRef>
bool decodeAttribute(std::string_view raw, OnByte byte, OnRef ref)
{
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            byte(' ');
            continue;
        }
        if (c == '\n' || c == '\t') {
            byte(' ');
            continue;
        }
        if (c != '&') {
            byte(c);
            continue;
        }
        const std::size_t end = raw.find(';', i);
        if (end == std::string_view::npos || end - i > 12)
            return false;
        const std::string_view entity = raw.substr(i + 1, end - i - 1);
        i = end;
        if (entity == "lt") byte('<');
        else if (entity == "gt") byte('>');
        else if (entity == "amp") byte('&');
        else if (entity == "quot") byte('"');
        else if (entity == "apos") byte('\'');
        else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            std::uint32_t v = 0;
            for (char d : digits) {
                unsigned n;
                if (d >= '0' && d <= '9') n = static_cast<unsigned>(d - '0');
                else if (hex && d >= 'a' && d <= 'f') n = static_cast<unsigned>(d - 'a' + 10);
                else if (hex && d >= 'A' && d <= 'F') n = static_cast<unsigned>(d - 'A' + 10);
                else return false;
                v = v * (hex ? 16 : 10) + n;
                if (v > 0x10FFFF)
                    return false;
            }
            ref(v);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace varnok::cds::detail
