#include "documents/results/session.h"

#include "data/textcodec.h"
#include "documents/core/clock.h"

#include <filesystem>
#include <set>
#include <unordered_set>
#include <utility>

namespace varnok::documents::results {

CountSession::CountSession(data::Connection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
}

void CountSession::open(const std::string& document, const std::string& warehouse)
{
    pending_.clear();
    document_ = document;
    warehouse_ = warehouse;
    if (document_.empty()) {
        lines_.clear();
        tolerance_ = {};
        adjustment_.reset();
    } else {
        readLines();
        tolerance_ = loadTolerance(connection_, document_);
        adjustment_ = adjustmentOf(connection_, document_);
    }
    emit pendingChanged();
    emit linesReset();
    emit documentChanged();
}

void CountSession::reload()
{
    if (document_.empty())
        return;
    readLines();
    emit linesReset();
}

void CountSession::readLines()
{
    // The lines held go before the new ones are read: a frame drawn while they come (onReading)
    // shows none, rather than rows that are no longer there.
    lines_.clear();
    emit linesReset();
    try {
        lines_.load(connection_, document_, onReading);
    } catch (...) {
        // No count goes to a document whose lines are not all read: a scan would find a line
        // not yet read missing and add it again. It is open again once they are.
        document_.clear();
        tolerance_ = {};
        adjustment_.reset();
        emit linesReset();
        emit documentChanged();
        throw;
    }
}

void CountSession::requireCountsOpen() const
{
    if (document_.empty())
        throw CountsRefused(QStringLiteral("沒有盤點單據..!"));
    if (adjustment_)
        throw CountsRefused(adjustedMessage(data::fromBig5(document_)));
}

ScanContext CountSession::context(const std::string& location) const
{
    return {document_, warehouse_, location, data::toBig5(keyInTime(now()))};
}

bool CountSession::typeCount(int line, std::optional<double> typed)
{
    requireCountsOpen();
    if (!pending_.typed(lines_.at(line).key(), lines_.at(line).ptQty(), typed))
        return false;
    lines_.setCount(line, typed);
    emit lineChanged(line);
    emit pendingChanged();
    return true;
}

std::optional<ScanResult> CountSession::scan(const QString& text, const std::string& location, QString* refusal)
{
    requireCountsOpen();
    // The window holds its box to the column; a location that reached here longer is refused,
    // not cut into another location, nor left to make the server refuse the whole save.
    if (location.size() > kLocationBytes) {
        if (refusal)
            *refusal = big5Refusal(QStringLiteral("盤點儲位"), data::fromBig5(location), kLocationBytes);
        return std::nullopt;
    }
    std::optional<ScanInput> input = parseScan(text, refusal);
    if (!input)
        return std::nullopt;
    const ScanResult r = scanCode(connection_, context(location), lines_, pending_, *input);
    if (r.outcome == ScanResult::Outcome::Refused)
        return r;
    emit lineChanged(r.row);
    emit pendingChanged();
    return r;
}

std::optional<TerminalTake> CountSession::takeTerminalFile(const std::string& recordsFile,
                                                           const std::string& rejectsFile, bool replace)
{
    requireCountsOpen();
    std::optional<std::vector<TerminalRecord>> records = readTerminalRecords(recordsFile);
    if (!records)
        return std::nullopt;
    const TerminalSummary sum = sumTerminalRecords(*records);
    TerminalTake take;
    take.records = static_cast<int>(records->size());
    take.products = static_cast<int>(sum.counts.size());
    // The driver listed its own rejects in its dialog; the take counts them with ours.
    take.unusable = static_cast<int>(sum.problems.size()) + driverRejects(rejectsFile, recordsFile);
    take.problems = sum.problems;
    const QString ours = QString::fromStdString(std::filesystem::path(recordsFile).filename().string());
    for (const TerminalProblem& p : sum.problems)
        take.rejects.push_back({ours, QString::number(p.line), p.text, p.reason});
    for (TerminalReject& r : readDriverRejects(rejectsFile, recordsFile))
        take.rejects.push_back(std::move(r));
    for (const ScanResult& r : takeTerminalCounts(connection_, context({}), lines_, pending_, sum.counts, replace))
        take.foundLines += r.outcome == ScanResult::Outcome::FoundInMaster || r.outcome == ScanResult::Outcome::FoundUnknown;
    emit linesReset();
    emit pendingChanged();
    return take;
}

Uncounted CountSession::uncounted() const
{
    Uncounted out{uncountedToZero(lines_), 0};
    for (const CountEntry& e : out.entries)
        out.lines += lines_.rowsOfKey(e.key).size();
    return out;
}

void CountSession::setToZero(const Uncounted& uncounted)
{
    requireCountsOpen();
    for (const CountEntry& e : uncounted.entries) {
        pending_.add(e);
        for (int r : lines_.rowsOfKey(e.key))
            lines_.setCount(r, 0.0);
    }
    emit linesReset();
    emit pendingChanged();
}

int CountSession::save(const std::function<void(std::size_t done, std::size_t total)>& saving)
{
    setAside_.clear();
    if (pending_.empty())
        return 0;
    const int taken = pending_.size();
    setAside_ = saveCounts(connection_, document_, workstation_.userId, pending_, &lines_, saving);
    int saved = taken;
    for (const SetAside& a : setAside_)
        saved -= a.entry.has_value();
    emit pendingChanged();
    // Counts of other workstations show with the saved ones.
    reload();
    return saved;
}

void CountSession::setTolerance(const Tolerance& tolerance)
{
    saveTolerance(connection_, document_, tolerance);
    tolerance_ = tolerance;
}

std::size_t CountSession::markBeyond(const Tolerance& tolerance)
{
    tolerance_ = tolerance;
    const std::vector<LineKey> keys = keysBeyond(lines_, tolerance_);
    if (keys.empty())
        return 0;
    markRecount(connection_, document_, keys, true, workstation_.userId);
    reload();
    return keys.size();
}

std::size_t CountSession::markChangedForRecount(const std::vector<Movement>& movements)
{
    std::set<std::pair<std::string, std::string>> changed; // product and warehouse
    for (const Movement& m : movements)
        if (m.bookChanged || m.adjustedMeanwhile)
            changed.emplace(m.product, m.warehouse);
    std::vector<LineKey> keys;
    std::unordered_set<LineKey, LineKeyHash> seen;
    for (const LineView l : lines_) {
        // A line without a warehouse of its own counts in the document's.
        const std::string_view warehouse = l.warehouse().empty() ? std::string_view(warehouse_) : l.warehouse();
        if (changed.count({std::string(l.product()), std::string(warehouse)}) && seen.insert(l.key()).second)
            keys.push_back(l.key());
    }
    if (keys.empty())
        return 0;
    markRecount(connection_, document_, keys, true, workstation_.userId);
    reload();
    return keys.size();
}

AdjustmentPreview CountSession::previewAdjustment(const std::function<void(std::size_t done, std::size_t total)>& reading)
{
    if (std::optional<AdjustmentRecord> before = adjustmentOf(connection_, document_)) {
        // Adjusted by another workstation meanwhile: the session shows it so from now on.
        open(document_, warehouse_);
        throw CountsRefused(adjustedBeforeMessage(data::fromBig5(document_), *before));
    }
    return results::previewAdjustment(connection_, document_, reading);
}

int CountSession::adjust(const std::function<void(std::size_t made)>& moving, bool leaveOutChanged)
{
    int moved = 0;
    try {
        moved = adjustStock(connection_, document_, workstation_.userId, data::toBig5(dateText(now().date())), moving,
                            leaveOutChanged);
    } catch (const CountsRefused&) {
        // Another workstation adjusted first, after the preview: the session shows the
        // document as adjusted from now on, its counts closed.
        if (adjustmentOf(connection_, document_))
            open(document_, warehouse_);
        throw;
    }
    open(document_, warehouse_);
    return moved;
}

} // namespace varnok::documents::results
