#pragma once

// Reading the text files a handheld count terminal uploads: one scan a line, comma or tab
// separated, UTF-8 or Big5, with a header line naming the columns or in a configured layout.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::terminal {

inline constexpr char kProductColumn[] = "PROD_ID";
inline constexpr char kLocationColumn[] = "PUT_ID";
inline constexpr char kQuantityColumn[] = "QTY";

// Widths, in Big5 bytes, of the columns the count window takes them into.
inline constexpr std::size_t kProductIdBytes = 20;
inline constexpr std::size_t kLocationBytes = 10;
// Kept below 255 so every further column keeps a one-byte length in the records file.
inline constexpr std::size_t kOtherCellBytes = 254;
inline constexpr std::size_t kColumnNameBytes = 31;
// A terminal line is a few dozen bytes; anything this long is not a scan.
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxUploadBytes = std::size_t{50} << 20;
// A file of garbage must not flood the dialog; the rest are counted.
inline constexpr std::size_t kMaxListedRejects = 10000;

enum class Delimiter { Auto, Comma, Tab };

struct ReadOptions {
    /// The columns of a file without a header line.
    std::vector<QString> layout;
    Delimiter delimiter = Delimiter::Auto;
    /// Nothing: the first line is a header when one of its cells names the product id.
    std::optional<bool> hasHeader;
};

/// One scan: its line in the file and its cells in Big5, one per column of the upload.
struct Record {
    int line = 0;
    std::vector<std::string> cells;
};

/// A line that was not taken.
struct Reject {
    int line = 0;
    QString reason;
    QString text; ///< the line as read, shortened for display
};

struct Upload {
    QString path;
    QByteArray digest; ///< SHA-256 of the content, hex
    QString encoding;  ///< "UTF-8" or "Big5"
    std::vector<QString> columns;
    int productColumn = -1;
    int locationColumn = -1; ///< -1: the layout has no location
    std::vector<Record> records;
    std::vector<Reject> rejects; ///< the first kMaxListedRejects
    std::size_t rejectCount = 0;

    QString fileName() const;
    /// The cell of `column` of a record, empty when the upload has no such column.
    std::string_view cell(const Record& record, int column) const;
};

/// The file as a whole cannot be taken (unreadable, too large, a header without product id).
/// The message names the file.
class UploadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The column a header cell or layout entry names: PROD_ID, PUT_ID and QTY (also by their
/// Chinese captions, any letter case), or the name itself without surrounding blanks.
QString canonicalColumn(QStringView name);
/// "PUT_ID,PROD_ID,QTY" (',' or ';' between names) as canonical names.
std::vector<QString> parseColumnList(QStringView text);
/// Why a column list cannot be used, or an empty text.
QString columnProblem(const std::vector<QString>& columns);
/// The preset layout of a terminal class, empty for a class we do not know.
std::vector<QString> layoutForClass(int terminalClass);
/// The caption a person reads for a column.
QString columnLabel(const QString& column);

/// Parses the content of an upload. Bad lines become rejects; only a broken header line
/// makes it throw UploadError. Nothing in the bytes can make it crash.
Upload parseUpload(std::string_view bytes, const QString& path, const ReadOptions& options);
/// Reads and parses a regular file of at most kMaxUploadBytes; UploadError otherwise.
Upload readUpload(const QString& path, const ReadOptions& options);

} // namespace varnok::terminal
