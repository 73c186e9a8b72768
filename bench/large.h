#pragma once

#include "bench/measures.h"
#include "bench/support.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok::bench {

/// The measures of `varnok-bench --large`, each run in a process of its own.
const std::vector<std::string>& largeMeasures();

/// The rows of the large run: a database of a million products, documents of a million lines,
/// each figure against the raw client and against the same at a tenth. `quick` divides every
/// size by ten (a trial); `runs` is the runs of each measure. The databases are kept in
/// VARNOK_BENCH_CACHE when it is set (scripts/bench sets a folder of its build), else in `work`.
std::vector<Row> runLarge(const std::function<bool(const char*)>& picked, bool quick, int runs,
                          const TempFolder& work, RecordingMessages& boxes);

/// A whole process that opens the count window on a database and closes it again:
/// `varnok-bench --open-worker DATABASE LINES`.
int openWorker(int argc, char** argv);

} // namespace varnok::bench
