// Statements and result sets on an embedded database: what goes in comes out byte for byte.
#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ibase.h>

namespace varnok::fb {
namespace {

using data::Value;

// Each test gets its own embedded database with a wide table T, writes to it through Transaction
// and Statement, and reads it back through rows(), which uses a separate transaction. Writes
// therefore have to be committed before a test can look for them, and an uncommitted row found
// there would be a failure. Refusals are expected as DatabaseError, checked by code, message or
// kind of failure. The classification of I/O errors is tested on plain status codes without a
// database.
Value text(std::string_view bytes) { return Value::fromBytes(bytes); }

// The database is made anew for each test, so a test may cut the connection, detach it or leave
// rows behind without touching the next one.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        att = Attachment::connect(test::embeddedParams(test::freshDatabase("statement")));
        att.executeImmediate("CREATE TABLE T (ID INTEGER, C CHAR(10), V VARCHAR(40), D DOUBLE PRECISION,"
                             " N NUMERIC(9,2), S SMALLINT, B BIGINT, DT DATE, TM TIME, TS TIMESTAMP,"
                             " BO BOOLEAN, BL BLOB SUB_TYPE TEXT, F FLOAT)");
    }

    // Reads in a transaction of its own on the same attachment, so it sees committed work only.
    std::vector<std::vector<Value>> rows(const std::string& sql, const std::vector<Value>& params = {})
    {
        return test::rows(att, sql, params);
    }

    Attachment att;
};

TEST_F(StatementTest, TextRoundTripsByteForByte)
{
    // The second byte of a Big5 character can be an ASCII one, as 0x40 in \xa4\x40, so bytes must
    // not be taken apart as characters. The text with a zero byte needs its length given, or it
    // would end after the "a".
    const std::string cases[] = {
        "\xb2\xce\xa4\x40\xa6\xd7\xc0\xea\xc4\xd1", // 統一肉燥麵 in Big5
        "\x81\x30\xff\xfe\x80",                     // not Big5 at all
        std::string("a\0b", 3),
        "ends in blanks  ",
        "",
    };
    Transaction tra(att);
    Statement insert(att, tra, "INSERT INTO T (ID, C, V, BL) VALUES (?, ?, ?, ?)");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // C holds ten bytes, so "ends in blanks  " goes in as "ends in bl"; the other cases fit as
        // they are. V and BL take the whole text.
        const std::string c = cases[i].substr(0, 10);
        insert.execute(tra, {Value::fromInt(static_cast<std::int64_t>(i)), text(c), text(cases[i]), text(cases[i])});
    }
    tra.commit();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Found again by exactly its bytes, as the change log finds rows.
        const auto r = rows("SELECT C, V, BL FROM T WHERE V = ? AND C = ?", {text(cases[i]), text(cases[i].substr(0, 10))});
        ASSERT_EQ(r.size(), 1u);
        // What a CHAR(10) gives back: "a\0b" with seven blanks after it, and the empty text as ten
        // blanks.
        std::string padded = cases[i].substr(0, 10);
        padded.resize(10, ' ');
        EXPECT_EQ(r[0][0].bytes(), padded); // CHAR keeps its blanks
        EXPECT_EQ(r[0][1].bytes(), cases[i]);
        EXPECT_EQ(r[0][2].bytes(), cases[i]);
        EXPECT_TRUE(r[0][1].isText()); // an empty text is not a null
    }
}

TEST_F(StatementTest, NullsGoInAndComeOutOfEveryType)
{
    Transaction tra(att);
    Statement insert(att, tra, "INSERT INTO T (ID, C, V, D, N, S, B, DT, TM, TS, BO, BL, F)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    EXPECT_EQ(insert.parameterCount(), 13u);
    // Thirteen default values, each a null that carries no type of its own, so one kind of null
    // has to suit every column.
    insert.execute(tra, std::vector<Value>(13));
    tra.commit();

    const auto r = rows("SELECT * FROM T");
    ASSERT_EQ(r.size(), 1u);
    for (const Value& v : r[0])
        EXPECT_TRUE(v.isNull());
    // With "=" a null parameter would match no row, not even one whose V is null; IS NOT DISTINCT
    // FROM takes two nulls as equal.
    EXPECT_EQ(rows("SELECT ID FROM T WHERE V IS NOT DISTINCT FROM ?", {Value()}).size(), 1u);
}

TEST_F(StatementTest, ValuesOfEachColumnTypeReadAsTheLayerExpects)
{
    Transaction tra(att);
    // The values are written as SQL literals, so the engine does the conversion on the way in and
    // only the reading is under test.
    Statement(att, tra, "INSERT INTO T (ID, D, N, S, B, DT, TM, TS, BO, F) VALUES"
                        " (7, 1.5, 12.34, -3, 9000000000000001, '2024-03-01', '13:45:10.5',"
                        " '2024-03-01 08:05:09', TRUE, 0.5)")
        .execute(tra);
    tra.commit();

    // The boolean column is compared with an integer parameter: 1 has to be accepted as TRUE.
    const auto r = rows("SELECT ID, D, N, S, B, DT, TM, TS, BO, F, CAST(NULL AS INTEGER) FROM T WHERE BO = ?",
                        {Value::fromInt(1)});
    ASSERT_EQ(r.size(), 1u);
    // The exact NUMERIC 12.34 is read as a double, TRUE as the integer 1, and dates and times as
    // text with slashes. The half second of 13:45:10.5 is dropped, not rounded up.
    const std::vector<Value> expected = {
        Value::fromInt(7),     Value::fromDouble(1.5),          Value::fromDouble(12.34),
        Value::fromInt(-3),    Value::fromInt(9000000000000001), text("2024/03/01"),
        text("13:45:10"),      text("2024/03/01 08:05:09"),      Value::fromInt(1),
        Value::fromDouble(0.5), Value(),
    };
    // The sizes are compared first because the loop indexes both lists by the same number.
    ASSERT_EQ(r[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r[0][i], expected[i]) << "column " << i;
}

TEST_F(StatementTest, ColumnsDescribeTheResult)
{
    Transaction tra(att);
    // The statement is only prepared and never opened: its columns are known before any row is
    // read.
    Statement s(att, tra, "SELECT V, C AS CODE, MAX(N) AS MaxNum FROM T GROUP BY V, C");
    ASSERT_EQ(s.columns().size(), 3u);
    const Column& v = s.columns()[0];
    EXPECT_EQ(v.name, "V");
    EXPECT_EQ(v.relation, "T");
    EXPECT_EQ(v.sqlType, static_cast<unsigned>(SQL_VARYING));
    EXPECT_EQ(v.length, 40u);
    EXPECT_EQ(s.columns()[1].alias, "CODE");
    EXPECT_EQ(s.columns()[1].sqlType, static_cast<unsigned>(SQL_TEXT));
    // An alias written without quotes is folded to upper case by the engine, so MaxNum comes back
    // as MAXNUM.
    EXPECT_EQ(s.columns()[2].alias, "MAXNUM");
    // N is NUMERIC(9,2), and MAX keeps its two decimals, which the engine describes as the scale
    // -2.
    EXPECT_EQ(s.columns()[2].scale, -2);
}

TEST_F(StatementTest, ExecuteCountsTheRowsItTouched)
{
    Transaction tra(att);
    struct Case {
        const char* sql;
        std::uint64_t rows;
    };
    // The order matters, as all cases share one transaction and each works on the rows the earlier
    // ones left. One insert and then two make three rows, so the next update touches 3; the first
    // delete takes IDs 2 and 3, and the same delete again finds nothing.
    const Case cases[] = {
        {"UPDATE T SET V = 'x'", 0},
        {"INSERT INTO T (ID) VALUES (1)", 1},
        {"INSERT INTO T (ID) SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE", 2},
        {"UPDATE T SET V = 'y'", 3},
        {"UPDATE T SET V = 'z' WHERE ID = 2", 1},
        {"DELETE FROM T WHERE ID > 1", 2},
        {"DELETE FROM T WHERE ID > 1", 0},
    };
    for (const Case& c : cases) {
        Statement s(att, tra, c.sql);
        EXPECT_EQ(s.execute(tra), c.rows) << c.sql;
    }
}

TEST_F(StatementTest, OneStatementRunsManyTimesWithTextsOfEveryLength)
{
    const int runs = 3000;
    // The row depends on i alone, so the same call gives the values to write and later the values
    // to expect. For i = 7 the text is seven times 'h' with its first two bytes replaced by
    // \xa4\x40, D is 1.75 and the blob is null. Nulls alternate with values, so anything left over
    // from the run before would show.
    auto valueFor = [](int i) -> std::vector<Value> {
        // Lengths run from 0 to 40, the full width of V, and start again at i = 41, which writes
        // an empty text.
        std::string v(static_cast<std::size_t>(i % 41), static_cast<char>('a' + i % 26));
        if (i % 7 == 0)
            v.replace(0, std::min<std::size_t>(2, v.size()), "\xa4\x40");
        // A single row in the middle carries a 40000 byte blob, longer than any VARCHAR could be;
        // the rows around it have a null there.
        Value longText = i == 1500 ? text(std::string(40000, 'L')) : Value();
        return {Value::fromInt(i), i % 5 == 0 ? Value() : text(v), i % 3 ? Value::fromDouble(i / 4.0) : Value(),
                std::move(longText)};
    };
    {
        Transaction tra(att);
        Statement insert(att, tra, "INSERT INTO T (ID, V, D, BL) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < runs; ++i)
            ASSERT_EQ(insert.execute(tra, valueFor(i)), 1u);
        tra.commit();
    }
    // The IDs run from 0 without gaps, so ordering by ID puts row i at index i.
    const auto r = rows("SELECT ID, V, D, BL FROM T ORDER BY ID");
    ASSERT_EQ(r.size(), static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i)
        ASSERT_EQ(r[static_cast<std::size_t>(i)], valueFor(i)) << "row " << i;
}

TEST_F(StatementTest, RefusedStatementsCarryTheServersMessageAndCodes)
{
    struct Case {
        const char* sql;
        std::vector<Value> params;
        ISC_STATUS code;
        const char* sqlState;
        const char* messagePart;
    };
    // The text of 41 characters is one more than V takes, and MASTERBILLID refuses the null. The
    // last text reaches an INTEGER column, where the conversion fails.
    const Case cases[] = {
        {"SELEC 1 FROM RDB$DATABASE", {}, isc_dsql_error, "42000", "Token unknown"},
        {"SELECT * FROM NO_SUCH_TABLE", {}, isc_dsql_error, "42S02", "NO_SUCH_TABLE"},
        {"INSERT INTO T (V) VALUES (?)", {text(std::string(41, 'x'))}, isc_string_truncation, "22001", "truncation"},
        {"INSERT INTO PT_MASTER (MASTERBILLID) VALUES (?)", {Value()}, isc_not_valid, "23000", "MASTERBILLID"},
        {"INSERT INTO T (ID) VALUES (?)", {text("not a number")}, isc_convert_error, "22018", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            // Both objects are made inside the try, because a syntax error or an unknown table may
            // be refused before execute() is reached.
            Transaction tra(att);
            Statement s(att, tra, c.sql);
            s.execute(tra, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.hasCode(c.code)) << e.what();
            EXPECT_EQ(e.sqlState(), c.sqlState) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
            // A refused statement must not pass for a lost connection: the next case goes on using
            // the same attachment.
            EXPECT_FALSE(e.connectionLost());
        }
    }
}

// What kind of failure an error is comes from the engine's codes; the windows word their boxes
// by it.
TEST_F(StatementTest, ARefusalSaysWhatKindOfFailureItIs)
{
    using K = data::FailureKind;
    att.executeImmediate("CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY, SHORT VARCHAR(3), SMALL SMALLINT)");
    att.executeImmediate("CREATE EXCEPTION E_REFUSED 'counts of a closed document are refused'");
    att.executeImmediate("CREATE EXCEPTION E_BARE ''");
    {
        // Row 1 has to be committed, since the cases run in transactions of their own: one inserts
        // its key again, one lengthens its text, and the conflict below fights over it.
        Transaction tra(att);
        Statement(att, tra, "INSERT INTO U (ID, SHORT) VALUES (1, 'abc')").execute(tra);
        tra.commit();
    }
    struct Case {
        const char* sql;
        std::vector<Value> params;
        K kind;
        const char* exceptionName;
        const char* exceptionText;
    };
    // "four" is one character too long for SHORT, 'abc' || 'long' makes seven, and 99999 is above
    // the 32767 a SMALLINT holds. A text given where the exception is raised takes the place of
    // the one it was created with. Errors that are not exceptions of the database leave both name
    // and text empty.
    const Case cases[] = {
        {"INSERT INTO U (ID) VALUES (1)", {}, K::UniqueViolation, "", ""},
        {"INSERT INTO U (ID, SHORT) VALUES (2, ?)", {text("four")}, K::Truncation, "", ""},
        {"UPDATE U SET SHORT = SHORT || 'long'", {}, K::Truncation, "", ""},
        {"INSERT INTO U (ID, SMALL) VALUES (3, 99999)", {}, K::Overflow, "", ""},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION E_REFUSED; END", {}, K::Refused, "E_REFUSED",
         "counts of a closed document are refused"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION E_REFUSED 'said otherwise'; END", {}, K::Refused, "E_REFUSED",
         "said otherwise"},
        {"EXECUTE BLOCK AS BEGIN EXCEPTION E_BARE; END", {}, K::Refused, "E_BARE", ""},
        {"INSERT INTO U (ID) VALUES (NULL)", {}, K::RuleViolation, "", ""},
        {"SELEC 1 FROM RDB$DATABASE", {}, K::Other, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            Transaction tra(att);
            Statement s(att, tra, c.sql);
            s.execute(tra, c.params);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.failure().exceptionName, c.exceptionName) << e.what();
            EXPECT_EQ(e.failure().exceptionText, c.exceptionText) << e.what();
        }
    }

    // A row another transaction holds, written without waiting.
    Transaction holder(att);
    // The update stays uncommitted until the rollback below, which keeps the row held.
    Statement(att, holder, "UPDATE U SET SHORT = 'a' WHERE ID = 1").execute(holder);
    Attachment other = Attachment::connect(test::embeddedParams(att.database()));
    TransactionOptions noWait;
    // With waiting on, the update would wait for the holder, which only this same thread can end,
    // and the test would hang.
    noWait.wait = false;
    Transaction late(other, noWait);
    try {
        Statement(other, late, "UPDATE U SET SHORT = 'b' WHERE ID = 1").execute(late);
        ADD_FAILURE() << "a held row was written";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), K::Conflict) << e.what();
    }
    // Both transactions end before the connection is cut, so the cut is the only failure left to
    // see.
    late.rollback();
    holder.rollback();

    // The connection cut from another one.
    {
        Transaction cut(other);
        // Deleting a row of MON$ATTACHMENTS makes the engine end that connection. The condition
        // spares the one running the statement, so the fixture's own attachment is cut.
        Statement(other, cut, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
            .execute(cut);
        cut.commit();
    }
    try {
        // rows() reads through the fixture's attachment, the one just cut.
        rows("SELECT 1 FROM RDB$DATABASE");
        ADD_FAILURE() << "the cut connection still reads";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), K::ConnectionLost) << e.what();
        EXPECT_TRUE(e.connectionLost());
    }
}

// A disk that fills up or a file the engine may not write cannot be made here; what the server
// reports then, an I/O error with the system's reason, is told apart by that reason.
TEST(FailureKind, AnIoErrorIsAFullDiskOrAFileThatCannotBeWrittenByTheSystemsReason)
{
    using K = data::FailureKind;
    // The same two codes go with each reason below, so only the system's error number can make the
    // difference.
    const std::vector<std::intptr_t> write{isc_io_error, isc_io_write_err};
    EXPECT_EQ(failureKind(write, ENOSPC), K::DiskFull);
    EXPECT_EQ(failureKind(write, EDQUOT), K::DiskFull);
    EXPECT_EQ(failureKind(write, EACCES), K::FileAccess);
    EXPECT_EQ(failureKind(write, EROFS), K::FileAccess);
    // A read-only database needs no reason from the system: its code alone decides, with 0 given
    // for the number.
    EXPECT_EQ(failureKind({isc_read_only_database}, 0), K::FileAccess);
    // The connection's loss says more than the I/O that met it.
    EXPECT_EQ(failureKind({isc_network_error, isc_io_error}, ENOSPC), K::ConnectionLost);
}

TEST_F(StatementTest, MisuseIsRefusedWithAClearMessage)
{
    Transaction tra(att);
    Statement select(att, tra, "SELECT ID FROM T WHERE ID = ?");
    Statement insert(att, tra, "INSERT INTO T (ID, V) VALUES (?, ?)");
    // Each misuse is wrapped in a function so that it runs inside the try of the loop and not
    // while the list is built.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { insert.execute(tra, {Value::fromInt(1)}); }, "The statement takes 2 parameters, 1 was given"},
        {[&] { select.execute(tra, {Value::fromInt(1)}); }, "A select is run with open(), not execute()"},
        {[&] { insert.open(tra, {Value(), Value()}); }, "The statement returns no rows"},
        {[&] { Statement(att, tra, "COMMIT").execute(tra); }, "through Transaction"},
    };
    for (const auto& [run, message] : cases) {
        try {
            run();
            ADD_FAILURE() << "accepted: " << message;
        } catch (const DatabaseError& e) {
            // Only a part has to match, so the server or the layer may add to the message.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // The commit also shows that the refused calls left the transaction usable.
    tra.commit();
    EXPECT_THROW(insert.execute(tra, {Value(), Value()}), DatabaseError); // the transaction has ended
}

TEST_F(StatementTest, AnUncommittedTransactionIsRolledBackWhenItGoes)
{
    {
        // The inner block destroys the transaction without a commit before the rows are read.
        Transaction tra(att);
        Statement(att, tra, "INSERT INTO T (ID) VALUES (1)").execute(tra);
    }
    EXPECT_TRUE(rows("SELECT ID FROM T").empty());
}

TEST_F(StatementTest, ObjectsOutlivingTheirAttachmentFailCleanly)
{
    Transaction tra(att);
    Statement s(att, tra, "SELECT ID FROM T");
    ResultSet rs = s.open(tra);
    // Detached while a transaction, a statement and a result set are still open. They are
    // destroyed after this, at the end of the test, and have to cope with that as well.
    att.detach();
    EXPECT_FALSE(att.connected());
    EXPECT_FALSE(tra.active());
    std::vector<Value> row;
    EXPECT_THROW(rs.fetch(row), DatabaseError);
    EXPECT_THROW(s.open(tra), DatabaseError);
    // The braces matter: Transaction(att) as a statement would declare a new variable named att.
    EXPECT_THROW(Transaction{att}, DatabaseError);
}

} // namespace
} // namespace varnok::fb
