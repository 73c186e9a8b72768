#pragma once

#include "data/errors.h"
#include "documents/core/document.h"
#include "documents/results/lines.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::documents::results {

/// How a count was taken; the letters are PT_COUNT.KIND.
enum class CountKind : char {
    Typed = 'T',           ///< typed in the grid: moves the count from what the clerk saw to what was typed
    Scanned = 'S',         ///< a scan: adds its quantity
    Terminal = 'P',        ///< from the count terminal, added
    TerminalReplace = 'R', ///< from the count terminal, replacing the count
    Cleared = 'X',         ///< the count taken back: the line is not counted
};

/// One count not yet saved. Typed, scanned and terminal counts carry the quantity they add,
/// a replacing one the new count, a cleared one nothing.
struct CountEntry {
    LineKey key;
    CountKind kind = CountKind::Typed;
    std::optional<double> qty;
};

/// Whether typing `typed` over a line that shows `shown` is a count at all: only a change of
/// what the line shows is.
inline bool isChange(std::optional<double> shown, std::optional<double> typed) { return shown != typed; }

/// The count of a line after `entries` (in order) starting from `count`: adding kinds add to
/// it (a line not counted starts from 0), a replacing one sets it, a cleared one empties it.
std::optional<double> applyEntry(std::optional<double> count, const CountEntry& entry);

/// The counts a window has taken since it last saved, in the order taken, and the found lines
/// they need. Typed counts of one line since the last save are kept as one entry.
class PendingCounts {
public:
    /// A count typed over a line that showed `shown`: empty text means not counted. False when
    /// it is no change (isChange), and nothing is taken.
    bool typed(const LineKey& key, std::optional<double> shown, std::optional<double> typed);
    void add(const CountEntry& entry);
    /// A line to insert before the counts (a found one).
    void addLine(const ResultLine& line) { newLines_.push_back(line); }

    /// The moment entries are stamped with, in milliseconds: the documents' clock (now()).
    std::int64_t timeNow() const;

    bool empty() const { return entries_.empty() && newLines_.empty(); }
    int size() const { return static_cast<int>(entries_.size()); }
    const std::vector<CountEntry>& entries() const { return entries_; }
    /// When each entry was typed or scanned, by `clock`.
    const std::vector<std::int64_t>& takenAt() const { return takenAt_; }
    const std::vector<ResultLine>& newLines() const { return newLines_; }
    void clear();

private:
    std::vector<CountEntry> entries_;
    std::vector<std::int64_t> takenAt_;
    std::vector<ResultLine> newLines_;
    LineKey lastTyped_;
    bool lastIsTyped_ = false;
};

using documents::CountsRefused;

/// A pending count or found line the server refused to store, and why.
struct SetAside {
    LineKey key;
    std::optional<CountEntry> entry; ///< none: the found line itself
    data::DatabaseFailure failure;
};

/// How often long work on the results tables tells its progress: every this many rows.
inline constexpr std::size_t kTellEvery = 256;

/// Saves the counts of `document`: the found lines and one PT_COUNT row per entry (stamped with
/// the moment it was taken: the server's time less how long it waited), in one transaction
/// with the document's header locked; the server's triggers stamp each entry and move PT_QTY
/// and ER_QTY of the lines it names.
/// Workstations saving counts of one document at the same time take turns on that lock; a
/// turn lost to another workstation is tried again from the start, so no count is lost and
/// none counts twice. Throws CountsRefused when the document has been adjusted or has no
/// header, or when a line an entry names is gone; nothing is saved then and `pending` is
/// left as it was. Clears `pending` once the counts are stored.
/// A count goes to one line of its key; the key's other lines are counted as 0 with it, so
/// that its count is summed once against all their quantities on hand. `lines`, when given,
/// tells which keys name one line only and spares them that step. `saving`, when given, is
/// told the entries stored so far of all of them, every few hundred.
///
/// An entry or a found line the server refuses (a trigger's refusal, a rule of the database, a
/// text or a number its column cannot take) is set aside: nothing of it is stored, the other
/// entries are, and it is returned with its failure instead of staying pending, so that it
/// blocks neither this save nor the next. A found line set aside takes its entries with it.
std::vector<SetAside> saveCounts(data::Connection& connection, const std::string& document, const std::string& user,
                                 PendingCounts& pending, const ResultLines* lines = nullptr,
                                 const std::function<void(std::size_t done, std::size_t total)>& saving = {});

/// Entries that set every line not counted to 0: one per key whose lines are all uncounted.
std::vector<CountEntry> uncountedToZero(const ResultLines& lines);

/// The PT_COUNT rows of one line, in the order they were saved.
struct StoredEntry {
    std::string user;
    CountKind kind = CountKind::Typed;
    std::optional<double> qty;
    std::string at; ///< "YYYY/MM/DD hh:mm:ss"
};
std::vector<StoredEntry> entriesOf(data::Connection& connection, const std::string& document, const LineKey& key);

} // namespace varnok::documents::results
