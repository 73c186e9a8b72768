/*
 * Renders a packet as two plain text tables, its fields and then its rows. describePacket decodes
 * the names and cells, shown makes one line of a string and measures it, and table finds the
 * column widths, pads the cells and draws a rule under the first row. The measured width travels
 * with the text because neither bytes nor characters tell how many terminal columns it fills.
 */
#include "tools/cdstool/table.h"

#include "data/cds/convert.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace varnok::cdstool {
namespace {

// Counted in terminal columns, with the ellipsis of a cut text included.
constexpr int kMaxColumnWidth = 40;

// True for code points taken to fill two terminal columns, such as Hangul syllables from 0xAC00;
// others count as one.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
           || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A cell as one line: control characters shown as escapes, cut to the column's most.
struct Shown {
    QString text;
    int width = 0;
};

Shown shown(const QString& raw)
{
    // Measures the whole text before building it, since 40 columns fit uncut but 41 do not. A cut
    // text keeps at most 39 columns and the ellipsis: 21 wide characters total 42, so 19 are kept
    // (38 columns), a twentieth would reach 40, and the result is 39 wide. Pieces are kept or
    // dropped whole, so an escape is never split.
    std::vector<Shown> pieces;
    int total = 0;
    // UCS-4 makes a surrogate pair one character, so it is measured and cut as one.
    for (char32_t c : raw.toUcs4()) {
        Shown p;
        if (c == '\n') p = {QStringLiteral("\\n"), 2};
        else if (c == '\r') p = {QStringLiteral("\\r"), 2};
        else if (c == '\t') p = {QStringLiteral("\\t"), 2};
        else if (c < 0x20 || c == 0x7F) p = {QString("\\x%1").arg(static_cast<uint>(c), 2, 16, QChar('0')), 4};
        else p = {QString::fromUcs4(&c, 1), isWide(c) ? 2 : 1};
        total += p.width;
        pieces.push_back(std::move(p));
    }
    Shown s;
    for (const Shown& p : pieces) {
        if (total > kMaxColumnWidth && s.width + p.width > kMaxColumnWidth - 1) {
            s.text += QChar(0x2026);
            s.width += 1;
            break;
        }
        s.text += p.text;
        s.width += p.width;
    }
    return s;
}

void pad(std::string& out, const Shown& s, int width, bool right)
{
    const std::string spaces(static_cast<std::size_t>(std::max(0, width - s.width)), ' ');
    if (right)
        out += spaces;
    out += s.text.toStdString();
    if (!right)
        out += spaces;
}

bool isNumber(const cds::Cell& c)
{
    switch (c.kind()) {
    case cds::Cell::Kind::Integer:
    case cds::Cell::Kind::Unsigned:
    case cds::Cell::Kind::Float:
    case cds::Cell::Kind::Decimal:
        return true;
    default:
        return false;
    }
}

// Adds the size where the type's name alone would not tell a 4-byte integer from an 8-byte one.
std::string typeText(const cds::Field& f)
{
    std::string t = cds::typeName(f.type);
    switch (f.type) {
    case cds::FieldType::Integer:
    case cds::FieldType::Unsigned:
    case cds::FieldType::Float:
        t += "/" + std::to_string(f.size);
        break;
    default:
        break;
    }
    return t;
}

std::string table(const std::vector<std::vector<Shown>>& rows, const std::vector<bool>& rightAligned)
{
    // rightAligned sets the number of columns; a row with more cells than that would index past
    // the end of widths.
    std::vector<int> widths(rightAligned.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].width);
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c)
                line += "  ";
            // The first row is the header and stays left-aligned even over a right-aligned column.
            pad(line, rows[r][c], widths[c], r > 0 && rightAligned[c]);
        }
        // Drops the padding after the last text, so lines do not end in spaces.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
        if (r == 0) {
            std::string rule;
            for (std::size_t c = 0; c < widths.size(); ++c)
                rule += (c ? "  " : "") + std::string(static_cast<std::size_t>(widths[c]), '-');
            out += rule + "\n";
        }
    }
    return out;
}

Shown plain(const std::string& s) { return shown(QString::fromStdString(s)); }

} // namespace

std::string describePacket(const cds::Packet& packet, const data::TextCodec& fileCodec)
{
    std::string out = std::to_string(packet.fields.size()) + " fields, " + std::to_string(packet.rows.size())
                      + " rows";
    if (packet.lcid)
        out += ", LCID " + std::to_string(*packet.lcid);
    out += ", text shown as code page " + std::to_string(fileCodec.codePage()) + "\n\n";

    std::vector<std::vector<Shown>> fields{{plain("#"), plain("Name"), plain("Type"), plain("Width"), plain("Flags"),
                                            plain("Subtype")}};
    for (std::size_t i = 0; i < packet.fields.size(); ++i) {
        const cds::Field& f = packet.fields[i];
        std::string flags;
        if (f.required()) flags += "required ";
        if (f.readOnly()) flags += "readonly ";
        if (f.hidden()) flags += "hidden ";
        if (!flags.empty())
            flags.pop_back();
        fields.push_back({plain(std::to_string(i + 1)), shown(fileCodec.decode(f.name)), plain(typeText(f)),
                          plain(f.width ? std::to_string(f.width) : ""), plain(flags),
                          shown(fileCodec.decode(f.subtype))});
    }
    out += table(fields, {true, false, false, true, false, false});
    out += "\n";

    // Starts with one empty row, which the field names fill as the header.
    std::vector<std::vector<Shown>> rows(1);
    std::vector<bool> right(packet.fields.size(), false);
    for (const cds::Field& f : packet.fields)
        rows[0].push_back(shown(fileCodec.decode(f.name)));
    for (const cds::Row& row : packet.rows) {
        std::vector<Shown> line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line.push_back(shown(cds::cellToText(row[c], fileCodec)));
            // Alignment follows the cells, not the field type: one numeric cell turns the column
            // right, and a column of nulls stays left. A row must not hold more cells than there
            // are fields, as right has one entry per field.
            if (isNumber(row[c]))
                right[c] = true;
        }
        rows.push_back(std::move(line));
    }
    out += table(rows, right);
    return out;
}

} // namespace varnok::cdstool
