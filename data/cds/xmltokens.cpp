/*
 * Splits a packet into start and end tags, one for each call of next(), and checks their nesting
 * against a stack of open names. A caller pulls tags until it gets one of kind Eof, or hands a
 * start tag to skip() to have the same pulling done for it. The read position, the stack and the
 * name of the last self-closed element are what carries over between calls. Names and raw values
 * are views into the input, so the buffer must outlive the tags. Errors leave as FormatError,
 * worded apart for input that ends early and input that is malformed.
 */
#include "data/cds/xmltokens.h"

#include "data/cds/errors.h"

namespace varnok::cds::detail {
namespace {

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes of 0x80 and above do not end a name, so names in a code page pass through undecoded.
bool endsName(char c) noexcept
{
    return isSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'';
}

// Makes a name from the input fit for a message: at most 40 bytes, with every byte outside
// printable ASCII shown as '?'.
std::string shown(std::string_view name)
{
    std::string out;
    for (char c : name.substr(0, 40))
        out.push_back(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? c : '?');
    return out;
}

} // namespace

// The name is held by reference and must outlive the tokenizer. Offsets in messages and tags count
// from the start of data, not from `start`.
XmlTokenizer::XmlTokenizer(std::string_view data, std::size_t start, const std::string& name)
    : data_(data), pos_(start), name_(name)
{
}

void XmlTokenizer::fail(const std::string& what) const
{
    throw FormatError(name_ + ": " + what);
}

void XmlTokenizer::skipSpace() noexcept
{
    while (pos_ < data_.size() && isSpace(data_[pos_]))
        ++pos_;
}

// The search begins at the opening delimiter, where pos_ still stands. When the terminator is
// missing, pos_ stays there and the message gives the size of the input as the place where it
// broke off.
void XmlTokenizer::skipPast(std::string_view terminator, const char* what)
{
    const std::size_t end = data_.find(terminator, pos_);
    if (end == std::string_view::npos)
        throw FormatError(name_ + " is truncated at byte " + std::to_string(data_.size()) + ": " + what
                          + " is not closed");
    pos_ = end + terminator.size();
}

std::string_view XmlTokenizer::readName()
{
    const std::size_t start = pos_;
    while (pos_ < data_.size() && !endsName(data_[pos_]))
        ++pos_;
    if (pos_ == start)
        fail("is not well-formed XML: a name is missing at byte " + std::to_string(start));
    return data_.substr(start, pos_ - start);
}

XmlTag XmlTokenizer::next()
{
    for (;;) {
        const std::size_t lt = data_.find('<', pos_);
        // Text after the last tag is passed over. Moving to the end makes a further call give Eof
        // again, and the default tag returned here already has that kind.
        if (lt == std::string_view::npos) {
            pos_ = data_.size();
            if (!open_.empty())
                throw FormatError(name_ + " is truncated at byte " + std::to_string(data_.size()) + ": element <"
                                  + shown(open_.back()) + "> is not closed");
            return {};
        }
        pos_ = lt;
        const std::string_view rest = data_.substr(pos_);
        if (rest.starts_with("<?")) {
            skipPast("?>", "a processing instruction");
            continue;
        }
        if (rest.starts_with("<!--")) {
            skipPast("-->", "a comment");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>", "a CDATA section");
            continue;
        }
        // This test must follow the two above, since "<!" is also the beginning of a comment and
        // of a CDATA section.
        if (rest.starts_with("<!"))
            fail("has a document type declaration at byte " + std::to_string(pos_)
                 + ", which a data packet does not use");

        XmlTag tag;
        tag.offset = pos_;
        if (rest.starts_with("</")) {
            pos_ += 2;
            tag.kind = XmlTag::Kind::End;
            tag.name = readName();
            skipSpace();
            if (pos_ >= data_.size())
                throw FormatError(name_ + " is truncated at byte " + std::to_string(pos_) + ": end tag </"
                                  + shown(tag.name) + " is not closed");
            if (data_[pos_] != '>')
                fail("is not well-formed XML: unexpected character in end tag at byte " + std::to_string(pos_));
            ++pos_;
            // The stack is asked before justClosed_, so in "<A><A/></A>" the end tag closes the
            // outer A and is returned. In "<P/></P>" nothing named P is open, and the end tag is
            // dropped.
            if (open_.empty() || open_.back() != tag.name) {
                if (!justClosed_.empty() && tag.name == justClosed_) {
                    // Cleared so that one self-closed element excuses one end tag; a second "</P>"
                    // is an error.
                    justClosed_ = {};
                    continue;
                }
                fail("is not well-formed XML: </" + shown(tag.name) + "> at byte " + std::to_string(tag.offset)
                     + (open_.empty() ? std::string(" closes no element")
                                      : " where </" + shown(open_.back()) + "> was expected"));
            }
            open_.pop_back();
            justClosed_ = {};
            return tag;
        }

        ++pos_;
        tag.kind = XmlTag::Kind::Start;
        tag.name = readName();
        for (;;) {
            skipSpace();
            if (pos_ >= data_.size())
                throw FormatError(name_ + " is truncated at byte " + std::to_string(pos_) + ": tag <"
                                  + shown(tag.name) + " is not closed");
            const char c = data_[pos_];
            if (c == '>') {
                ++pos_;
                break;
            }
            if (c == '/') {
                if (pos_ + 1 >= data_.size() || data_[pos_ + 1] != '>')
                    fail("is not well-formed XML: '/' not followed by '>' at byte " + std::to_string(pos_));
                pos_ += 2;
                tag.selfClosing = true;
                break;
            }
            XmlAttr a;
            a.name = readName();
            skipSpace();
            if (pos_ >= data_.size() || data_[pos_] != '=')
                fail("is not well-formed XML: attribute " + shown(a.name) + " has no value at byte "
                     + std::to_string(pos_));
            ++pos_;
            skipSpace();
            if (pos_ >= data_.size() || (data_[pos_] != '"' && data_[pos_] != '\''))
                fail("is not well-formed XML: the value of attribute " + shown(a.name)
                     + " is not quoted at byte " + std::to_string(pos_));
            // The value ends at the same kind of quote that opened it, so a="it's" is read whole.
            const char quote = data_[pos_++];
            const std::size_t end = data_.find(quote, pos_);
            if (end == std::string_view::npos)
                throw FormatError(name_ + " is truncated at byte " + std::to_string(data_.size())
                                  + ": the value of attribute " + shown(a.name) + " is not closed");
            a.raw = data_.substr(pos_, end - pos_);
            // XML forbids a bare '<' here. The check also catches a forgotten closing quote, where
            // the value would otherwise run on into the next tags.
            if (a.raw.find('<') != std::string_view::npos)
                fail("is not well-formed XML: '<' inside the value of attribute " + shown(a.name) + " at byte "
                     + std::to_string(pos_));
            pos_ = end + 1;
            tag.attrs.push_back(a);
        }
        if (tag.selfClosing) {
            justClosed_ = tag.name;
        } else {
            // With 64 elements open, a further "<x>" is refused while "<x/>" still passes, because
            // a self-closed element is not pushed.
            if (open_.size() >= kMaxDepth)
                fail("nests elements more than " + std::to_string(kMaxDepth) + " levels deep");
            open_.push_back(tag.name);
            justClosed_ = {};
        }
        return tag;
    }
}

// Expects the tag that next() has just returned, with its content still unread. For
// "<A><B></B></A>", B raises depth to 1, "</B>" brings it back to 0, and "</A>" finds 0 and ends
// the loop.
void XmlTokenizer::skip(const XmlTag& start)
{
    if (start.selfClosing)
        return;
    std::size_t depth = 0;
    for (;;) {
        XmlTag t = next();
        // next() itself throws when input ends inside an open element, so Eof arrives here only if
        // `start` was no longer open.
        if (t.kind == XmlTag::Kind::Eof)
            throw FormatError(name_ + " is truncated at byte " + std::to_string(pos_) + ": <"
                              + shown(start.name) + "> is not closed");
        if (t.kind == XmlTag::Kind::Start && !t.selfClosing)
            ++depth;
        else if (t.kind == XmlTag::Kind::End && depth-- == 0)
            return;
    }
}

} // namespace varnok::cds::detail
