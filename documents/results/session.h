#pragma once

#include "documents/core/document.h"
#include "documents/core/workstation.h"
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "documents/results/lines.h"
#include "documents/results/review.h"
#include "documents/results/scan.h"
#include "documents/results/terminalcounts.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::data {
class Connection;
}

namespace varnok::documents::results {

/// What a count terminal's file gave a session.
struct TerminalTake {
    int records = 0;    ///< the records of the file
    int products = 0;   ///< their sums per product and location, each taken as a count
    int foundLines = 0; ///< lines its codes added
    int unusable = 0;   ///< records nothing could be counted by: the driver's and ours
    std::vector<TerminalProblem> problems; ///< ours, for the clerk
    /// Every record or upload line nothing could count, ours then the driver's listed ones,
    /// for the clerk whether or not the driver showed its own in a dialog.
    std::vector<TerminalReject> rejects;
};

/// The lines nobody counted, as counts of 0 that would set them.
struct Uncounted {
    std::vector<CountEntry> entries; ///< one per key
    std::size_t lines = 0;           ///< the lines they count, as the totals count lines
};

/// The count session of one document: its lines, the counts taken and not yet saved, its
/// tolerance and whether its stock was adjusted, with what a clerk does to them. It is the one
/// owner of those lines: everything that changes one says so (lineChanged, linesReset), so what
/// shows them follows and never writes them itself. It has no widgets; the window checks the
/// clerk's rights before it asks.
///
/// Counting (typeCount, scan, takeTerminalFile, setToZero) is refused with CountsRefused
/// without a document and once the document's stock was adjusted (requireCountsOpen).
class CountSession : public QObject {
    Q_OBJECT
public:
    explicit CountSession(data::Connection& connection, QObject* parent = nullptr);

    /// Who counts: the user stamped on the counts, the marks and the adjustment.
    void setWorkstation(const Workstation& workstation) { workstation_ = workstation; }
    const Workstation& workstation() const { return workstation_; }

    // --- the document -------------------------------------------------------------------------
    /// Opens `document` (its number's bytes; empty: none) of `warehouse`: its lines, tolerance
    /// and adjustment. The counts not saved are dropped: save them first.
    void open(const std::string& document, const std::string& warehouse);
    /// Told how far a read of the lines has come, every few thousand lines (ResultLines::load):
    /// reading a large document is long work.
    std::function<void(std::size_t done)> onReading;

    const std::string& document() const { return document_; }
    const std::string& warehouse() const { return warehouse_; }
    const ResultLines& lines() const { return lines_; }
    const PendingCounts& pending() const { return pending_; }
    const Tolerance& tolerance() const { return tolerance_; }
    const std::optional<AdjustmentRecord>& adjustment() const { return adjustment_; }
    /// Whether counts, the tolerance and marks may be taken: a document not yet adjusted.
    bool countsOpen() const { return !document_.empty() && !adjustment_; }
    /// Throws CountsRefused unless countsOpen(), saying why.
    void requireCountsOpen() const;

    // --- counting -----------------------------------------------------------------------------
    /// Whether `typed` over line `line` is a count at all (isChange).
    bool changes(int line, std::optional<double> typed) const { return isChange(lines_.at(line).ptQty(), typed); }
    /// A count typed over line `line` (empty: taken back, not counted). False when it is no
    /// change, and nothing is taken.
    bool typeCount(int line, std::optional<double> typed);
    /// Counts what was typed or scanned into the scan box (parseScan) in `location` (Big5;
    /// empty: none); none when the text is no scan (nothing, or a quantity that is no
    /// quantity), and `refusal`, when given, says why. A correction below 0 is Refused.
    std::optional<ScanResult> scan(const QString& text, const std::string& location, QString* refusal = nullptr);
    /// Takes the count terminal's file `recordsFile` (readTerminalRecords) as counts, summed
    /// per product and location, added to the lines' counts or replacing them; the driver's
    /// own rejects, from `rejectsFile`, are counted with the records nothing could count.
    /// None when there is no file.
    std::optional<TerminalTake> takeTerminalFile(const std::string& recordsFile, const std::string& rejectsFile,
                                                 bool replace);
    /// The lines nobody counted yet.
    Uncounted uncounted() const;
    /// Takes `uncounted` as counts: its lines show 0.
    void setToZero(const Uncounted& uncounted);
    /// Saves the pending counts (saveCounts) and reads the lines anew; returns how many were
    /// saved. `saving` is told the counts stored so far of all, every few hundred. A refusal
    /// of the save keeps every pending count; the entries and found lines the server refused
    /// one by one are set aside (setAside) and pending no more.
    int save(const std::function<void(std::size_t done, std::size_t total)>& saving = {});
    /// What the last save set aside, with why.
    const std::vector<SetAside>& setAside() const { return setAside_; }

    // --- review -------------------------------------------------------------------------------
    /// Keeps `tolerance` as the document's.
    void setTolerance(const Tolerance& tolerance);
    /// Marks the lines beyond `tolerance` (from now on the one shown, not kept) for a recount;
    /// returns how many keys it marked, none when no line is beyond it.
    std::size_t markBeyond(const Tolerance& tolerance);

    // --- adjustment ---------------------------------------------------------------------------
    /// What adjusting the document would move now. A document adjusted meanwhile elsewhere is
    /// refused (CountsRefused), and the session shows it adjusted from then on. `reading` is told
    /// the count entries read so far of all, every few hundred.
    AdjustmentPreview previewAdjustment(const std::function<void(std::size_t done, std::size_t total)>& reading = {});
    /// Marks every line of the products of `movements` whose book moved during their count
    /// (Movement::bookChanged) or that another document adjusted since their count here
    /// (Movement::adjustedMeanwhile) for a recount, and reads the lines anew; returns how many
    /// keys it marked, none when there are no such products.
    std::size_t markChangedForRecount(const std::vector<Movement>& movements);
    /// Moves the stock by the differences (adjustStock) as of today, and opens the document
    /// again; returns the movements. `moving` is told the movements made so far.
    int adjust(const std::function<void(std::size_t made)>& moving = {}, bool leaveOutChanged = false);

signals:
    /// Line `line` changed, or was appended (a found line: the last of lines()).
    void lineChanged(int line);
    /// The lines were read anew or changed in bulk.
    void linesReset();
    /// The pending counts changed: taken, saved or dropped.
    void pendingChanged();
    /// Another document was opened, or the adjustment of this one became known: what may be
    /// done with it changed.
    void documentChanged();

private:
    ScanContext context(const std::string& location) const;
    /// The lines anew, with what other workstations saved meanwhile, once this session's own
    /// counts are saved.
    void reload();
    /// Reads the document's lines anew.
    void readLines();

    data::Connection& connection_;
    Workstation workstation_;
    std::string document_;
    std::string warehouse_;
    ResultLines lines_;
    PendingCounts pending_;
    std::vector<SetAside> setAside_;
    Tolerance tolerance_;
    std::optional<AdjustmentRecord> adjustment_;
};

} // namespace varnok::documents::results
