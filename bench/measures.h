#pragma once

// What the default run of main.cpp and the large run (large.cpp) share: the table's row and
// the measures of the count window, each taking its sizes.

#include "bench/support.h"
#include "forms/count/formvarnok.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::bench {

struct Row {
    std::string what;
    std::string oursLabel;
    double ours = 0;
    std::string referenceLabel;
    double reference = 0;
    double ratio = 0;
    std::string aim; // empty: reported, no aim
    std::optional<bool> met;
    int runs = 1; // the least (a time) or the median (memory, the paint gap) of this many
    std::string unit = "s";
};

/// A row of ours / reference, met when the ratio is at most `limit` (0: no aim).
Row ratioRow(std::string what, std::string oursLabel, double ours, std::string refLabel, double ref, double limit,
             const std::string& aim, int runs);

/// A line of progress on stderr, with the seconds since the first.
void progress(const std::string& what);
/// 1000000 as "1 000 000".
std::string grouped(long long n);

/// The count window's statement for a document's lines.
std::string linesSql();
/// The generation's statement for "盤點機" and its parameters, as the window sends them.
extern const char* const kProductSql;
std::vector<std::string> productParams();

struct GenerationResult {
    double window, raw;
    int lines;
};
/// Line generation of a new document from every product of `db`, against the raw fetch of the
/// generation's statement.
GenerationResult measureGeneration(const std::string& db, int runs, RecordingMessages& boxes);

struct OpenResult {
    double window, raw;
};
/// Opening the window as the module does, against the raw fetch of what it shows. `painted`:
/// the time runs on until the window is shown and painted with it, and closed again.
OpenResult measureOpen(const std::string& db, bool painted, const std::function<void(forms::TFormVarnok&)>& verify,
                       const std::string& rawSql, const std::vector<std::string>& rawParams, std::uint64_t rawRows,
                       int runs, RecordingMessages& boxes);
/// A move from bills[0] to bills[1] and back, each of `lines` lines, against the raw fetch.
OpenResult measureNavigation(const std::string& db, const std::string (&bills)[2], int lines, int runs,
                             RecordingMessages& boxes);

/// A step of long work that reads a document's lines, while a timer asks for a paint every
/// 16 ms as a running gauge or a busy cursor would: the longest time without a paint (the
/// median), and the step with the window told the lines fetched and without (the least), run
/// for run beside each other.
struct AliveResult {
    double shown, quiet, gap; // seconds
};
/// The window opened on `db`, shown and painted with its first document's `lines` lines, and
/// closed.
AliveResult measureOpenAlive(const std::string& db, int lines, int runs, RecordingMessages& boxes);
/// A move from bills[0] to bills[1] and back, each of `lines` lines, each move until the other
/// document is painted with its lines.
AliveResult measureMoveAlive(const std::string& db, const std::string (&bills)[2], int lines, int runs,
                             RecordingMessages& boxes);

struct PaintGaps {
    double longest, post, quietPost; // seconds
};
/// The longest time without a paint while a new document of `lines` lines is posted, and the
/// post with and without its progress.
PaintGaps measurePaintGaps(const std::string& db, int lines, int runs, RecordingMessages& boxes);

} // namespace varnok::bench
