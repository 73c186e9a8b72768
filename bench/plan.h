#pragma once

#include "bench/support.h"

#include <string>

namespace varnok::bench {

/// A database of `products` generated products with a quantity in W01 and, with `pastCounts`,
/// that many past count entries over adjusted documents of half the products each: every
/// document's lines counted through the ledger and then adjusted, a few weeks apart over the
/// past year.
void fillPlan(const std::string& path, int products, int pastCounts);

/// Ours against the raw client reading the same rows with the same statement.
struct PlanPair {
    double ours = 0;
    double raw = 0;
    int rows = 0;
};

/// The value classes and last counts of W01 (stockValues) against the raw fetch of its statements.
PlanPair measureStockValues(const TempFolder& work, const std::string& db, int runs);
/// The due list (stockValues, then dueList) against the same raw fetch.
PlanPair measureDueList(const TempFolder& work, const std::string& db, int runs);

/// A plan's documents (makeDocuments, every product due, narrowed to `subclass` when given)
/// against the count window's generation of the same lines (all products, or by that
/// subclass) posted as a document; fresh copies of `templ` each run.
PlanPair measureMaking(const TempFolder& work, const std::string& templ, const std::string& subclass, int runs);

} // namespace varnok::bench
