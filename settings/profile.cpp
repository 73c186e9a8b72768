/*
 * Reads and edits INI text by section and key. Each read loads the whole file, splits it into Line
 * records whose names and values are views into that text, finds the section and then the key or
 * names wanted, and hands back owned copies. A write takes the same path, builds a new text around
 * the position it found and replaces the file with it. The object keeps just the path, so calls
 * share no parsed state; within a call, the loaded text must outlive the lines parsed from it.
 * Failures to read or write surface as ProfileError.
 */
#include "settings/profile.h"

#include "base/files.h"

#include "base/secret.h"
#include "data/systemreason.h"

#include <QCoreApplication>
#include <QString>

#include <charconv>
#include <optional>

namespace varnok::settings {
namespace {

// '\n' is left out because parse has already split the text there.
bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) noexcept
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters by hand, so the result doesn't depend on the locale: 'A' (65) becomes 'a'
// (97). Bytes outside A to Z compare as they are.
bool sameName(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file: where it lies, and what it is.
struct Line {
    // Other covers what fits nowhere else, such as '[' with no ']' or a line like "=x". Lookups
    // pass over such lines and a write keeps them.
    enum class Kind { Blank, Comment, Section, Key, Other };
    Kind kind = Kind::Other;
    // The three offsets hold begin <= end <= next, and the following line begins at this line's
    // next, so the lines cover the text without gaps. writeString relies on that to copy
    // everything around its edit.
    std::size_t begin = 0; // first byte
    std::size_t end = 0;   // end of the content, before the line break
    std::size_t next = 0;  // first byte of the next line
    std::string_view name; // section or key name, trimmed
    std::string_view value;
};

// Works in offsets so that an edit can later be cut into the same text. For "a=1\r\nb" the first
// line gets begin 0, end 3, next 5, and the second gets 5, 6, 6. An empty text gives no lines. The
// views in the result point into `text`, which must stay alive and unchanged while they are used.
std::vector<Line> parse(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        const std::size_t lf = text.find('\n', pos);
        line.next = lf == std::string_view::npos ? text.size() : lf + 1;
        line.end = lf == std::string_view::npos ? text.size() : lf;
        if (line.end > line.begin && text[line.end - 1] == '\r')
            --line.end;
        std::string_view content = text.substr(line.begin, line.end - line.begin);
        // A UTF-8 byte order mark is hidden from the parsed content only; begin stays 0, so a
        // write still copies the mark. Without this, a header on the first line would not be seen
        // as starting with '['.
        if (line.begin == 0 && content.starts_with("\xEF\xBB\xBF"))
            content.remove_prefix(3);
        const std::string_view t = trim(content);
        if (t.empty()) {
            line.kind = Line::Kind::Blank;
        } else if (t[0] == ';') {
            line.kind = Line::Kind::Comment;
        } else if (t[0] == '[') {
            // The last ']' closes the name, so "[a]b]" names the section "a]b", and text after
            // that bracket is ignored. With no ']' the line stays Other and doesn't end the
            // section it stands in.
            const std::size_t close = t.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                line.kind = Line::Kind::Section;
                line.name = trim(t.substr(1, close - 1));
            }
        } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
            // Only the first '=' splits the line, so "k=a=b" gives key "k" and value "a=b".
            line.name = trim(t.substr(0, eq));
            if (!line.name.empty()) {
                line.kind = Line::Kind::Key;
                line.value = trim(t.substr(eq + 1));
            }
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The lines of the first section of that name: [first, last) into `lines`, or nothing.
struct SectionSpan {
    // Indexes into the parsed lines: `first` is header + 1, and `first` equals `last` when nothing
    // follows the header.
    std::size_t header;
    std::size_t first;
    std::size_t last;
};

// The span runs to the next header of whatever name, or to the end of the file. A later section of
// the same name is not merged in, so its keys stay invisible to lookups.
std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !sameName(lines[i].name, section))
            continue;
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].kind != Line::Kind::Section)
            ++j;
        return SectionSpan{i, i + 1, j};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionSpan& s, std::string_view key)
{
    for (std::size_t i = s.first; i < s.last; ++i)
        if (lines[i].kind == Line::Kind::Key && sameName(lines[i].name, key))
            return i;
    return std::nullopt;
}

// Windows drops one pair of matching quotes around a value.
std::string_view unquote(std::string_view v) noexcept
{
    // The size check keeps a lone quote from matching itself as both ends. A value of two quotes
    // becomes empty, and mismatched quotes stay in place.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasLineBreak(std::string_view s) noexcept
{
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

} // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

namespace {

// The file's bytes; a missing file is empty. The reason when it cannot be read.
std::optional<std::string> readAll(const std::string& path, std::size_t maxBytes, std::string& text, bool& exists)
{
    // The failure kind decides the outcome: a missing file returns no reason and sets `exists` to
    // false, so callers go on with it as an empty text, while other failures return `why`.
    base::FileRead r = base::readFile(path, maxBytes);
    exists = r.failure == base::FileRead::Failure::None;
    text = std::move(r.bytes);
    if (r.failure == base::FileRead::Failure::None || r.failure == base::FileRead::Failure::Missing)
        return std::nullopt;
    return r.why;
}

// Returns an owned string because the parsed lines die with this call. An empty optional means the
// section or key is absent; a key with nothing after '=' gives an empty string instead, so the
// default isn't used for it.
std::optional<std::string> lookup(std::string_view text, std::string_view section, std::string_view key)
{
    const std::vector<Line> lines = parse(text);
    if (const std::optional<SectionSpan> s = findSection(lines, trim(section)))
        if (const std::optional<std::size_t> k = findKey(lines, *s, trim(key)))
            return std::string(unquote(lines[*k].value));
    return std::nullopt;
}

} // namespace

std::string ProfileFile::load(bool& exists) const
{
    std::string text;
    if (const std::optional<std::string> why = readAll(path_, kMaxBytes, text, exists))
        throw ProfileError(QCoreApplication::translate("varnok::settings::ProfileFile", "Cannot read settings file %1: %2")
                               .arg(QString::fromStdString(path_), data::systemReason(*why))
                               .toStdString());
    return text;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    bool exists = false;
    std::string text = load(exists);
    // Declared after `text`, so it is destroyed first and still has a live string to wipe, also
    // when an exception leaves the function.
    const base::WipeOnExit wipeText(text);
    std::optional<std::string> v = lookup(text, section, key);
    if (!v)
        return std::string(defaultValue);
    // The value is copied out before lookup's own string is wiped; reversing the two steps would
    // lose the result.
    std::string value = *v;
    base::wipe(*v);
    return value;
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    bool exists = false;
    std::string file = load(exists);
    const base::WipeOnExit wipeFile(file);
    const std::optional<std::string> text = lookup(file, section, key);
    if (!text)
        return defaultValue;
    std::string_view digits = *text;
    // std::from_chars accepts a leading '-' but not '+', so the plus is dropped here: "+5" reads
    // as 5.
    if (!digits.empty() && digits[0] == '+')
        digits.remove_prefix(1);
    if (digits.empty())
        return defaultValue;
    int v = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The whole text must be used up: "12ab" stops at 'a' and gives the default, as does a number
    // too large for int.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        return defaultValue;
    return v;
}

std::vector<std::string> ProfileFile::sections() const
{
    bool exists = false;
    std::string text = load(exists);
    const base::WipeOnExit wipeText(text);
    std::vector<std::string> out;
    for (const Line& line : parse(text)) {
        if (line.kind != Line::Kind::Section)
            continue;
        bool seen = false;
        // Compares as lookups do, so "[Main]" followed by "[MAIN]" is listed once, in the first
        // spelling. The linear search keeps file order.
        for (const std::string& s : out)
            seen = seen || sameName(s, line.name);
        if (!seen)
            out.emplace_back(line.name);
    }
    return out;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    bool exists = false;
    std::string text = load(exists);
    const base::WipeOnExit wipeText(text);
    const std::vector<Line> lines = parse(text);
    std::vector<std::string> out;
    // Lists keys from the first section of that name, the same one readString searches, so each
    // listed key can be read back. An absent section gives an empty list.
    if (const std::optional<SectionSpan> s = findSection(lines, trim(section)))
        for (std::size_t i = s->first; i < s->last; ++i) {
            if (lines[i].kind != Line::Kind::Key)
                continue;
            bool seen = false;
            for (const std::string& k : out)
                seen = seen || sameName(k, lines[i].name);
            if (!seen)
                out.emplace_back(lines[i].name);
        }
    return out;
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

namespace {

// Never returns, and writeString counts on that: its checks have no return after them, so a
// refused name or value must leave by this throw.
[[noreturn]] void cannotWrite(const std::string& path, const QString& why)
{
    throw ProfileError(QCoreApplication::translate("varnok::settings::ProfileFile", "Cannot write settings file %1: %2")
                           .arg(QString::fromStdString(path), why)
                           .toStdString());
}

[[noreturn]] void cannotWrite(const std::string& path, const std::string& systemWhy)
{
    cannotWrite(path, data::systemReason(systemWhy));
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    // A settings file someone made read-only stays as it is, as the Windows profile writer
    // leaves it.
    if (const std::optional<std::string> why = base::replaceFile(path, bytes, base::ReadOnlyFile::Refuse))
        cannotWrite(path, *why);
}

} // namespace

// Refuses bad input first, then edits one of three ways: replace the key's line, add the key to an
// existing section, or append a new section.
void ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    // A name or value must stay on its line and keep its meaning when the file is read back.
    if (section.empty() || hasLineBreak(section))
        cannotWrite(path_, QCoreApplication::translate("varnok::settings::ProfileFile",
                                                       "the section name is empty or holds a line break"));
    // Decoded for the error messages only; the file receives the key's original bytes.
    const QString keyName = QString::fromLocal8Bit(key.data(), static_cast<qsizetype>(key.size()));
    // Each refused form would parse as something else: '=' would cut the name short, a leading '['
    // would read as a header and a leading ';' as a comment.
    if (key.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos || key[0] == '['
        || key[0] == ';')
        cannotWrite(path_, QCoreApplication::translate("varnok::settings::ProfileFile",
                                                       "the key name '%1' cannot be written in a settings file")
                               .arg(keyName));
    if (hasLineBreak(value))
        cannotWrite(path_, QCoreApplication::translate("varnok::settings::ProfileFile",
                                                       "the value of key '%1' holds a line break")
                               .arg(keyName));

    bool exists = false;
    std::string text;
    if (const std::optional<std::string> why = readAll(path_, kMaxBytes, text, exists))
        cannotWrite(path_, *why);
    const std::vector<Line> lines = parse(text);
    const std::size_t lf = text.find('\n');
    // New lines follow the file's first line break; a file without one gets CRLF. The lf > 0 test
    // guards the look at the byte before a break at offset 0.
    const std::string eol = lf == std::string::npos ? "\r\n" : (lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n");
    const bool endsWithBreak = text.empty() || text.back() == '\n';

    std::string out;
    if (const std::optional<SectionSpan> s = findSection(lines, section)) {
        if (const std::optional<std::size_t> k = findKey(lines, *s, key)) {
            // Keep the key as it is spelled there, and the line's own break.
            const Line& line = lines[*k];
            // The name is a view into `text`, so the pointer difference is its offset. Indentation
            // before the key survives, while blanks around '=' and after the old value go: "  Key
            // = 1" set to 2 becomes "  Key=2".
            const std::size_t nameAt = static_cast<std::size_t>(line.name.data() - text.data());
            out = text.substr(0, nameAt);
            out.append(line.name);
            out += '=';
            out.append(value);
            out.append(text, line.end, std::string::npos);
        } else {
            // The new key goes after the section's last line that isn't blank, so blank lines
            // before the next header keep separating the sections. A section with nothing but
            // blank lines gets the key right under its header.
            std::size_t after = s->header;
            for (std::size_t i = s->first; i < s->last; ++i)
                if (lines[i].kind != Line::Kind::Blank)
                    after = i;
            const Line& line = lines[after];
            out = text.substr(0, line.next);
            // The last line of the file may lack a break; without one added here the new key would
            // be glued to it.
            if (line.next == text.size() && !endsWithBreak)
                out += eol;
            out.append(key);
            out += '=';
            out.append(value);
            out += eol;
            out.append(text, line.next, std::string::npos);
        }
    } else {
        out = text;
        if (!endsWithBreak)
            out += eol;
        // Sets the new section off with one blank line unless there is one already. "x=1" with no
        // break becomes "x=1", an empty line, then the header and key; an empty file starts
        // directly with the header.
        if (!lines.empty() && lines.back().kind != Line::Kind::Blank)
            out += eol;
        out += '[';
        out.append(section);
        out += ']';
        out += eol;
        out.append(key);
        out += '=';
        out.append(value);
        out += eol;
    }
    // The file on disk is first touched here, so a throw from the checks or the read above leaves
    // it as it was.
    replaceFile(path_, out);
}

} // namespace varnok::settings
