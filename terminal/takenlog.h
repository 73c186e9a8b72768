#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace varnok::terminal {

struct Upload;

/// The digests of the uploads already taken into a count, so that a file dropped twice by the
/// cradle is not counted twice. One line per upload: "<sha256 hex> <taken at> <file name>".
class TakenLog {
public:
    /// Reads the log; a missing or unreadable one is an empty log.
    explicit TakenLog(std::string path);

    /// When an upload of this content was taken ("yyyy/MM/dd HH:mm:ss"), or nothing.
    std::optional<QString> takenAt(const QByteArray& digest) const;

    /// Records the uploads as taken now; the file keeps the latest kKeptEntries. Throws
    /// std::runtime_error naming the file when it cannot be written.
    void add(const std::vector<Upload>& uploads);
    /// Puts back the file as it was before the last add().
    void undo();

    static constexpr std::size_t kKeptEntries = 5000;

private:
    void write(const QByteArray& bytes) const;

    struct Entry {
        QByteArray digest;
        QString takenAt;
        QByteArray line;
    };
    struct State {
        bool exists = false;
        QByteArray bytes;
        std::vector<Entry> entries;
    };

    std::string path_;
    State state_;
    State before_;
};

} // namespace varnok::terminal
