/*
 * Judges counted lines against a document's tolerance, adds up their differences and keeps the
 * recount marks. beyondTolerance is the one test of a line: matches uses it for its
 * BeyondTolerance filter, and keysBeyond to gather keys that a caller can hand to markRecount.
 * Those functions and totals work on lines already in memory, while loadTolerance, saveTolerance
 * and markRecount reach the database, each inside data::inTurns.
 */
#include "documents/results/review.h"

#include "data/sql/turn.h"
#include "documents/core/document.h"

#include <cmath>
#include <unordered_set>

namespace varnok::documents::results {

Tolerance loadTolerance(data::Connection& connection, const std::string& document)
{
    return data::inTurns(connection, [&](data::Turn& turn) {
        // A document with no row keeps both limits empty, which beyondTolerance takes as every
        // difference being beyond.
        Tolerance tol;
        if (std::optional<std::vector<data::Value>> row =
                turn.first("select QTY_PERCENT, VALUE_LIMIT from PT_TOLERANCE where MASTERBILLID = ?",
                           {data::Value::fromBytes(document)})) {
            tol.percent = (*row)[0].toNumber();
            tol.value = (*row)[1].toNumber();
        }
        return tol;
    });
}

void saveTolerance(data::Connection& connection, const std::string& document, const Tolerance& tolerance)
{
    data::inTurns(connection, [&](data::Turn& turn) {
        turn.execute("update or insert into PT_TOLERANCE (MASTERBILLID, QTY_PERCENT, VALUE_LIMIT) values (?, ?, ?) "
                     "matching (MASTERBILLID)",
                     {data::Value::fromBytes(document), data::Value::fromNumber(tolerance.percent),
                      data::Value::fromNumber(tolerance.value)});
    });
}

bool beyondTolerance(LineView line, const Tolerance& tolerance)
{
    // A line without a difference quantity, or with one of 0, stops here, so the dereferences
    // below have a value.
    if (!line.erQty() || *line.erQty() == 0)
        return false;
    if (!tolerance.percent && !tolerance.value)
        return true;
    const double qty = std::fabs(*line.erQty());
    // Compared as a product, so nothing is divided by the quantity on hand. With 5 percent of 200
    // on hand, a difference of 10 gives 1000 > 1000 and is within, while 11 gives 1100 and is
    // beyond. Passing this test still leaves the value limit to check.
    if (tolerance.percent) {
        const double onHand = std::fabs(line.nowQty().value_or(0.0));
        if (onHand == 0 || qty * 100.0 > *tolerance.percent * onHand)
            return true;
    }
    // Relies on differenceValue() being set whenever erQty() is.
    return tolerance.value && std::fabs(*line.differenceValue()) > *tolerance.value;
}

bool matches(LineView line, LineFilter filter, const Tolerance& tolerance)
{
    switch (filter) {
    case LineFilter::All:
        return true;
    case LineFilter::Differences:
        return line.erQty() && *line.erQty() != 0;
    case LineFilter::Uncounted:
        return !line.counted();
    case LineFilter::BeyondTolerance:
        return beyondTolerance(line, tolerance);
    case LineFilter::Recount:
        return line.recount();
    }
    // Reached only by a value outside the enumerators, which filters nothing out.
    return true;
}

Totals totals(const ResultLines& lines)
{
    Totals t;
    for (const LineView l : lines) {
        ++t.lines;
        if (!l.counted()) {
            ++t.uncounted;
            continue;
        }
        ++t.counted;
        if (!l.erQty() || *l.erQty() == 0)
            continue;
        ++t.differing;
        t.differenceQty += *l.erQty();
        const double v = *l.differenceValue();
        t.differenceValue += v;
        // Lines worth +50 and -30 give a gain of 50, a loss of 30 and a difference of 20. A line
        // with a value of 0 still counts as differing.
        if (v > 0)
            t.gainValue += v;
        else
            t.lossValue -= v;
    }
    return t;
}

void markRecount(data::Connection& connection, const std::string& document, const std::vector<LineKey>& keys,
                 bool marked, const std::string& user)
{
    data::inTurns(connection, [&](data::Turn& turn) {
        // Comes before the first write and in the same turn, so a refusal here leaves the marks
        // untouched.
        lockDocument(turn, document, true);
        // One statement serves every key. Marking a key again updates its user and time instead of
        // adding a second row; unmarking one that has no mark deletes nothing.
        data::Turn::Statement st = turn.prepare(
                         marked ? "update or insert into PT_RECOUNT (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, USER_ID, "
                                  "MARKED_AT) values (?, ?, ?, ?, ?, CURRENT_TIMESTAMP) matching (MASTERBILLID, PROD_ID, "
                                  "STOCK_ID, PUT_ID)"
                                : "delete from PT_RECOUNT where MASTERBILLID = ? and PROD_ID = ? and STOCK_ID = ? and "
                                  "PUT_ID = ?");
        auto text = [](std::string_view bytes) { return data::Value::fromBytes(bytes); };
        for (const LineKey& k : keys) {
            if (marked)
                st.execute({text(document), text(k.product), text(k.warehouse), text(k.location), text(user)});
            else
                st.execute({text(document), text(k.product), text(k.warehouse), text(k.location)});
        }
    });
}

std::vector<LineKey> keysBeyond(const ResultLines& lines, const Tolerance& tolerance)
{
    std::vector<LineKey> out;
    std::unordered_set<LineKey, LineKeyHash> seen;
    // Each line is judged by itself, so one line beyond the tolerance is enough to take a key that
    // several lines share.
    for (const LineView l : lines)
        if (beyondTolerance(l, tolerance) && seen.insert(l.key()).second)
            out.push_back(l.key());
    return out;
}

} // namespace varnok::documents::results
