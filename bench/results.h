#pragma once

#include "bench/support.h"

#include <string>

namespace varnok::bench {

/// Scans counted on documents of two sizes: a scan finds its line through an index, so the
/// larger document must not take longer per scan.
struct ScanResult {
    double big = 0;   ///< seconds for the scans on the larger document
    double small = 0; ///< the same scans on a tenth of the lines
};
ScanResult measureScans(const TempFolder& work, const std::string& bigDb, const std::string& smallDb, int scans,
                        int runs);

/// Ours and the raw OO API's time, the median of the runs.
struct PairResult {
    double ours = 0;
    double raw = 0;
};

struct SaveResult {
    double ours = 0;
    double raw = 0;       ///< the raw OO API writing the same entries and lines
    double linesOnly = 0; ///< the raw OO API setting PT_QTY and ER_QTY of the lines alone
};

/// `changed` counts of a document saved with their entries (saveCounts) against the raw OO
/// API doing the same writes in one transaction, and against it writing the lines alone. Each
/// run on a fresh copy of `templ`.
SaveResult measureCountSave(const TempFolder& work, const std::string& templ, int changed, int runs);

/// A database whose document has `lines` counted lines, each of its own product with a
/// quantity row, every count differing.
void fillAdjustment(const std::string& path, int lines);

/// The adjustment of every difference (adjustStock) against the raw client reading the
/// differences and moving STORE_QTY row by row in one transaction. Fresh copies each run.
PairResult measureAdjustment(const TempFolder& work, const std::string& templ, int runs);

} // namespace varnok::bench
