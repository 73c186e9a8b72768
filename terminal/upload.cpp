/*
 * Reads an upload file and parses it into records with Big5 cells, plus a capped list of refused
 * lines with reasons. readUpload loads the bytes under a size cap and hands them to parseUpload,
 * which settles encoding, line ending, delimiter and columns before it takes data lines. Trouble
 * with the file as a whole, such as an unusable header, throws UploadError, while trouble with a
 * single line only rejects that line. Column names are brought to one canonical spelling by
 * canonicalColumn first, so later code can compare them exactly.
 */
#include "terminal/upload.h"

#include "data/textcodec.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::terminal {
namespace {

// Maps a caption, held as UTF-8, to the canonical column name; canonicalColumn compares captions
// without regard to case.
struct Alias {
    const char* name;
    const char* column;
};

// Captions a person may type into a header line made by hand.
const Alias kAliases[] = {
    {"PROD_ID", kProductColumn}, {"商品編號", kProductColumn}, {"貨號", kProductColumn},
    {"PUT_ID", kLocationColumn}, {"儲位", kLocationColumn},
    {"QTY", kQuantityColumn},    {"數量", kQuantityColumn},
};

// A tab is padding in a comma file but must survive in a tab file, where it separates cells.
bool isBlank(char c, char delimiter) noexcept
{
    return c == ' ' || (c == '\t' && delimiter != '\t');
}

std::string_view trimmed(std::string_view s, char delimiter) noexcept
{
    while (!s.empty() && isBlank(s.front(), delimiter))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back(), delimiter))
        s.remove_suffix(1);
    return s;
}

// Strict check, because its answer picks the decoder for the whole file. For E5 84 B2 the lead
// byte gives 5, the next 0x144 and the last 0x5132, which is within range for three bytes.
bool isValidUtf8(std::string_view s) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned cp = 0;
        // C0 and C1 are left out as lead bytes: they could only start an overlong form of an ASCII
        // character.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, cp = c & 0x07u;
        } else {
            return false;
        }
        // The lead byte counts too: with one byte left and one more needed, 1 <= 1 refuses the
        // text before p[1] is read.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3Fu);
        }
        // Refuses overlong forms, surrogates and values beyond Unicode. E0 80 80, for example,
        // decodes to 0, below the minimum of 0x800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// Splits one line into cells; a cell may be quoted ("a,b" and "" for a quote inside).
// Nothing when a quote is left open or text follows a closing quote.
std::optional<std::vector<std::string>> splitLine(std::string_view line, char delimiter)
{
    // The line A1, "5""x", gives three cells: A1, then 5"x, then an empty one for the delimiter at
    // the end.
    std::vector<std::string> cells;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        std::size_t j = i;
        while (j < n && isBlank(line[j], delimiter))
            ++j;
        if (j < n && line[j] == '"') {
            std::string value;
            std::size_t k = j + 1;
            while (true) {
                std::size_t q = line.find('"', k);
                if (q == std::string_view::npos)
                    return std::nullopt;
                value.append(line.substr(k, q - k));
                // Two quotes in a row stand for one quote inside the cell, so the search for the
                // closing quote goes on behind them.
                if (q + 1 < n && line[q + 1] == '"') {
                    value.push_back('"');
                    k = q + 2;
                    continue;
                }
                k = q + 1;
                break;
            }
            while (k < n && isBlank(line[k], delimiter))
                ++k;
            // After the closing quote only padding may come before the delimiter or the end of the
            // line.
            if (k < n && line[k] != delimiter)
                return std::nullopt;
            cells.push_back(std::move(value));
            i = k;
        } else {
            std::size_t d = line.find(delimiter, i);
            std::size_t stop = d == std::string_view::npos ? n : d;
            std::string_view cell = trimmed(line.substr(i, stop - i), delimiter);
            // A quote inside an unquoted cell makes the line ambiguous, so the whole line is
            // refused.
            if (cell.find('"') != std::string_view::npos)
                return std::nullopt;
            cells.emplace_back(cell);
            i = stop;
        }
        // At this point i is at a delimiter or at the end of the line; the end means that the last
        // cell is complete.
        if (i >= n)
            break;
        ++i; // the delimiter; a delimiter at the end leaves one more, empty cell
        if (i == n) {
            cells.emplace_back();
            break;
        }
    }
    return cells;
}

// U+FFFD counts as well, since decoders put it where bytes could not be read. A tab or line break
// also counts as a control character.
bool hasControl(const QString& s) noexcept
{
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFD)
            return true;
    }
    return false;
}

bool isAscii(std::string_view s) noexcept
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool isAsciiPrintable(std::string_view s) noexcept
{
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F)
            return false;
    return true;
}

// The cell as Big5, or nothing when its text is broken or has no Big5 form.
std::optional<std::string> toBig5Cell(std::string_view cell, bool utf8)
{
    // ASCII bytes are the same in both encodings, so such a cell skips the codec. An empty cell
    // passes here too.
    if (isAscii(cell)) {
        if (!isAsciiPrintable(cell))
            return std::nullopt;
        return std::string(cell);
    }
    if (utf8) {
        QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
        if (hasControl(text))
            return std::nullopt;
        std::string big5 = data::toBig5(text);
        // A character without a Big5 form does not survive the way there and back, so the
        // comparison catches it.
        if (data::fromBig5(big5) != text)
            return std::nullopt;
        return big5;
    }
    // Decoding drops a lone lead byte and misreads others; a cell that does not come back as
    // the same bytes was not Big5.
    QString text = data::fromBig5(cell);
    if (hasControl(text) || data::toBig5(text) != cell)
        return std::nullopt;
    return std::string(cell);
}

// Accepts "12", "-3" and "12.5"; refuses "+3", ".5", "5." and "1e3". The limit of 15 characters
// includes the sign and the point.
bool isQuantity(std::string_view s) noexcept
{
    if (s.size() > 15)
        return false;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (digits == 0)
        return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        std::size_t decimals = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++decimals;
        if (decimals == 0)
            return false;
    }
    return i == s.size();
}

// Makes a refused line fit for a table cell and for the tab-separated report: tabs become spaces
// and other control characters U+FFFD.
QString displayText(std::string_view line, bool utf8)
{
    constexpr qsizetype kShown = 200;
    // A UTF-8 character takes at most 4 bytes, so 800 bytes are enough to fill the 200 shown
    // without decoding a very long line.
    std::string_view part = line.substr(0, 4 * kShown);
    QString text = utf8 ? QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()))
                        : data::fromBig5(part);
    if (text.size() > kShown || part.size() < line.size())
        text = text.left(kShown) + QStringLiteral("…");
    for (QChar& c : text) {
        char16_t u = c.unicode();
        if (u == '\t')
            c = QLatin1Char(' ');
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(0xFFFD);
    }
    return text;
}

QString decodeName(std::string_view bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) : data::fromBig5(bytes);
}

QString errnoText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("找不到檔案");
    case EACCES:
    case EPERM:
        return QStringLiteral("沒有讀取權限");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

QString Upload::fileName() const
{
    return QFileInfo(path).fileName();
}

// A column of -1, or one past the record's cells, gives an empty view. The view points into the
// record and is valid only while that cell lives unchanged.
std::string_view Upload::cell(const Record& record, int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= record.cells.size())
        return {};
    return record.cells[static_cast<std::size_t>(column)];
}

// A known caption becomes its column constant, so "貨號" and "prod_id" both give the product column.
// Other names come back trimmed, their case kept.
QString canonicalColumn(QStringView name)
{
    QString n = name.trimmed().toString();
    for (const Alias& a : kAliases) {
        if (n.compare(QString::fromUtf8(a.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(a.column);
    }
    return n;
}

// Empty parts are kept, so "PROD_ID,,QTY" yields an empty second name, which columnProblem then
// reports.
std::vector<QString> parseColumnList(QStringView text)
{
    std::vector<QString> columns;
    QString t = text.toString();
    t.replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString& part : t.split(QLatin1Char(',')))
        columns.push_back(canonicalColumn(part));
    return columns;
}

// Returns the first problem found, or an empty string when the columns can be used. The names
// should already be canonical, because the product column is matched exactly.
QString columnProblem(const std::vector<QString>& columns)
{
    int products = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString& c = columns[i];
        if (c.isEmpty())
            return QStringLiteral("第 %1 欄沒有名稱").arg(i + 1);
        if (hasControl(c) || c.contains(QLatin1Char('"')))
            return QStringLiteral("第 %1 欄的名稱含有無法使用的字元").arg(i + 1);
        // The limit applies to the Big5 bytes, not to characters, and the name must also come back
        // unchanged from Big5.
        if (data::toBig5(c).size() > kColumnNameBytes || data::fromBig5(data::toBig5(c)) != c)
            return QStringLiteral("欄名「%1」無法使用（最多 %2 位元組的 Big5 文字）").arg(c, QString::number(kColumnNameBytes));
        for (std::size_t k = 0; k < i; ++k) {
            if (columns[k].compare(c, Qt::CaseInsensitive) == 0)
                return QStringLiteral("欄名「%1」重複").arg(c);
        }
        if (c == QLatin1String(kProductColumn))
            ++products;
    }
    // parseUpload relies on this check: it indexes each record by the product column, which
    // therefore has to exist. The location column is optional.
    if (products == 0)
        return QStringLiteral("沒有商品編號欄（PROD_ID）");
    return {};
}

// An unknown class gives an empty list, which columnProblem refuses for want of a product column.
std::vector<QString> layoutForClass(int terminalClass)
{
    switch (terminalClass) {
    case 1:
        return {kProductColumn, kQuantityColumn};
    case 2:
        return {kLocationColumn, kProductColumn, kQuantityColumn};
    case 3:
        return {kLocationColumn, kProductColumn, kQuantityColumn, QStringLiteral("SCAN_TIME")};
    default:
        return {};
    }
}

QString columnLabel(const QString& column)
{
    if (column == QLatin1String(kProductColumn))
        return QStringLiteral("商品編號");
    if (column == QLatin1String(kLocationColumn))
        return QStringLiteral("儲位");
    if (column == QLatin1String(kQuantityColumn))
        return QStringLiteral("數量");
    if (column == QLatin1String("SCAN_TIME"))
        return QStringLiteral("掃描時間");
    return column;
}

Upload parseUpload(std::string_view bytes, const QString& path, const ReadOptions& options)
{
    Upload up;
    up.path = path;
    // Hashed before the marks at the end and the byte order mark are cut off, so the digest stands
    // for the file's exact bytes, whatever its name.
    up.digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                         QCryptographicHash::Sha256)
                    .toHex();
    const QString name = up.fileName();
    if (bytes.size() > kMaxUploadBytes)
        throw UploadError(QStringLiteral("上傳檔「%1」太大，上限為 %2 MB").arg(name, QString::number(kMaxUploadBytes >> 20)).toStdString());

    // Old terminals end their files with the DOS end-of-file mark.
    while (!bytes.empty() && bytes.back() == '\x1A')
        bytes.remove_suffix(1);
    // The choice holds for the whole file: a single invalid sequence makes all of it Big5. Plain
    // ASCII counts as UTF-8.
    const bool utf8 = isValidUtf8(bytes);
    up.encoding = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Big5");
    // Left in place, the byte order mark would become part of the first cell, and a header name
    // there would not be recognised.
    if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // A lone CR ends lines only when the file has no LF at all. With CRLF the LF ends the line and
    // the CR is cut off below.
    const char lineEnd = bytes.find('\n') == std::string_view::npos && bytes.find('\r') != std::string_view::npos ? '\r' : '\n';

    char delimiter = options.delimiter == Delimiter::Tab ? '\t' : ',';
    bool started = false;

    // Goes on counting after the list is full, so rejectCount can exceed rejects.size().
    auto reject = [&](int line, QString reason, std::string_view text) {
        ++up.rejectCount;
        if (up.rejects.size() < kMaxListedRejects)
            up.rejects.push_back({line, std::move(reason), displayText(text, utf8)});
    };

    // Runs once per file, with names that columnProblem has accepted, before a data line is taken.
    auto setColumns = [&](std::vector<QString> columns) {
        up.columns = std::move(columns);
        for (std::size_t i = 0; i < up.columns.size(); ++i) {
            if (up.columns[i] == QLatin1String(kProductColumn))
                up.productColumn = static_cast<int>(i);
            else if (up.columns[i] == QLatin1String(kLocationColumn))
                up.locationColumn = static_cast<int>(i);
        }
    };

    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t stop = bytes.find(lineEnd, pos);
        if (stop == std::string_view::npos)
            stop = bytes.size();
        std::string_view line = bytes.substr(pos, stop - pos);
        pos = stop + 1;
        // Blank lines count as well, so the reported number matches the line's place in the file.
        ++lineNo;
        if (lineEnd == '\n' && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // With '\0' as delimiter tabs are blank too, so a line of nothing but tabs is skipped even
        // in a tab-separated file.
        if (trimmed(line, '\0').empty())
            continue;
        // Tested before the first line is interpreted: an overlong first line is rejected, and the
        // next usable line is examined for a header instead.
        if (line.size() > kMaxLineBytes) {
            reject(lineNo, QStringLiteral("資料行過長"), line);
            continue;
        }

        if (!started) {
            started = true;
            // Tab is chosen only when the line has a tab and no comma; a line with both, or with
            // neither, means comma.
            if (options.delimiter == Delimiter::Auto)
                delimiter = line.find('\t') != std::string_view::npos && line.find(',') == std::string_view::npos ? '\t' : ',';
            auto cells = splitLine(line, delimiter);
            std::vector<QString> names;
            bool namesProduct = false;
            if (cells) {
                for (const std::string& c : *cells) {
                    names.push_back(canonicalColumn(decodeName(c, utf8)));
                    namesProduct = namesProduct || names.back() == QLatin1String(kProductColumn);
                }
            }
            // Without a setting, the line is a header when one of its cells names the product
            // column. If its quotes do not match, no names are found, so it is treated as data and
            // rejected below.
            if (options.hasHeader.value_or(namesProduct)) {
                QString problem = cells ? columnProblem(names) : QStringLiteral("引號未成對");
                if (!problem.isEmpty())
                    throw UploadError(QStringLiteral("上傳檔「%1」第 %2 行的標題無法使用：%3").arg(name, QString::number(lineNo), problem).toStdString());
                setColumns(std::move(names));
                continue;
            }
            // The configured layout is checked only when it is needed; a file with its own header
            // never uses it. The current line then goes on as data.
            QString problem = columnProblem(options.layout);
            if (!problem.isEmpty())
                throw UploadError(QStringLiteral("上傳檔「%1」沒有標題行，而設定的欄位順序無法使用：%2").arg(name, problem).toStdString());
            setColumns(options.layout);
        }

        auto cells = splitLine(line, delimiter);
        if (!cells) {
            reject(lineNo, QStringLiteral("引號未成對"), line);
            continue;
        }
        // An extra delimiter at the end counts as a cell: "A1,5," has three cells and is refused
        // when two columns are expected.
        if (cells->size() != up.columns.size()) {
            reject(lineNo, QStringLiteral("欄位數不符：應有 %1 欄，實有 %2 欄").arg(QString::number(up.columns.size()), QString::number(cells->size())), line);
            continue;
        }
        Record rec;
        rec.line = lineNo;
        rec.cells.reserve(cells->size());
        QString problem;
        // Stops at the first problem, so a line is reported with one reason even when several
        // cells are bad.
        for (std::size_t i = 0; i < cells->size() && problem.isEmpty(); ++i) {
            std::optional<std::string> big5 = toBig5Cell((*cells)[i], utf8);
            const QString& column = up.columns[i];
            if (!big5) {
                problem = QStringLiteral("「%1」的文字無法辨識或無法以 Big5 表示").arg(columnLabel(column));
                break;
            }
            // Limits are in Big5 bytes, where a Chinese character takes two.
            const std::size_t limit = column == QLatin1String(kProductColumn) ? kProductIdBytes
                : column == QLatin1String(kLocationColumn)                      ? kLocationBytes
                                                                                : kOtherCellBytes;
            if (big5->size() > limit)
                problem = QStringLiteral("「%1」超過 %2 位元組").arg(columnLabel(column), QString::number(limit));
            else if (column == QLatin1String(kQuantityColumn) && !big5->empty() && !isQuantity(*big5))
                problem = QStringLiteral("數量不是數字");
            rec.cells.push_back(std::move(*big5));
        }
        // The test of problem must come first: a line that failed early may have fewer cells, and
        // the product index could then lie past the end.
        if (problem.isEmpty() && rec.cells[static_cast<std::size_t>(up.productColumn)].empty())
            problem = QStringLiteral("缺少商品編號");
        if (!problem.isEmpty()) {
            reject(lineNo, problem, line);
            continue;
        }
        up.records.push_back(std::move(rec));
    }
    return up;
}

// Checks and reads through one descriptor, so the file that was checked is the file that is read,
// even if the path is replaced meanwhile.
Upload readUpload(const QString& path, const ReadOptions& options)
{
    const QString name = QFileInfo(path).fileName();
    const QByteArray native = QFile::encodeName(path);
    // Not blocking: a path naming a pipe or a device must not hang the import.
    int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw UploadError(QStringLiteral("無法開啟上傳檔「%1」：%2").arg(path, errnoText(errno)).toStdString());
    // Closes the descriptor on each way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw UploadError(QStringLiteral("「%1」不是一般檔案").arg(path).toStdString());
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::size_t>(st.st_size) > kMaxUploadBytes)
        throw UploadError(QStringLiteral("上傳檔「%1」太大（%2 MB），上限為 %3 MB")
                              .arg(name, QString::number(static_cast<double>(st.st_size) / (1 << 20), 'f', 1),
                                   QString::number(kMaxUploadBytes >> 20))
                              .toStdString());
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Only a read of zero bytes ends the loop. A file of 100 bytes fills the buffer, which grows
    // to 65636; the next read returns 0 and the buffer is cut back to 100. Growth that slips past
    // the check in the loop meets the same cap in parseUpload.
    while (true) {
        if (got == bytes.size()) {
            // The file may have grown since fstat; read on up to the cap.
            if (bytes.size() > kMaxUploadBytes)
                throw UploadError(QStringLiteral("上傳檔「%1」太大，上限為 %2 MB").arg(name, QString::number(kMaxUploadBytes >> 20)).toStdString());
            bytes.resize(bytes.size() + 65536);
        }
        ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw UploadError(QStringLiteral("無法讀取上傳檔「%1」：%2").arg(path, errnoText(errno)).toStdString());
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return parseUpload(bytes, path, options);
}

} // namespace varnok::terminal
