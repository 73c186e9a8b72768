/*
 * Turns one line holding a flat JSON array into a list of typed values, and a value back into text
 * for messages. parseJsonArray drives a Parser over the line: the parser keeps one cursor that
 * only moves forward, and the loop asks it for a value, then for a comma or the closing bracket. A
 * parser method that meets something it cannot take returns false, which ends the parse without a
 * result; nested arrays and objects are refused this way.
 */
#include "jsonlines.h"

#include <charconv>

namespace varnok::test {
namespace {

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+8A31 gives E8 A8 B1.
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

struct Parser {
    std::string_view s;
    std::size_t i = 0;

    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
    }
    // On a mismatch the cursor stays put, so callers can try one alternative after another.
    bool literal(std::string_view word)
    {
        if (s.substr(i, word.size()) != word)
            return false;
        i += word.size();
        return true;
    }
    bool hex4(std::uint32_t& v)
    {
        // All four digits must be there before the loop reads them without further bounds checks.
        if (i + 4 > s.size())
            return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            v = v * 16 + static_cast<std::uint32_t>(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99);
            if (v > 0xFFFF)
                return false;
        }
        return true;
    }
    bool string(std::string& out)
    {
        if (!literal("\""))
            return false;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                // Bytes outside escapes are copied as they are, so UTF-8 in the line passes
                // through unchanged.
                out.push_back(c);
                continue;
            }
            // A backslash as the last byte has nothing to escape.
            if (i >= s.size())
                return false;
            c = s[i++];
            switch (c) {
            case '"': case '\\': case '/': out.push_back(c); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                std::uint32_t cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && literal("\\u")) {
                    std::uint32_t low;
                    if (!hex4(low))
                        return false;
                    // Each half of a surrogate pair brings ten bits: D83D and DE00 give 10000 +
                    // F400 + 200 = 1F600, all in hex.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        // The loop also stops at the end of the line; then there is no closing quote and the
        // string is refused.
        return literal("\"");
    }
    bool value(JsonValue& v)
    {
        space();
        if (literal("null")) { v.kind = JsonValue::Kind::Null; return true; }
        if (literal("true")) { v.kind = JsonValue::Kind::Bool; v.boolean = true; return true; }
        if (literal("false")) { v.kind = JsonValue::Kind::Bool; v.boolean = false; return true; }
        if (i < s.size() && s[i] == '"') { v.kind = JsonValue::Kind::String; return string(v.text); }
        // Collects anything that could belong to a number and leaves the grammar to from_chars.
        const std::size_t start = i;
        while (i < s.size() && (s[i] == '-' || s[i] == '+' || s[i] == '.' || s[i] == 'e' || s[i] == 'E'
                                || (s[i] >= '0' && s[i] <= '9')))
            ++i;
        const std::string_view token = s.substr(start, i - start);
        if (token.empty())
            return false;
        // A point or an exponent makes a Float, so 1.0 and 1e3 are not Int even though they are
        // whole.
        if (token.find_first_of(".eE") == std::string_view::npos) {
            v.kind = JsonValue::Kind::Int;
            // The whole token must be used up: for 1-2 the conversion stops at the second sign and
            // the value is refused.
            return std::from_chars(token.data(), token.data() + token.size(), v.integer).ptr == token.data() + token.size();
        }
        v.kind = JsonValue::Kind::Float;
        return std::from_chars(token.data(), token.data() + token.size(), v.real).ptr == token.data() + token.size();
    }
};

} // namespace

std::string describe(const JsonValue& v)
{
    switch (v.kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return v.boolean ? "true" : "false";
    case JsonValue::Kind::Int: return std::to_string(v.integer);
    // The suffix keeps a float apart from an integer of the same size when two values are compared
    // by eye.
    case JsonValue::Kind::Float: return std::to_string(v.real) + " (float)";
    case JsonValue::Kind::String: return '"' + v.text + '"';
    }
    return "?";
}

std::optional<std::vector<JsonValue>> parseJsonArray(std::string_view line)
{
    Parser p{line};
    p.space();
    if (!p.literal("["))
        return std::nullopt;
    std::vector<JsonValue> out;
    p.space();
    // The empty array is settled here, so the loop can demand a value after every comma and refuse
    // [1,].
    if (p.literal("]"))
        return out;
    for (;;) {
        // A fresh value each round, so nothing of the previous element is left in it.
        JsonValue v;
        if (!p.value(v))
            return std::nullopt;
        out.push_back(std::move(v));
        p.space();
        if (p.literal("]"))
            break;
        if (!p.literal(","))
            return std::nullopt;
    }
    p.space();
    // Blanks may follow the bracket that ends the loop, but other text, as in [1] x, voids the
    // line.
    if (p.i != line.size())
        return std::nullopt;
    return out;
}

} // namespace varnok::test
