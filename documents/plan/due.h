#pragma once

#include "documents/plan/classes.h"

#include <QDate>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok::documents::plan {

/// How many times a year each value class is counted.
struct CountsPerYear {
    int a = 12;
    int b = 4;
    int c = 1;
    int of(ValueClass valueClass) const;
};

/// What a warehouse's plan keeps of its classes: where they part and how often each is counted.
struct ClassSettings {
    ClassBounds bounds;
    CountsPerYear counts;
};

/// Throws std::invalid_argument with the clerk's message when a class is counted less than once
/// or more than 365 times a year, or its bounds do not part the value.
void checkSettings(const ClassSettings& settings);

/// The settings kept for `warehouse` (PT_PLAN_CLASS), the defaults without a row there.
ClassSettings classSettings(data::Connection& connection, const std::string& warehouse);
/// Keeps `settings` for `warehouse`, after checkSettings.
void saveClassSettings(data::Connection& connection, const std::string& warehouse, const ClassSettings& settings);

/// Why a product is on the due list, in the order the list shows them.
enum class DueReason { Never, Overdue, NoStock, Sample };

/// The clerk's text of a reason.
const char* reasonText(DueReason reason);

/// Whether a product of `perYear` counts a year last counted on `last` is due on `today`: never
/// counted, or last counted more than 365 / perYear days before.
bool cycleDue(std::optional<QDate> last, int perYear, const QDate& today);

/// Which products are due and how to narrow them.
struct DueFilters {
    bool cycle = true;   ///< never counted, or last counted longer ago than its class allows
    bool noStock = true; ///< quantity on hand 0 or less (none on hand counts as 0)
    bool sample = true;  ///< `sampleSize` drawn from the rest
    int sampleSize = 10;
    std::uint64_t seed = 0;
    /// Empty: every subclass (PD_ITEMID), every location (PUT_ID).
    std::vector<std::string> subclasses;
    std::vector<std::string> locations;
};

struct DueProduct {
    StockValue product;
    DueReason reason = DueReason::Never;
};

/// The due products among `values` (as stockValues gives them) on `today`: never counted first,
/// then the overdue ones by their last count, oldest first, then those out of stock, then the
/// sample, each part by product. The sample is drawn from the products not otherwise due, in
/// product order, by `seed`: the same seed over the same products draws the same ones.
std::vector<DueProduct> dueList(const std::vector<StockValue>& values, const CountsPerYear& counts,
                                const DueFilters& filters, const QDate& today);

/// A product due by its cycle or its stock that the plan leaves out: open count documents (not
/// yet adjusted) list it in the warehouse already, and one shelf is counted by one of them.
struct OnOpenDocuments {
    DueProduct product;
    std::vector<std::string> documents; ///< their numbers, in number order
};

/// The open documents that list each product of `warehouse`, by product.
std::map<std::string, std::vector<std::string>> openDocumentsOf(data::Connection& connection,
                                                                const std::string& warehouse);

/// What a plan makes documents of, and what it leaves out.
struct DuePlan {
    std::vector<DueProduct> due;
    std::vector<OnOpenDocuments> onOpen; ///< in the order of the due list
};

/// The due list (dueList) of the products no open document lists (`open`, as openDocumentsOf
/// gives it): the sample is drawn from the rest without them, and those that would be due by
/// their cycle or their stock are listed in onOpen instead.
DuePlan duePlan(const std::vector<StockValue>& values, const CountsPerYear& counts, const DueFilters& filters,
                const QDate& today, const std::map<std::string, std::vector<std::string>>& open);

/// splitmix64: a small generator of our own, so that a seed draws the same on every build.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed)
        : state_(seed)
    {
    }
    std::uint64_t next();
    /// A number in [0, bound), bound > 0.
    std::uint64_t below(std::uint64_t bound);

private:
    std::uint64_t state_;
};

} // namespace varnok::documents::plan
