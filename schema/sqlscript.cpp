/*
 * Cuts a script into statements in one pass from left to right. Each step takes a quoted text, a
 * comment, a terminator or a single character, and what belongs to the statement gathers in one
 * buffer. At a terminator the buffer is trimmed and either kept as a statement or, for SET TERM,
 * used to change the terminator for the rest of the script. Lines are counted along the way for
 * the error messages.
 */
#include "schema/sqlscript.h"

#include <cctype>
#include <stdexcept>

namespace varnok::schema {
namespace {

// The cast is needed because isspace is undefined for negative values, which bytes above 127 can
// be in a plain char.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

// "SET TERM <new>" (what is left of the command once its old terminator is cut off), or empty.
std::string newTerminator(const std::string& statement)
{
    std::size_t i = 0;
    // Matches a word given in capitals whatever its case in the statement, and steps past it.
    // White space must follow, so "SETTING" does not pass for SET. For "set term ^", i goes from 0
    // to 3, then 4, then 8, and "^" is left.
    auto word = [&](std::string_view w) {
        if (statement.size() < i + w.size())
            return false;
        for (std::size_t k = 0; k < w.size(); ++k) {
            if (std::toupper(static_cast<unsigned char>(statement[i + k])) != w[k])
                return false;
        }
        i += w.size();
        return i < statement.size() && isSpace(statement[i]);
    };
    if (!word("SET"))
        return {};
    while (i < statement.size() && isSpace(statement[i]))
        ++i;
    if (!word("TERM"))
        return {};
    const std::string rest = trimmed(std::string_view(statement).substr(i));
    for (char c : rest) {
        if (isSpace(c))
            return {};
    }
    return rest;
}

} // namespace

std::vector<std::string> splitStatements(std::string_view script)
{
    std::vector<std::string> out;
    std::string terminator = ";";
    std::string current;
    int line = 1;

    auto finish = [&] {
        std::string s = trimmed(current);
        // Cleared before the early return too, so the next statement starts from nothing.
        current.clear();
        if (s.empty())
            return;
        // Only a non-empty text becomes the terminator; an empty one would match everywhere and
        // the main loop would never advance.
        if (std::string t = newTerminator(s); !t.empty())
            terminator = std::move(t);
        else
            out.push_back(std::move(s));
    };
    // This has to throw: the loop below reads script[j] right after the call and relies on not
    // coming back.
    auto unterminated = [&](const char* what, int from) {
        throw std::invalid_argument(std::string("The script has ") + what + " that does not end (line " +
                                    std::to_string(from) + ")");
    };

    for (std::size_t i = 0; i < script.size();) {
        const char c = script[i];
        if (c == '\'' || c == '"') {
            // Quotes are doubled inside: '' and "" continue the text.
            const int from = line;
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= script.size())
                    unterminated(c == '\'' ? "a string" : "a quoted name", from);
                if (script[j] == '\n')
                    ++line;
                // In 'it''s' the quote at 3 is followed by another, so j skips to 4 and the search
                // goes on to the closing quote at 6.
                if (script[j] == c) {
                    if (j + 1 < script.size() && script[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            current.append(script.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n')
                ++i;
            // The space keeps the words around a comment apart. The newline is left for the last
            // branch, which counts it.
            current += ' ';
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            const int from = line;
            const std::size_t end = script.find("*/", i + 2);
            if (end == std::string_view::npos)
                unterminated("a comment", from);
            for (std::size_t k = i; k < end; ++k)
                line += script[k] == '\n';
            i = end + 2;
            current += ' ';
        } else if (script.substr(i).starts_with(terminator)) {
            i += terminator.size();
            finish();
        } else {
            line += c == '\n';
            current += c;
            ++i;
        }
    }
    finish();
    return out;
}

} // namespace varnok::schema
