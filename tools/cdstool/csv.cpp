/*
 * Turns a packet into CSV text and CSV text into a packet. Going out, names and cells are decoded
 * through the file's codec and quoted where needed. Coming in, parseCsv splits the text into
 * records that remember their starting line; csvToPacket then takes the first as field names and
 * goes over the rest twice. The first pass encodes the values and gathers facts about the columns,
 * the second builds typed cells, because a column's type is not settled until its last value has
 * been seen. Bad input ends in a std::runtime_error that starts with the table's name.
 */
#include "tools/cdstool/csv.h"

#include "data/cds/convert.h"
#include "data/cds/io.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace varnok::cdstool {
namespace {

// Quotes inside a quoted value are doubled, so a"b is written as "a""b", which parseCsv folds back
// into one quote.
void appendValue(std::string& out, const std::string& v)
{
    if (v.find_first_of(",\"\r\n") == std::string::npos) {
        out += v;
        return;
    }
    out += '"';
    for (char c : v) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

[[noreturn]] void fail(const std::string& name, std::size_t line, const std::string& what)
{
    throw std::runtime_error(name + ": line " + std::to_string(line) + ": " + what);
}

// One record: its values, and the line it started on.
struct Record {
    // Never empty in a record parseCsv returns: a value, perhaps an empty one, is pushed before
    // the record can end.
    std::vector<std::string> values;
    std::size_t line = 0;
};

std::vector<Record> parseCsv(std::string_view text, const std::string& name)
{
    // A byte order mark would otherwise become part of the first field name.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Record> records;
    std::size_t i = 0, line = 1;
    while (i < text.size()) {
        Record r;
        r.line = line;
        // A line with nothing on it is no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        // One value per pass, until a line break or the end of the text. A comma always promises
        // another value: "a,,b" gives three with an empty middle one, and "a," at the end of the
        // text gives two, as the loop runs once more and pushes an empty value.
        for (;;) {
            std::string value;
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    // An unclosed quote swallows the rest of the text, so the message gives the
                    // line the record started on, not the last one reached.
                    if (i >= text.size())
                        fail(name, r.line, "a quoted value is not closed");
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            value += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes count too, or later records would be reported on
                    // the wrong line.
                    if (text[i] == '\n')
                        ++line;
                    value += text[i++];
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                    fail(name, line, "text follows a closing quote");
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"')
                        fail(name, line, "a quote inside a value that does not start with one");
                    value += text[i++];
                }
            }
            r.values.push_back(std::move(value));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // CR LF, LF and a lone CR each end the record as one line break.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
            ++line;
            break;
        }
        records.push_back(std::move(r));
    }
    return records;
}

// Whole numbers as they would be written back: "0", "12", "-7"; not "007", "+3" or "1.0".
bool wholeNumber(const std::string& v, std::int64_t& out)
{
    // An empty string yields its terminator here and is refused by the size test, as is a lone
    // "-". "-0" needs its own test because a single zero after the sign passes the leading zero
    // check.
    const std::size_t digits = v[0] == '-' ? 1 : 0;
    if (v.size() == digits || (v[digits] == '0' && v.size() > digits + 1) || v == "-0")
        return false;
    // Reaching the end of the value matters: "12a" parses as 12 but stops early. A number beyond
    // 64 bits gives an error, so its column stays text.
    const auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    return res.ec == std::errc() && res.ptr == v.data() + v.size();
}

bool isUtf8(std::string_view s)
{
    // Decoding replaces malformed bytes, so they do not come back the same when encoded again.
    const QString decoded = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return decoded.toUtf8() == QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

std::string packetToCsv(const cds::Packet& packet, const data::TextCodec& fileCodec)
{
    std::string out;
    for (std::size_t f = 0; f < packet.fields.size(); ++f) {
        if (f)
            out += ',';
        // toStdString gives UTF-8, whatever code page the packet uses.
        appendValue(out, fileCodec.decode(packet.fields[f].name).toStdString());
    }
    out += '\n';
    for (const cds::Row& row : packet.rows) {
        for (std::size_t f = 0; f < row.size(); ++f) {
            if (f)
                out += ',';
            appendValue(out, cds::cellToText(row[f], fileCodec).toStdString());
        }
        out += '\n';
    }
    return out;
}

cds::Packet csvToPacket(std::string_view text, const std::string& name, const data::TextCodec& fileCodec)
{
    std::vector<Record> records = parseCsv(text, name);
    if (records.empty())
        throw std::runtime_error(name + ": no header line of field names");
    const Record& header = records.front();
    const std::size_t columns = header.values.size();

    // The file side is in the code page; say so when a character has no place in it.
    const auto encode = [&](const std::string& utf8, std::size_t line) {
        if (!isUtf8(utf8))
            fail(name, line, "is not UTF-8 text");
        const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        std::string bytes = fileCodec.encode(s);
        // The bytes must decode to the same text again; otherwise the value is refused rather than
        // stored altered.
        if (fileCodec.decode(bytes) != s)
            fail(name, line, "'" + utf8 + "' holds characters code page " + std::to_string(fileCodec.codePage())
                                 + " cannot hold");
        return bytes;
    };

    // The limit first: every check after it looks at each name.
    if (columns > cds::kMaxPacketFields)
        fail(name, header.line, "names " + std::to_string(columns) + " fields; a packet holds at most "
                                    + std::to_string(cds::kMaxPacketFields));
    cds::Packet packet;
    std::unordered_set<std::string> seen; // names as the packet compares them, ASCII case folded
    for (std::size_t c = 0; c < columns; ++c) {
        const std::string fieldName = encode(header.values[c], header.line);
        // Counts encoded bytes, not characters: 16 Chinese characters take 32 bytes in code page
        // 950 and are refused.
        if (fieldName.empty() || fieldName.size() > 31)
            fail(name, header.line, "field name '" + header.values[c] + "' must take 1 to 31 bytes");
        std::string folded = fieldName;
        for (char& ch : folded)
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        if (!seen.insert(std::move(folded)).second)
            fail(name, header.line, "field name '" + header.values[c] + "' appears twice");
        // A placeholder that keeps the name; type and width are set after the rows are read.
        packet.fields.push_back(cds::Field::text(fieldName, 1));
    }

    std::vector<std::vector<std::string>> cells; // file-side bytes
    // whole starts true and the first non-empty value that is not a whole number clears it. any
    // tells an all-empty column apart, which would otherwise pass as whole. wide marks a number
    // outside 32 bits. Widths start at 1, so an empty column becomes a text field of width 1.
    std::vector<bool> whole(columns, true), any(columns, false), wide(columns, false);
    std::vector<std::size_t> width(columns, 1);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& rec = records[r];
        if (rec.values.size() != columns)
            fail(name, rec.line, "has " + std::to_string(rec.values.size()) + " values where the header names "
                                     + std::to_string(columns) + " fields");
        std::vector<std::string> row;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string& v = rec.values[c];
            std::string bytes = encode(v, rec.line);
            if (bytes.size() > 65535)
                fail(name, rec.line, "the value of " + header.values[c] + " is longer than 65535 bytes");
            if (!v.empty()) {
                any[c] = true;
                std::int64_t n = 0;
                if (!wholeNumber(v, n))
                    whole[c] = false;
                else if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                    wide[c] = true;
            }
            width[c] = std::max(width[c], bytes.size());
            row.push_back(std::move(bytes));
        }
        cells.push_back(std::move(row));
    }

    for (std::size_t c = 0; c < columns; ++c) {
        cds::Field& f = packet.fields[c];
        // With 1 and 3000000000 the column becomes an 8-byte integer; with 1 and 007 it becomes
        // text of width 3, keeping the zeros.
        if (any[c] && whole[c])
            f = cds::Field::integer(f.name, wide[c] ? 8 : 4);
        else
            f = cds::Field::text(f.name, static_cast<int>(width[c]));
    }
    for (std::vector<std::string>& row : cells) {
        cds::Row out;
        for (std::size_t c = 0; c < columns; ++c) {
            if (row[c].empty()) {
                out.emplace_back();
            } else if (packet.fields[c].type == cds::FieldType::Integer) {
                std::int64_t n = 0;
                // The result goes unchecked because wholeNumber accepted this value in the first
                // pass. That relies on digits and the minus sign encoding to their ASCII bytes.
                std::from_chars(row[c].data(), row[c].data() + row[c].size(), n);
                out.push_back(cds::Cell::integer(n));
            } else {
                out.push_back(cds::Cell::text(std::move(row[c])));
            }
        }
        packet.rows.push_back(std::move(out));
    }
    packet.lcid = cds::lcidForCodePage(fileCodec.codePage());
    return packet;
}

} // namespace varnok::cdstool
