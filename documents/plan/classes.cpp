/*
 * Values a warehouse's stock product by product and parts the products into three classes by their
 * share of the total. Two statements are read in one turn, first the last count days into a map
 * and then the products, which pick their day from it. Ranking and classing follow in memory once
 * the reading is done, and reorder the list in place.
 */
#include "documents/plan/classes.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace varnok::documents::plan {

const char* letterOf(ValueClass c)
{
    switch (c) {
    case ValueClass::A:
        return "A";
    case ValueClass::B:
        return "B";
    case ValueClass::C:
        break;
    }
    return "C";
}

void checkBounds(const ClassBounds& bounds)
{
    // The comparisons are negated so that a NaN bound is refused too. A b of 0 passes and leaves
    // class B empty.
    if (!(bounds.a > 0) || !(bounds.b >= 0) || !(bounds.a + bounds.b <= 100))
        throw std::invalid_argument(
            QStringLiteral("A 類 %1% 加 B 類 %2% 須在 0 到 100% 之間..!").arg(bounds.a).arg(bounds.b).toStdString());
}

void classify(std::vector<StockValue>& values, const ClassBounds& bounds)
{
    checkBounds(bounds);
    // Equal values must end up side by side for the runs below; the product code makes their order
    // the same every time.
    std::sort(values.begin(), values.end(), [](const StockValue& l, const StockValue& r) {
        return l.value != r.value ? l.value > r.value : l.product < r.product;
    });
    double total = 0;
    for (const StockValue& v : values)
        total += v.value;
    // With bounds 80 and 15, the values 60, 30, 6 and 4 give ends of 80 and 95. The values before
    // them are 0, 60, 90 and 96, so they become A, A, B and C.
    const double aEnd = total * bounds.a / 100;
    const double bEnd = total * (bounds.a + bounds.b) / 100;
    double before = 0;
    for (std::size_t i = 0; i < values.size();) {
        // A run of equal values is classed by the value before its first product.
        std::size_t end = i;
        // With bounds 30 and 15, the values 40, 40 and 20 put both 40s in A; judged alone, the
        // second would have 40 before it and fall into B.
        while (end < values.size() && values[end].value == values[i].value)
            ++end;
        // A value of zero or less is C before either bound is looked at, wherever the running sum
        // stands.
        const ValueClass c = values[i].value <= 0 ? ValueClass::C
                             : before < aEnd      ? ValueClass::A
                             : before < bEnd      ? ValueClass::B
                                                  : ValueClass::C;
        for (; i < end; ++i) {
            values[i].valueClass = c;
            before += values[i].value;
        }
    }
}

// The warehouse is tested in the join, not in the where clause, so products without a stock row
// there stay in the result. Their count of B.PROD_ID is then 0. The columns are read by position,
// so their order must match the reading loop.
std::string_view stockValuesSql()
{
    // One row per product, its quantities on hand in the warehouse summed by the server.
    return "select A.PROD_ID, sum(B.NOW_QTY), count(B.PROD_ID), coalesce(nullif(A.AVG_COST, 0), A.STD_COST, 0), "
           "A.PUT_ID, A.PD_ITEMID, A.PROD_NAME "
           "from PRODUCT A left outer join STORE_QTY B on B.PROD_ID = A.PROD_ID and B.STOCK_ID = ? "
           "where A.FLAG = ? and A.STOCK_QTY = ? "
           "group by A.PROD_ID, A.AVG_COST, A.STD_COST, A.PUT_ID, A.PD_ITEMID, A.PROD_NAME";
}

// A line's own STOCK_ID decides its warehouse, and the document's stands in when it is null or
// empty. The join to PT_APPLY leaves out documents that were not adjusted.
std::string_view lastCountedSql()
{
    // One pass over the adjusted lines, read apart from the products: joined to them on the
    // server it took three times as long as the two statements read one after the other.
    return "select S.PROD_ID, max(P.APPLY_DATE) from PT_SUB S "
           "join PT_APPLY P on P.MASTERBILLID = S.MASTERBILLID "
           "join PT_MASTER M on M.MASTERBILLID = S.MASTERBILLID "
           "where S.PT_QTY is not null and coalesce(nullif(S.STOCK_ID, ''), M.STOCK_ID) = ? "
           "group by S.PROD_ID";
}

std::vector<StockValue> stockValues(data::Connection& connection, const std::string& warehouse,
                                    const ClassBounds& bounds)
{
    // Bad bounds are refused before anything is read from the server.
    checkBounds(bounds);
    std::vector<StockValue> out = data::inTurns(connection, [&](data::Turn& turn) {
        const data::Value stock = data::Value::fromBytes(warehouse);
        std::vector<data::Value> row;
        std::unordered_map<std::string, QDate> last;
        {
            data::Turn::Statement s = turn.prepare(std::string(lastCountedSql()));
            data::Turn::Rows rows = s.open({stock});
            while (rows.next(row)) {
                const std::string_view day = row[1].bytes();
                const QDate d = QDate::fromString(
                    QString::fromLatin1(day.data(), static_cast<qsizetype>(day.size())), QStringLiteral("yyyy/MM/dd"));
                // A day that does not parse is left out, so its product shows as never counted.
                if (d.isValid())
                    last.emplace(std::string(row[0].bytes()), d);
            }
        }
        data::Turn::Statement s = turn.prepare(std::string(stockValuesSql()));
        // The warehouse comes first because its mark stands in the join, ahead of those for FLAG
        // and STOCK_QTY.
        data::Turn::Rows rows =
            s.open({stock, data::Value::fromBytes(data::toBig5(QStringLiteral("商品"))), data::Value::fromBytes("Y")});
        std::vector<StockValue> read;
        while (rows.next(row)) {
            StockValue v{std::string(row[0].bytes())};
            // Without a stock row the quantity stays unset, while rows whose sum is null give 0.
            if (row[2].toInt() > 0)
                v.onHand = row[1].toNumber().value_or(0);
            // A quantity of -5 at a cost of 20 is worth 100, the same as 5 would be; onHand keeps
            // the sign.
            v.value = std::abs(v.onHand.value_or(0)) * row[3].toNumber().value_or(0);
            v.location = std::string(row[4].bytes());
            v.subclass = std::string(row[5].bytes());
            v.name = std::string(row[6].bytes());
            if (const auto at = last.find(v.product); at != last.end())
                v.lastCounted = at->second;
            read.push_back(std::move(v));
        }
        return read;
    });
    classify(out, bounds);
    return out;
}

} // namespace varnok::documents::plan
