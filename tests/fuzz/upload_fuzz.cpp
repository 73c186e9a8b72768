// libFuzzer entry for terminal uploads: any bytes, read with options chosen by the first byte.
// Whatever the file holds, reading either refuses the file as a whole (UploadError) or gives
// records that the import can take as they are: one cell per column, a product id, cells
// within their columns' widths, quantities that are numbers; and every other line counted as a
// reject.

#include "terminal/upload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace varnok::terminal;

// Aborting is what makes a broken rule visible: libFuzzer takes the abort as a crash and keeps the
// input that led to it.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Takes an optional minus, at least one digit, then optionally a point that needs digits after it.
// "-12.50" passes; "", "-", ".5", "5." and "+5" do not.
bool plainDecimal(std::string_view s)
{
    std::size_t i = s.substr(0, 1) == "-" ? 1 : 0;
    const std::size_t whole = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == whole)
        return false;
    if (i < s.size() && s[i] == '.') {
        const std::size_t point = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == point)
            return false;
    }
    return i == s.size();
}

// Reads the byte as three digits: the remainder by 3 picks the delimiter, the next by 3 the
// header, the next by 5 the layout. For 37 these are 1 (comma), 0 (header left as ReadOptions has
// it) and 4 (the layout of a quantity column alone).
ReadOptions optionsFor(std::uint8_t pick)
{
    ReadOptions o;
    o.delimiter = pick % 3 == 0 ? Delimiter::Auto : pick % 3 == 1 ? Delimiter::Comma : Delimiter::Tab;
    switch ((pick / 3) % 3) {
    case 1:
        o.hasHeader = true;
        break;
    case 2:
        o.hasHeader = false;
        break;
    default:
        break;
    }
    // A preset layout, none, or one that cannot serve (no product column).
    const int layout = (pick / 9) % 5;
    if (layout < 4)
        o.layout = layoutForClass(layout);
    else
        o.layout = {QString::fromLatin1(kQuantityColumn)};
    return o;
}

std::size_t limitOf(const QString& column)
{
    if (column == QLatin1String(kProductColumn))
        return kProductIdBytes;
    if (column == QLatin1String(kLocationColumn))
        return kLocationBytes;
    return kOtherCellBytes;
}

void check(const Upload& up, std::size_t lines)
{
    if (up.encoding != QLatin1String("UTF-8") && up.encoding != QLatin1String("Big5"))
        fail("the encoding is " + up.encoding.toStdString());
    // Beyond kMaxListedRejects only the count grows, so the list must then be exactly that long.
    if (up.rejects.size() != std::min(up.rejectCount, kMaxListedRejects))
        fail("the listed rejects do not match their count");
    if (up.records.size() + up.rejectCount > lines)
        fail("more records and rejects than lines");
    // The product column is demanded only once there are records.
    if (up.records.empty())
        return;
    if (up.productColumn < 0 || static_cast<std::size_t>(up.productColumn) >= up.columns.size())
        fail("records without a product column");
    // Starting from 0 with a strict comparison, this also demands line numbers of at least 1 and
    // no line used twice.
    int last = 0;
    for (const Record& r : up.records) {
        if (r.line <= last)
            fail("record lines are not in order");
        last = r.line;
        if (r.cells.size() != up.columns.size())
            fail("a record of " + std::to_string(r.cells.size()) + " cells under " +
                 std::to_string(up.columns.size()) + " columns");
        if (up.cell(r, up.productColumn).empty())
            fail("a record without a product id");
        // Indexing the columns by cell relies on the equal sizes checked above. Widths are in
        // bytes, and an empty quantity is allowed.
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            if (r.cells[i].size() > limitOf(up.columns[i]))
                fail("a cell wider than its column " + up.columns[i].toStdString());
            if (up.columns[i] == QLatin1String(kQuantityColumn) && !r.cells[i].empty() && !plainDecimal(r.cells[i]))
                fail("a quantity that is no number: " + r.cells[i]);
        }
        // One index before the record and one past its end must both read as empty.
        if (!up.cell(r, -1).empty() || !up.cell(r, static_cast<int>(r.cells.size())).empty())
            fail("a cell outside the record");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte is not part of the upload, so an input of one byte is an empty file.
    const ReadOptions options = optionsFor(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // An upper bound, as CR LF counts twice: "a\r\nb" gives 3.
    std::size_t lines = 1;
    for (char c : bytes)
        lines += c == '\n' || c == '\r';
    // Only UploadError counts as a refusal; another exception escapes and ends the run.
    try {
        check(parseUpload(bytes, QStringLiteral("/fuzz/upload.csv"), options), lines);
    } catch (const UploadError& e) {
        if (std::string_view(e.what()).find("upload.csv") == std::string_view::npos)
            fail(std::string("a refusal that does not name the file: ") + e.what());
    }
    return 0;
}
