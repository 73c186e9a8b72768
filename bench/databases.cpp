/*
 * Builds and fills the Firebird database files that the benchmarks run on. The PT_SUB inserts take
 * their column list from lineColumns(), and makeLine() sets its values by index into that same
 * order, so the two have to change together. The functions that add documents prepare one line
 * insert, run it for line after line and commit at the end, so a failure halfway commits nothing.
 * addHeader() works inside the caller's transaction and leaves the commit to it.
 */
#include "bench/databases.h"

#include "data/firebird/fb.h"
#include "documents/core/lines.h"
#include "schema/schema.h"

#include <QDate>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace varnok::bench {

using data::Value;

const std::vector<std::string>& lineColumns()
{
    static const std::vector<std::string> columns{
        "MASTERBILLID", "PROD_ID",  "PROD_NAME", "PROD_SCALE", "PROD_BARCODE", "NOW_QTY",  "UNITNAME",
        "PUT_IT",       "PT_QTY",   "PT_CLASS",  "ER_QTY",     "REMARK",       "STOCK_ID", "STORE_ID",
        "STD_COST",     "CHG_DATE", "CHG_USER",  "AVG_COST",   "KEYINTIME",    "PUT_ID",
    };
    return columns;
}

int lineColumn(const std::string& name)
{
    // A linear search by exact name. An unknown name throws instead of giving -1, so the result
    // can be used as an index straight away.
    const auto& c = lineColumns();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == name)
            return static_cast<int>(i);
    throw std::logic_error("PT_SUB has no column " + name);
}

fb::Attachment createDatabase(const std::string& path)
{
    fb::ConnectParams params;
    params.database = path;
    fb::Attachment db = fb::Attachment::create(params, 8192, false);
    schema::createSchema(db);
    return db;
}

std::string productId(int n)
{
    // Padded to seven digits, so 42 gives G0000042. The server-side blocks of the large run build
    // the same ids with LPAD, and the two forms have to agree.
    char id[16];
    std::snprintf(id, sizeof id, "G%07d", n);
    return id;
}

namespace {

Value text(const std::string& s) { return Value::fromBytes(s); }

std::string sqlInsert(const char* table, const std::vector<std::string>& columns)
{
    // Columns A and B of table T give "INSERT INTO T (A, B) VALUES (?, ?)". The names go into the
    // text as they stand; only the values are bound.
    std::string sql = std::string("INSERT INTO ") + table + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        marks += i ? ", ?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

// Cents, as prices are kept.
double cents(double v) { return static_cast<double>(static_cast<long long>(v * 100 + 0.5)) / 100; }

} // namespace

std::vector<Value> makeLine(const std::string& bill, int n)
{
    static const char* const names[] = {"Oolong tea 600ml", "Soy sauce 1L", "Rice cracker family pack",
                                        "Instant noodles beef 5 in 1", "Green tea bag 100s", "Canned tuna 185g"};
    static const char* const units[] = {"pack", "bottle", "can", "box", "case"};
    static const char* const cycles[] = {"D", "W", "M", "Y"};
    // Unsigned arithmetic wraps, so a large n is no overflow error, and the same n gives the same
    // line in every run. The shifts below take different bits for different columns.
    const unsigned r = static_cast<unsigned>(n) * 2654435761u;
    char name[64], scale[16], barcode[16], place[32], shelf[16];
    std::snprintf(name, sizeof name, "%s #%d", names[r % 6], n);
    std::snprintf(scale, sizeof scale, "%ug", (r >> 4) % 900 + 50);
    std::snprintf(barcode, sizeof barcode, "471%010d", n);
    // For n = 1, r is 2654435761: r >> 8 leaves 9 after % 40, giving shelf G10, and r >> 14 leaves
    // 5 after % 8, giving place G10-06.
    std::snprintf(shelf, sizeof shelf, "G%02u", (r >> 8) % 40 + 1);
    std::snprintf(place, sizeof place, "%s-%02u", shelf, (r >> 14) % 8 + 1);
    const double cost = cents(5.0 + static_cast<double>((r >> 10) % 50000) / 100.0);
    std::vector<Value> line(lineColumns().size());
    line[0] = text(bill);
    line[1] = text(productId(n));
    line[2] = text(name);
    line[3] = text(scale);
    line[4] = text(barcode);
    line[5] = Value::fromDouble(static_cast<double>((r >> 5) % 500));
    line[6] = text(units[(r >> 3) % 5]);
    line[7] = text(place);
    // PT_QTY, ER_QTY and REMARK stay empty until the count.
    line[9] = text(cycles[(r >> 20) % 4]);
    line[12] = text("W01");
    line[13] = text("S01");
    line[14] = Value::fromDouble(cost);
    line[15] = text("2024/01/15");
    line[16] = text("U01");
    line[17] = Value::fromDouble(cents(cost * 1.02));
    line[18] = text("20240115-10000005");
    line[19] = text(shelf);
    return line;
}

void addHeader(fb::Attachment& db, fb::Transaction& t, const std::string& bill)
{
    // "202401150001" gives "2024/01/15". A number shorter than six characters makes substr throw.
    const std::string day = bill.substr(0, 4) + "/" + bill.substr(4, 2) + "/" + bill.substr(6, 2);
    fb::Statement(db, t,
                  "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE, STOCK_ID, STORE_ID, PT_KIND, CHG_DATE, CHG_USER)"
                  " VALUES (?, ?, 'W01', 'S01', '3', ?, 'U01')")
        .execute(t, {text(bill), text(day), text(day)});
}

void countEveryLine(fb::Attachment& db, const std::string& bill, const std::string& qtySql)
{
    fb::Transaction t(db);
    // qtySql becomes part of the statement text, so it must be an SQL expression over PT_SUB; only
    // the bill is bound.
    fb::Statement(db, t,
                  "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID, "
                  "ENTERED_AT) select GEN_ID(GEN_PT_COUNT, 1), MASTERBILLID, PROD_ID, " +
                      documents::keyWarehouseSql() + ", " + documents::countedLocationSql() + ", " + qtySql +
                      ", 'T', 'U01', CURRENT_TIMESTAMP from PT_SUB where MASTERBILLID = ?")
        .execute(t, {text(bill)});
    t.commit();
}

void addDocument(fb::Attachment& db, const std::string& bill, int firstLine, int count)
{
    fb::Transaction tra(db);
    addHeader(db, tra, bill);
    fb::Statement line(db, tra, sqlInsert("PT_SUB", lineColumns()));
    for (int i = 0; i < count; ++i)
        line.execute(tra, makeLine(bill, firstLine + i));
    tra.commit();
}

void addDocuments(fb::Attachment& db, int count, int linesEach)
{
    fb::Transaction tra(db);
    fb::Statement header(db, tra,
                         "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE, PT_CLASS, PUT_IT, EMPLOYEE_ID, EMPLOYEE_NAME,"
                         " STOCK_ID, STOCK_NAME, TOTAL_COST, STORE_ID, CHG_DATE, CHG_USER, PD_ITEMID, PT_KIND)"
                         " VALUES (?, ?, 'M', 'G01-01', 'E001', 'Clerk', 'W01', 'Main', ?, 'S01', ?, 'U01', 'A01', '0')");
    fb::Statement line(db, tra, sqlInsert("PT_SUB", lineColumns()));
    const QDate start(2023, 1, 1);
    // Runs on across the documents, so no product repeats: with ten lines each, the second
    // document starts at G0000011.
    int n = 1;
    for (int i = 0; i < count; ++i) {
        // Twenty documents a day.
        const QDate d = start.addDays(i / 20);
        char bill[32];
        // The last four digits go from 0001 to 0020 and start again as the date moves on, so
        // numbers stay unique: document 0 is 202301010001, document 20 is 202301020001.
        std::snprintf(bill, sizeof bill, "%04d%02d%02d%04d", d.year(), d.month(), d.day(), i % 20 + 1);
        const std::string day = d.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
        header.execute(tra, {text(bill), text(day), Value::fromDouble(1000.0 + i), text(day)});
        for (int k = 0; k < linesEach; ++k)
            line.execute(tra, makeLine(bill, n++));
    }
    tra.commit();
}

void copyDatabase(const std::string& from, const std::string& to)
{
    // An existing file at `to` is replaced, and a failed copy throws.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

} // namespace varnok::bench
