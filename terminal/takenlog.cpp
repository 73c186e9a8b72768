/*
 * Keeps a text file of upload digests and answers whether some content was taken before. The
 * constructor loads the file once, and lookups then use the copy in memory. add() writes the whole
 * file anew and keeps the previous state, from which undo() can restore both file and memory.
 */
#include "terminal/takenlog.h"

#include "terminal/upload.h"

#include "base/files.h"

#include <QDateTime>
#include <QFile>

#include <stdexcept>

namespace varnok::terminal {
namespace {

// A larger file is not loaded and gives an empty log.
constexpr qint64 kMaxLogBytes = qint64{4} << 20;

bool isDigest(QByteArrayView s)
{
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

TakenLog::TakenLog(std::string path)
    : path_(std::move(path))
{
    QFile f(QString::fromStdString(path_));
    state_.exists = f.exists();
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLogBytes)
        return;
    state_.bytes = f.readAll();
    for (const QByteArray& line : state_.bytes.split('\n')) {
        QByteArray l = line.trimmed();
        // The length test must come first, as first(64) requires that many bytes. Lines that do
        // not begin with a digest are skipped.
        if (l.size() < 64 || !isDigest(QByteArrayView(l).first(64)))
            continue;
        QList<QByteArray> parts = l.split(' ');
        // The line splits into digest, date, time and name; spaces in the name only add parts
        // after these. A line without a time still counts as taken, with an empty text for when.
        QString when = parts.size() >= 3 ? QString::fromUtf8(parts[1] + ' ' + parts[2]) : QString();
        state_.entries.push_back({l.left(64), when, l});
    }
}

std::optional<QString> TakenLog::takenAt(const QByteArray& digest) const
{
    // Searches from the end, so content taken more than once reports its latest time.
    for (auto it = state_.entries.rbegin(); it != state_.entries.rend(); ++it)
        if (it->digest == digest)
            return it->takenAt;
    return std::nullopt;
}

void TakenLog::add(const std::vector<Upload>& uploads)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // Works on a copy: if write() throws, state_ still matches what was loaded or last written.
    std::vector<Entry> all = state_.entries;
    for (const Upload& u : uploads) {
        // The name is only for a person reading the file; keep it on its line.
        QByteArray name = u.fileName().toUtf8().replace('\n', ' ').replace('\r', ' ');
        all.push_back({u.digest, now, u.digest + ' ' + now.toUtf8() + ' ' + name});
    }
    // Drops the oldest entries first: 4999 kept plus 3 new make 5002, so the first 2 go.
    if (all.size() > kKeptEntries)
        all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kKeptEntries));
    QByteArray bytes;
    for (const Entry& e : all)
        bytes += e.line + '\n';
    write(bytes);
    before_ = std::move(state_);
    state_ = {true, std::move(bytes), std::move(all)};
}

// Expects a successful add() before it. Until then before_ says that no file existed, and the log
// would be removed.
void TakenLog::undo()
{
    if (before_.exists)
        write(before_.bytes);
    else
        QFile::remove(QString::fromStdString(path_));
    state_ = std::move(before_);
    // Both states are now equal, so a second undo() restores the same content again.
    before_ = state_;
}

void TakenLog::write(const QByteArray& bytes) const
{
    // Through the writer that replaces a file another clerk of the workstation wrote: the
    // folder is theirs to share, the file need not be writable by us.
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // replaceFile hands back a reason on failure; it becomes an exception here so that add() stops
    // before changing its state.
    if (const std::optional<std::string> why = base::replaceFile(path_, all))
        throw std::runtime_error(
            QStringLiteral("無法寫入 %1：%2").arg(QString::fromStdString(path_), QString::fromStdString(*why)).toStdString());
}

} // namespace varnok::terminal
