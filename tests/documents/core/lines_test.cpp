// The rules of a count line, in C++ and in the SQL the server runs them as, on a real embedded
// database: both forms give the same for every case.
#include "data/firebird/fb.h"
#include "documents/core/lines.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <memory>

using namespace varnok;
using namespace varnok::documents;

namespace {

// A database with one line whose columns each case sets, shared by the cases.
class LineRules {
public:
    static LineRules& shared()
    {
        // Built at the first call rather than at program start, so a run that filters out the
        // cases using it creates no database. Every later call gets the same attachment.
        static LineRules rules;
        return rules;
    }
    // The line with these columns, and `sql` worked out on it with `params`.
    data::Value evaluate(const std::string& columns, const std::vector<data::Value>& values, const std::string& sql,
                         const std::vector<data::Value>& params = {})
    {
        // Delete, insert and select share one transaction that ends in a rollback, so no call
        // leaves a row behind for the next and the cases can run in any order.
        fb::Transaction t(att_);
        // The select below has no where clause, so the table must hold just the one line inserted
        // next.
        fb::Statement(att_, t, "delete from PT_SUB").execute(t);
        // Document and product are the same for every case; LineKeys below relies on D1 and P1.
        std::vector<data::Value> insert{data::Value::fromBytes("D1"), data::Value::fromBytes("P1")};
        insert.insert(insert.end(), values.begin(), values.end());
        // Two marks for the fixed columns, then one per value: "PUT_ID, PUT_IT" with two values
        // gives "?, ?, ?, ?". The names in columns must match values in number and order.
        std::string marks = "?, ?";
        for (std::size_t i = 0; i < values.size(); ++i)
            marks += ", ?";
        fb::Statement(att_, t, "insert into PT_SUB (MASTERBILLID, PROD_ID, " + columns + ") values (" + marks + ")")
            .execute(t, insert);
        std::vector<std::vector<data::Value>> rows = test::rows(att_, t, "select " + sql + " from PT_SUB", params);
        t.rollback();
        // at() throws if the select gave no row, so the case fails instead of reading past the
        // end.
        return rows.at(0).at(0);
    }

private:
    LineRules()
        : att_(fb::Attachment::connect(test::embeddedParams(test::freshDatabase("linerules"))))
    {
    }
    fb::Attachment att_;
};

// A null pointer becomes a null column and "" an empty text, which the location cases need to tell
// apart.
data::Value text(const char* s) { return s ? data::Value::fromBytes(s) : data::Value(); }

struct DifferenceCase {
    const char* name;
    std::optional<double> onHand;
    std::optional<double> counted;
    std::optional<double> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; otherwise a failure prints the raw bytes of the case.
void PrintTo(const DifferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Difference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(Difference, IsTheCountLessTheQuantityOnHand)
{
    const DifferenceCase& c = GetParam();
    // The count comes first here, though the struct lists the quantity on hand first.
    EXPECT_EQ(difference(c.counted, c.onHand), c.expected);
    // The quantity on hand is read from the column, while the count is bound to the cast marker.
    // One value is bound, so the expression may appear only once in the SQL that differenceSql
    // returns.
    const data::Value sql = LineRules::shared().evaluate("NOW_QTY", {data::Value::fromNumber(c.onHand)},
                                                          differenceSql("CAST(? AS DOUBLE PRECISION)"),
                                                          {data::Value::fromNumber(c.counted)});
    EXPECT_EQ(sql.toNumber(), c.expected) << "in SQL";
}

// The numbers are exact in binary (2.25 - 3.5 = -1.25), so they are compared without a tolerance.
// Each name becomes part of a test name and must be unique, without spaces.
INSTANTIATE_TEST_SUITE_P(
    Rule, Difference,
    ::testing::Values(DifferenceCase{"NotCounted", 10.0, std::nullopt, std::nullopt},
                      DifferenceCase{"CountedAsNone", 10.0, 0.0, -10.0},
                      DifferenceCase{"NullOnHandCountsAsZero", std::nullopt, 5.0, 5.0},
                      DifferenceCase{"NullOnHandNotCounted", std::nullopt, std::nullopt, std::nullopt},
                      DifferenceCase{"Fractional", 3.5, 2.25, -1.25},
                      DifferenceCase{"NegativeOnHand", -4.0, 2.0, 6.0},
                      DifferenceCase{"NegativeCount", 1.0, -2.0, -3.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LocationCase {
    const char* name;
    const char* putId; ///< null: the column is null
    const char* putIt;
    const char* expected;
};

void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Location : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Location, IsWhereTheLineWasCountedElseWhereItBelongs)
{
    const LocationCase& c = GetParam();
    // The C++ form is given "" for a null column, so NullCounted and EmptyCounted differ only in
    // SQL.
    EXPECT_EQ(countedLocation(c.putId ? c.putId : "", c.putIt ? c.putIt : ""), c.expected);
    const data::Value sql =
        LineRules::shared().evaluate("PUT_ID, PUT_IT", {text(c.putId), text(c.putIt)}, countedLocationSql());
    EXPECT_EQ(sql.bytes(), c.expected) << "in SQL";
}

INSTANTIATE_TEST_SUITE_P(Rule, Location,
                         ::testing::Values(LocationCase{"Counted", "B02", "A01", "B02"},
                                           LocationCase{"EmptyCounted", "", "A01", "A01"},
                                           LocationCase{"NullCounted", nullptr, "A01", "A01"},
                                           LocationCase{"Neither", nullptr, nullptr, ""},
                                           LocationCase{"CountedOnly", "C03", nullptr, "C03"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineKeys, TheWarehouseOfAKeyIsEmptyForNoneAndItsConditionFindsTheKeysLines)
{
    LineRules& rules = LineRules::shared();
    EXPECT_EQ(rules.evaluate("STOCK_ID", {text(nullptr)}, keyWarehouseSql()).bytes(), "");
    EXPECT_EQ(rules.evaluate("STOCK_ID", {text("W01")}, keyWarehouseSql("PT_SUB")).bytes(), "W01");
    // Selected as 1 or 0 rather than used as a where clause, since evaluate needs a row even when
    // the key does not match.
    const std::string found = "case when " + keyConditionSql() + " then 1 else 0 end";
    // Values bind by position: document, product, warehouse, location. The line's own warehouse is
    // null.
    auto matches = [&](const LineKey& k) {
        return rules
            .evaluate("STOCK_ID, PUT_IT", {text(nullptr), text("A01")}, found,
                      {text("D1"), data::Value::fromBytes(k.product), data::Value::fromBytes(k.warehouse),
                       data::Value::fromBytes(k.location)})
            .toInt();
    };
    // An empty warehouse in the key matches the null column; each key after this changes one part
    // and must miss.
    EXPECT_EQ(matches({"P1", "", "A01"}), 1);
    EXPECT_EQ(matches({"P1", "W01", "A01"}), 0);
    EXPECT_EQ(matches({"P1", "", "B02"}), 0);
    EXPECT_EQ(matches({"P2", "", "A01"}), 0);
}

TEST(DifferenceValue, IsAtTheAverageCostElseTheStandardCost)
{
    // The last case has an average of zero, which is a known cost and is kept: only a missing
    // average falls back to the standard cost.
    struct Case {
        std::optional<double> avg, std;
        double unit;
    } cases[] = {{4.0, 2.0, 4.0}, {std::nullopt, 2.0, 2.0}, {std::nullopt, std::nullopt, 0.0}, {0.0, 2.0, 0.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(unitCost(c.avg, c.std), c.unit);
        EXPECT_EQ(differenceValue(-3.0, unitCost(c.avg, c.std)), -3.0 * c.unit);
    }
    EXPECT_EQ(differenceValue(std::nullopt, 5.0), std::nullopt) << "a line not counted has no value";
}

} // namespace
