/*
 * Turns the file a count terminal left into counts taken by a document. readTerminalRecords loads
 * the records, sumTerminalRecords folds them into one quantity per product and location and sets
 * aside those it cannot count, and takeTerminalCounts passes each sum to scanCode. The two readers
 * of the driver's rejects stand beside that path: both parse the same tab-separated report, and
 * both first check by modification time that it belongs to the records at hand. Records and counts
 * hold Big5 bytes, which become QString for trimming, parsing and messages.
 */
#include "documents/results/terminalcounts.h"

#include "documents/results/quantities.h"

#include "data/cds/datasetfile.h"
#include "data/clientdataset.h"
#include "data/textcodec.h"
#include "documents/core/terminal.h"

#include <QStringList>

#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace varnok::documents::results {

namespace {

// A field the file lacks reads as an empty cell, so a file without PUT_ID or QTY still loads. The
// bytes of a text cell are taken as stored; a cell of another type goes through its string form
// into Big5.
std::string cellOf(data::ClientDataSet& ds, const QString& field)
{
    data::Field* f = ds.findField(field);
    if (!f)
        return {};
    data::Value v = f->value();
    return v.isText() ? std::string(v.bytes()) : data::toBig5(f->asString());
}

bool olderThan(const struct stat& a, const struct stat& b)
{
    // Nanoseconds decide only within the same second. Equal stamps are not older, so rejects
    // written at the same instant as the records still belong to them.
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec < b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

} // namespace

std::optional<std::vector<TerminalRecord>> readTerminalRecords(const std::string& recordsPath)
{
    // Tested before loading, so that a missing file (nullopt) stays distinct from a file with no
    // records (an empty vector).
    if (!anythingAt(recordsPath))
        return std::nullopt;
    data::ClientDataSet file(QStringLiteral("ClientDataSet1"));
    cds::loadClientDataSetFile(file, recordsPath);
    // Without a product id nothing can be counted; the field must be there.
    file.fieldByName(QStringLiteral("PROD_ID"));
    std::vector<TerminalRecord> records;
    int n = 0;
    for (file.first(); !file.eof(); file.next())
        records.push_back({++n, cellOf(file, QStringLiteral("PROD_ID")), cellOf(file, QStringLiteral("PUT_ID")),
                           cellOf(file, QStringLiteral("QTY"))});
    return records;
}

namespace {

// Whether the rejects file is the one the driver wrote with these records.
bool rejectsOfTheseRecords(const std::string& rejectsFile, const std::string& recordsFile)
{
    struct stat rejects {}, records {};
    // When either file cannot be examined the answer is no, and both callers then report no
    // rejects.
    return stat(rejectsFile.c_str(), &rejects) == 0 && stat(recordsFile.c_str(), &records) == 0 &&
           S_ISREG(rejects.st_mode) && !olderThan(rejects, records);
}

} // namespace

std::vector<TerminalReject> readDriverRejects(const std::string& rejectsFile, const std::string& recordsFile)
{
    std::vector<TerminalReject> out;
    if (!rejectsOfTheseRecords(rejectsFile, recordsFile))
        return out;
    std::ifstream in(rejectsFile);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        // getline strips only the line feed; a carriage return left behind would end up in the
        // last cell.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The columns are file, line, reason, text, while TerminalReject wants the text before the
        // reason. "a.txt, 7, bad, X, Y" with tabs for the commas gives the reason "bad" and the
        // text X, tab, Y.
        const QStringList cells = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).split(QLatin1Char('\t'));
        if (cells.size() < 4)
            continue;
        // The text is the upload's line as it stood: it may hold tabs of its own.
        out.push_back({cells[0], cells[1], cells.mid(3).join(QLatin1Char('\t')), cells[2]});
    }
    return out;
}

int driverRejects(const std::string& rejectsFile, const std::string& recordsFile)
{
    if (!rejectsOfTheseRecords(rejectsFile, recordsFile))
        return 0;
    std::ifstream in(rejectsFile);
    std::string line;
    std::getline(in, line);
    int n = 0;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        // True unless the second column is exactly "-": such a line stands for one reject. A line
        // that ends at its first tab also counts as one.
        if (line.compare(tab + 1, 2, "-\t") != 0) {
            ++n;
            continue;
        }
        // tab + 3 is where the third column starts, past "-" and its tab. A third column of "12
        // more" adds 12, as atoi stops at the space; one without digits adds nothing.
        const std::size_t digits = line.find_first_of("0123456789", tab + 3);
        if (digits != std::string::npos)
            n += std::atoi(line.c_str() + digits);
    }
    return n;
}

TerminalSummary sumTerminalRecords(const std::vector<TerminalRecord>& records)
{
    TerminalSummary out;
    // Maps each product and location to its index in out.counts. An index stays valid while the
    // vector grows, and the vector keeps the order of first appearance.
    std::map<std::pair<std::string, std::string>, std::size_t> at;
    for (const TerminalRecord& r : records) {
        const QString product = data::fromBig5(r.product).trimmed();
        const QString qtyText = data::fromBig5(r.qty).trimmed();
        const QString text = QStringLiteral("商品「%1」儲位「%2」數量「%3」")
                                 .arg(product, data::fromBig5(r.location).trimmed(), qtyText);
        if (product.isEmpty()) {
            out.problems.push_back({r.line, QStringLiteral("沒有商品編號"), text});
            continue;
        }
        double qty = 1;
        if (!qtyText.isEmpty()) {
            const QuantityRead q = readQuantity(qtyText);
            if (!q.value) {
                out.problems.push_back({r.line, q.refusal, text});
                continue;
            }
            qty = *q.value;
        }
        // Both halves are trimmed before they are compared, so "A1 " and "A1" add up to one count.
        const auto key = std::make_pair(data::toBig5(product), data::toBig5(data::fromBig5(r.location).trimmed()));
        // The index offered is the one a new entry would get; for a key already present, emplace
        // ignores it and returns the earlier one.
        auto [it, made] = at.emplace(key, out.counts.size());
        if (made)
            out.counts.push_back({key.first, key.second, 0});
        // The records of a product and location together stay a quantity a count can hold.
        if (out.counts[it->second].qty + qty > kMaxQuantity) {
            // The record is left out whole and the sum so far stands, so a later, smaller record
            // may still fit.
            out.problems.push_back({r.line, QStringLiteral("%1 累計數量超過 999999999").arg(product), text});
            continue;
        }
        out.counts[it->second].qty += qty;
    }
    return out;
}

std::vector<ScanResult> takeTerminalCounts(data::Connection& connection, const ScanContext& context,
                                           ResultLines& lines, PendingCounts& pending,
                                           const std::vector<TerminalCount>& counts, bool replace)
{
    std::vector<ScanResult> out;
    for (const TerminalCount& c : counts) {
        // A copy for each count, so that its location does not reach the caller's context.
        ScanContext here = context;
        here.location = c.location;
        out.push_back(scanCode(connection, here, lines, pending, {c.product, c.qty},
                               replace ? CountKind::TerminalReplace : CountKind::Terminal));
    }
    return out;
}

} // namespace varnok::documents::results
