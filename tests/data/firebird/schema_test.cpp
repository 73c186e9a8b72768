// The suite's tables, the script splitter and the demo data.
#include "data/firebird/fb.h"
#include "data/textcodec.h"
#include "schema/schema.h"
#include "schema/sqlscript.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <ibase.h>
#include <set>

namespace varnok::schema {
namespace {

using data::Value;
using fb::Attachment;
using fb::ResultSet;
using fb::Statement;
using fb::Transaction;

// The source literals are UTF-8 while the database texts are compared as Big5 bytes, so Chinese
// parameters go through this conversion first.
Value big5(const char* utf8) { return Value::fromBytes(data::toBig5(QString::fromUtf8(utf8))); }

using test::rows;

// Takes the first cell of the first row, so it suits queries that always return one, such as
// COUNT(*); with no row, `at(0)` throws.
std::int64_t count(Attachment& att, const std::string& sql, std::vector<Value> params = {})
{
    return rows(att, sql, std::move(params)).at(0).at(0).toInt();
}

TEST(SplitStatements, FollowsTerminatorsOutsideTextAndComments)
{
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"plain", "CREATE TABLE A (X INT);\n  DROP TABLE A ;", {"CREATE TABLE A (X INT)", "DROP TABLE A"}},
        {"last without terminator", "SELECT 1 FROM RDB$DATABASE", {"SELECT 1 FROM RDB$DATABASE"}},
        {"empty statements", " ; ;\n;", {}},
        {"terminators in text", "INSERT INTO A VALUES ('a;b''c;'); SELECT \"x;y\" FROM A;",
         {"INSERT INTO A VALUES ('a;b''c;')", "SELECT \"x;y\" FROM A"}},
        {"comments", "-- one; two\nSELECT 1 /* ; */ FROM A; /* last; */",
         {"SELECT 1   FROM A"}},
        {"set term", "SET TERM ^ ;\nCREATE TRIGGER T FOR A AS BEGIN X = 1; Y = '^'; END^\nset term ; ^\nSELECT 2 FROM A;",
         {"CREATE TRIGGER T FOR A AS BEGIN X = 1; Y = '^'; END", "SELECT 2 FROM A"}},
        {"longer terminator", "SET TERM !! ;\nA; B!!\nSET TERM ; !!\nC;", {"A; B", "C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitStatements(c.script), c.statements) << c.name;
}

TEST(SplitStatements, RefusesTextThatDoesNotEnd)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 1;\nSELECT 'open", "a string that does not end (line 2)"},
        {"SELECT \"open", "a quoted name that does not end (line 1)"},
        {"SELECT 1;\n\n/* open", "a comment that does not end (line 3)"},
    };
    for (const auto& [script, message] : cases) {
        try {
            splitStatements(script);
            ADD_FAILURE() << script;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(SuiteSchema, ADeletedDocumentTakesItsLinesAndCountsAsOneRow)
{
    Attachment att = Attachment::connect(test::embeddedParams(test::freshDatabase("cascade")));
    Transaction tra(att);
    // The lines go in before their headers, so the schema has to accept a line whose document does
    // not exist yet.
    Statement line(att, tra, "INSERT INTO PT_SUB (MASTERBILLID, PROD_ID) VALUES (?, ?)");
    // Three lines belong to the first document and one to the second, which is the one that must
    // remain after the delete.
    for (const char* number : {"202401010001", "202401010001", "202401010001", "202401010002"})
        line.execute(tra, {Value::fromBytes(number), Value::fromBytes("P1")});
    Statement header(att, tra, "INSERT INTO PT_MASTER (MASTERBILLID) VALUES (?)");
    header.execute(tra, {Value::fromBytes("202401010001")});
    header.execute(tra, {Value::fromBytes("202401010002")});
    tra.commit();

    Transaction del(att);
    Statement remove(att, del, "DELETE FROM PT_MASTER WHERE MASTERBILLID = ?");
    // The statement names only the header table. Its row count must be 1, although three lines
    // disappear with the header.
    EXPECT_EQ(remove.execute(del, {Value::fromBytes("202401010001")}), 1u);
    del.commit();
    EXPECT_EQ(count(att, "SELECT COUNT(*) FROM PT_SUB WHERE MASTERBILLID = '202401010001'"), 0);
    EXPECT_EQ(count(att, "SELECT COUNT(*) FROM PT_SUB"), 1);
}

TEST(SuiteSchema, TwoDocumentsCannotShareANumber)
{
    Attachment att = Attachment::connect(test::embeddedParams(test::freshDatabase("unique")));
    Transaction tra(att);
    Statement header(att, tra, "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE) VALUES (?, ?)");
    // This insert stands outside the try block, so a failure here is not mistaken for the expected
    // one. The second insert differs in its date, which shows that the number alone must be
    // unique.
    header.execute(tra, {Value::fromBytes("202401010001"), Value::fromBytes("2024/01/01")});
    try {
        header.execute(tra, {Value::fromBytes("202401010001"), Value::fromBytes("2024/01/02")});
        FAIL() << "a second document under one number";
    } catch (const fb::DatabaseError& e) {
        EXPECT_TRUE(e.hasCode(isc_unique_key_violation)) << e.what();
    }
}

TEST(DemoData, IsARealisticBig5ProductMaster)
{
    Attachment att = Attachment::connect(test::embeddedParams(test::freshDemoDatabase("demo")));
    EXPECT_GE(count(att, "SELECT COUNT(*) FROM PRODUCT"), 200);
    EXPECT_GE(count(att, "SELECT COUNT(*) FROM STOCK_ITEM"), 3);
    EXPECT_GE(count(att, "SELECT COUNT(*) FROM EMPLOYEE"), 8);
    EXPECT_GE(count(att, "SELECT COUNT(*) FROM PROD_ITEM"), 10);
    EXPECT_GE(count(att, "SELECT COUNT(*) FROM PT_MASTER"), 3);
    EXPECT_GT(count(att, "SELECT COUNT(*) FROM PT_SUB S JOIN PT_MASTER M ON M.MASTERBILLID = S.MASTERBILLID"), 10);
    // Asks for at least one product that line generation must leave out, because of its flag or
    // because it is not stocked.
    EXPECT_GT(count(att, "SELECT COUNT(*) FROM PRODUCT WHERE FLAG <> ? OR STOCK_QTY <> 'Y'", {big5("商品")}), 0);

    // Every text decodes as Big5 and encodes back to the same bytes; cycles are one word each.
    const std::set<std::string> cycles = {std::string(big5("日").bytes()), std::string(big5("週").bytes()),
                                          std::string(big5("月").bytes()), std::string(big5("年").bytes())};
    // Collects the cycles in use. The check inside the loop rejects unknown words; the comparison
    // after it also demands that each of the four occurs.
    std::set<std::string> seenCycles;
    for (const auto& r : rows(att, "SELECT PROD_NAME, PROD_SCALE, UNITNAME, PT_CLASS, PROD_BARCODE FROM PRODUCT")) {
        // Only name, scale and unit take the round trip here; cycle and barcode have checks of
        // their own below.
        for (std::size_t i = 0; i < 3; ++i) {
            const QString decoded = data::fromBig5(r[i].bytes());
            // A question mark counts as a failed conversion too, so demo texts cannot contain a
            // real one.
            EXPECT_FALSE(decoded.contains(QChar(0xFFFD)) || decoded.contains('?')) << decoded.toStdString();
            EXPECT_EQ(data::toBig5(decoded), r[i].bytes());
        }
        // A product may have no cycle at all.
        if (!r[3].isNull()) {
            EXPECT_TRUE(cycles.count(std::string(r[3].bytes()))) << data::fromBig5(r[3].bytes()).toStdString();
            seenCycles.insert(std::string(r[3].bytes()));
        }
        const std::string code(r[4].bytes());
        // Must be an ASSERT, since the code below indexes up to position 12.
        ASSERT_EQ(code.size(), 13u);
        // EAN-13 check digit: the first twelve digits weigh 1 and 3 in turn. For 471000000001 the
        // sum is 4 + 21 + 1 + 3 = 29, so the last digit is (10 - 9) % 10 = 1. The outer remainder
        // turns 10 into 0 when the sum is a multiple of ten.
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (code[static_cast<std::size_t>(i)] - '0') * (i % 2 ? 3 : 1);
        EXPECT_EQ(code[12] - '0', (10 - sum % 10) % 10) << code;
    }
    EXPECT_EQ(seenCycles, cycles);
}

TEST(DemoData, QuantitiesCoverTheCasesOfLineGeneration)
{
    Attachment att = Attachment::connect(test::embeddedParams(test::freshDemoDatabase("quantities")));
    const std::vector<Value> goods = {big5("商品")};
    // A product with two rows in one warehouse, and stocked products without a row in some warehouse.
    EXPECT_GE(rows(att, "SELECT PROD_ID, STOCK_ID FROM STORE_QTY GROUP BY PROD_ID, STOCK_ID HAVING COUNT(*) > 1").size(), 1u);
    for (const char* warehouse : {"W01", "W02", "W03"}) {
        SCOPED_TRACE(warehouse);
        // The order follows the question marks in the query: the warehouse in the join condition
        // comes first, then the flag in WHERE.
        const std::vector<Value> params = {Value::fromBytes(warehouse), goods[0]};
        // The warehouse is tested in the join condition, not in WHERE, so a product without a
        // quantity row there stays in the result with nulls in the B columns.
        const auto generated =
            rows(att,
                 "SELECT A.PROD_ID, A.PROD_NAME, A.PROD_SCALE, A.PROD_BARCODE, A.UNITNAME, A.PUT_IT, A.PT_CLASS,"
                 " A.STD_COST, A.AVG_COST, B.NOW_QTY, B.STOCK_ID FROM PRODUCT A"
                 " LEFT OUTER JOIN STORE_QTY B ON B.PROD_ID = A.PROD_ID AND B.STOCK_ID = ?"
                 " WHERE A.FLAG = ? AND A.STOCK_QTY = 'Y'",
                 params);
        // Each stocked product gives at least one joined row and one with two quantity rows gives
        // two, so the result can be larger than this count but not smaller.
        const std::int64_t stocked = count(att, "SELECT COUNT(*) FROM PRODUCT WHERE FLAG = ? AND STOCK_QTY = 'Y'", goods);
        EXPECT_GE(static_cast<std::int64_t>(generated.size()), stocked);
        // Column 10 is B.STOCK_ID. The join requires it to equal the warehouse, so it is null
        // exactly when no quantity row matched.
        const auto withoutRow = std::count_if(generated.begin(), generated.end(),
                                              [](const std::vector<Value>& r) { return r[10].isNull(); });
        EXPECT_GT(withoutRow, 0);
    }
}

TEST(GenerateProducts, MakesLargeMastersThatContinueTheirNumbering)
{
    Attachment att = Attachment::connect(test::embeddedParams(test::freshDatabase("generated")));
    generateProducts(att, 5000, 42);
    // The second call finds 5000 products and must go on with G0005001 to G0005010 rather than
    // start over, even with the same seed.
    generateProducts(att, 10, 42);
    EXPECT_EQ(count(att, "SELECT COUNT(*) FROM PRODUCT"), 5010);
    EXPECT_EQ(count(att, "SELECT COUNT(*) FROM STORE_QTY WHERE STOCK_ID = 'W01'"), 5010);
    // MAX compares the numbers as text, which works because they are padded with zeros to one
    // width.
    const auto last = rows(att, "SELECT MAX(PROD_ID) FROM PRODUCT");
    EXPECT_EQ(last[0][0].bytes(), "G0005010");

    // The same seed makes the same master.
    Attachment other = Attachment::connect(test::embeddedParams(test::freshDatabase("generated-again")));
    // Asks for 50 where the first database got 5000, so the first products must not depend on how
    // many are requested. The query's ORDER BY lets the two results be compared row by row.
    generateProducts(other, 50, 42);
    const std::string sql = "SELECT PROD_NAME, PT_CLASS, STD_COST FROM PRODUCT WHERE PROD_ID <= 'G0000050' ORDER BY PROD_ID";
    EXPECT_EQ(rows(att, sql), rows(other, sql));
}

} // namespace
} // namespace varnok::schema
