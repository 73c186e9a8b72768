#pragma once

#include "documents/results/scan.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace varnok::documents::results {

/// One record the count terminal left: its place in the upload and its cells (Big5).
struct TerminalRecord {
    int line = 0;
    std::string product;
    std::string location;
    std::string qty; ///< empty: the terminal counted one
};

/// A product's quantity in one location, summed over the terminal's records.
struct TerminalCount {
    std::string product;
    std::string location;
    double qty = 0;
};

struct TerminalProblem {
    int line = 0;
    QString reason;
    QString text; ///< the record as the clerk reads it
};

/// A line of an upload or a record that nothing could be counted by, for the clerk: the file it
/// is in, its line there ("-" for the driver's note of lines it did not list), its text, why.
struct TerminalReject {
    QString file;
    QString line;
    QString text;
    QString reason;
    friend bool operator==(const TerminalReject&, const TerminalReject&) = default;
};

struct TerminalSummary {
    std::vector<TerminalCount> counts; ///< in the order each product and location first appears
    std::vector<TerminalProblem> problems;
};

/// The records of the count terminal's file `recordsPath` (a client dataset: PROD_ID, and
/// PUT_ID and QTY where it has them), numbered from 1; none when there is nothing at all under
/// the name. Throws for a file that cannot be read, and for one without PROD_ID: without a
/// product nothing can be counted.
std::optional<std::vector<TerminalRecord>> readTerminalRecords(const std::string& recordsPath);

/// How many lines of its upload the driver itself left out when it made `recordsFile`, by its
/// rejects file: a header, then a line per reject, or a line numbered "-" that says how many
/// more were not listed. A rejects file older than the records is of an earlier import (or of
/// no driver of ours): 0.
int driverRejects(const std::string& rejectsFile, const std::string& recordsFile);
/// The lines of the rejects file itself, as driverRejects counts them: none for a file older
/// than the records. A line that is not of the report's four columns is left out.
std::vector<TerminalReject> readDriverRejects(const std::string& rejectsFile, const std::string& recordsFile);

/// Sums the records per product and location; a record without a product, or whose quantity
/// is not a number, is listed as a problem and counts nothing.
TerminalSummary sumTerminalRecords(const std::vector<TerminalRecord>& records);

/// Takes the summed counts into the document as scans of their location would: added to the
/// lines' counts, or replacing them. Returns what each did.
std::vector<ScanResult> takeTerminalCounts(data::Connection& connection, const ScanContext& context,
                                           ResultLines& lines, PendingCounts& pending,
                                           const std::vector<TerminalCount>& counts, bool replace);

} // namespace varnok::documents::results
