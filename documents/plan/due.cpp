/*
 * Decides which products of a warehouse are to be counted on a given day, and loads and saves the
 * class settings this rests on. duePlan splits the stock values by whether an open document lists
 * the product, using the map openDocumentsOf builds, and runs dueList over each half. dueList
 * tests the cycle first, then the stock, and draws a seeded sample from what remains. The
 * selection works only on its arguments; the database is reached through the functions that take a
 * connection.
 */
#include "documents/plan/due.h"

#include "data/sql/turn.h"
#include "documents/core/overlap.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

namespace varnok::documents::plan {

int CountsPerYear::of(ValueClass valueClass) const
{
    switch (valueClass) {
    case ValueClass::A:
        return a;
    case ValueClass::B:
        return b;
    case ValueClass::C:
        break;
    }
    return c;
}

void checkSettings(const ClassSettings& settings)
{
    checkBounds(settings.bounds);
    for (ValueClass k : {ValueClass::A, ValueClass::B, ValueClass::C}) {
        const int n = settings.counts.of(k);
        // A count of 0 would make the product in cycleDue 0 for every date, so the class would
        // never come overdue.
        if (n < 1 || n > 365)
            throw std::invalid_argument(
                QStringLiteral("%1 類每年盤點次數 %2 須在 1 到 365 之間..!").arg(QLatin1String(letterOf(k))).arg(n)
                    .toStdString());
    }
}

ClassSettings classSettings(data::Connection& connection, const std::string& warehouse)
{
    return data::inTurns(connection, [&](data::Turn& turn) {
        // Built inside the turn, so a turn that runs again starts from the defaults 12, 4 and 1.
        ClassSettings out;
        if (std::optional<std::vector<data::Value>> row =
                turn.first("select A_PER_YEAR, B_PER_YEAR, C_PER_YEAR, A_BOUND, B_BOUND from PT_PLAN_CLASS "
                           "where STOCK_ID = ?",
                           {data::Value::fromBytes(warehouse)})) {
            out.counts = {static_cast<int>((*row)[0].toInt()), static_cast<int>((*row)[1].toInt()),
                          static_cast<int>((*row)[2].toInt())};
            out.bounds = {(*row)[3].toDouble(), (*row)[4].toDouble()};
        }
        return out;
    });
}

void saveClassSettings(data::Connection& connection, const std::string& warehouse, const ClassSettings& settings)
{
    // Checked before the turn begins, so refused settings leave the stored row as it was.
    checkSettings(settings);
    data::inTurns(connection, [&](data::Turn& turn) {
        turn.execute("update or insert into PT_PLAN_CLASS (STOCK_ID, A_PER_YEAR, B_PER_YEAR, C_PER_YEAR, A_BOUND, "
                     "B_BOUND) values (?, ?, ?, ?, ?, ?) matching (STOCK_ID)",
                     {data::Value::fromBytes(warehouse), data::Value::fromInt(settings.counts.a),
                      data::Value::fromInt(settings.counts.b), data::Value::fromInt(settings.counts.c),
                      data::Value::fromDouble(settings.bounds.a), data::Value::fromDouble(settings.bounds.b)});
    });
}

const char* reasonText(DueReason reason)
{
    switch (reason) {
    case DueReason::Never:
        return "從未盤點";
    case DueReason::Overdue:
        return "逾期未盤";
    case DueReason::NoStock:
        return "庫存為零或負數";
    case DueReason::Sample:
        break;
    }
    return "隨機抽樣";
}

// With 12 counts a year, 30 days give 360 and are not due, while 31 give 372 and are. A last count
// later than today gives a negative number and is not due.
bool cycleDue(std::optional<QDate> last, int perYear, const QDate& today)
{
    if (!last)
        return true;
    // Compared in whole days times counts, so 365 / 12 needs no rounding.
    return last->daysTo(today) * perYear > 365;
}

// The state only moves on by an odd constant, so it passes through all 2^64 values before
// repeating; the mixing works on a copy. Changing a constant or a shift changes what every seed
// draws.
std::uint64_t SplitMix64::next()
{
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The upper 64 bits of the 128-bit product are always less than bound: next() at 2^63 with bound
// 10 gives 5. Each call uses up exactly one next().
std::uint64_t SplitMix64::below(std::uint64_t bound)
{
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64);
}

std::vector<DueProduct> dueList(const std::vector<StockValue>& values, const CountsPerYear& counts,
                                const DueFilters& filters, const QDate& today)
{
    auto within = [](const std::vector<std::string>& allowed, const std::string& v) {
        return allowed.empty() || std::find(allowed.begin(), allowed.end(), v) != allowed.end();
    };
    std::vector<DueProduct> due;
    // Points into values, which stays unchanged for the whole call.
    std::vector<const StockValue*> rest;
    for (const StockValue& v : values) {
        if (!within(filters.subclasses, v.subclass) || !within(filters.locations, v.location))
            continue;
        // The first match wins, so an overdue product without stock is listed once, as overdue.
        // With the cycle filter off it can still come in by its stock or the sample.
        if (filters.cycle && cycleDue(v.lastCounted, counts.of(v.valueClass), today))
            due.push_back({v, v.lastCounted ? DueReason::Overdue : DueReason::Never});
        else if (filters.noStock && v.onHand.value_or(0) <= 0)
            due.push_back({v, DueReason::NoStock});
        else
            rest.push_back(&v);
    }
    // Reasons sort by their order in the enum. The dates are dereferenced only for Overdue, which
    // is given only to products that have one.
    std::sort(due.begin(), due.end(), [](const DueProduct& l, const DueProduct& r) {
        if (l.reason != r.reason)
            return l.reason < r.reason;
        if (l.reason == DueReason::Overdue && *l.product.lastCounted != *r.product.lastCounted)
            return *l.product.lastCounted < *r.product.lastCounted;
        return l.product.product < r.product.product;
    });
    // A negative size must not reach the cast below, where it would become huge and take all of
    // the rest.
    if (filters.sample && filters.sampleSize > 0) {
        // The draw sees the rest in product order, whatever order they were read in.
        std::sort(rest.begin(), rest.end(), [](const StockValue* l, const StockValue* r) { return l->product < r->product; });
        SplitMix64 draw(filters.seed);
        const std::size_t n = std::min(rest.size(), static_cast<std::size_t>(filters.sampleSize));
        // A shuffle stopped after n steps: step i swaps in one of the positions from i to the end,
        // so no product is drawn twice. With 5 in the rest, the first step chooses among 5 and the
        // second among the remaining 4.
        for (std::size_t i = 0; i < n; ++i)
            std::swap(rest[i], rest[i + draw.below(rest.size() - i)]);
        std::sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n),
                  [](const StockValue* l, const StockValue* r) { return l->product < r->product; });
        for (std::size_t i = 0; i < n; ++i)
            due.push_back({*rest[i], DueReason::Sample});
    }
    return due;
}

std::map<std::string, std::vector<std::string>> openDocumentsOf(data::Connection& connection,
                                                                const std::string& warehouse)
{
    std::map<std::string, std::vector<std::string>> out;
    // Only one warehouse is asked for, so the product half of the key is enough.
    for (auto& [key, documents] : openListings(connection, {.warehouse = warehouse}))
        out.emplace(key.first, std::move(documents));
    return out;
}

DuePlan duePlan(const std::vector<StockValue>& values, const CountsPerYear& counts, const DueFilters& filters,
                const QDate& today, const std::map<std::string, std::vector<std::string>>& open)
{
    std::vector<StockValue> free;
    std::vector<StockValue> listed;
    for (const StockValue& v : values)
        (open.count(v.product) ? listed : free).push_back(v);
    DuePlan out{dueList(free, counts, filters, today), {}};
    // What the cycle or the stock would have made due of them; a sample draws none of them.
    DueFilters dueAnyway = filters;
    dueAnyway.sample = false;
    for (DueProduct& d : dueList(listed, counts, dueAnyway, today)) {
        // Every listed product was found in open, so at() finds it. The reference points into open
        // and stays good when d is moved.
        const std::vector<std::string>& documents = open.at(d.product.product);
        out.onOpen.push_back({std::move(d), documents});
    }
    return out;
}

} // namespace varnok::documents::plan
