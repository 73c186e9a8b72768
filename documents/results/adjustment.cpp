#include "documents/results/adjustment.h"

#include "data/errors.h"
#include "data/sql/turn.h"
#include "data/textcodec.h"
#include "documents/core/document.h"
#include "documents/core/lines.h"
#include "documents/core/overlap.h"
#include "documents/results/counts.h"
#include "documents/results/ledger.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnok::documents::results {

namespace {

data::Value text(std::string_view bytes) { return data::Value::fromBytes(bytes); }

struct Adjustment {
    AdjustedMeanwhile record;
    std::int64_t at = 0; ///< APPLIED_AT, as ledgerMomentSql counts it
};

// The adjustments of other documents that counted a product of this one, since this one's first
// count entry of all, by product and warehouse, the latest first; in one statement.
std::map<std::pair<std::string, std::string>, std::vector<Adjustment>> adjustmentsSince(data::Turn& turn,
                                                                                        const std::string& document)
{
    data::Turn::Statement st = turn.prepare(
        "select c.PROD_ID, " + lineWarehouseSql("c", "m") + ", a.MASTERBILLID, a.APPLY_DATE, " +
        ledgerMomentSql("a.APPLIED_AT") +
        " from PT_APPLY a join PT_MASTER m on m.MASTERBILLID = a.MASTERBILLID join PT_COUNT c on c.MASTERBILLID = "
        "a.MASTERBILLID where a.MASTERBILLID <> ? and a.APPLIED_AT >= (select min(COALESCE(f.STAMPED_AT, "
        "f.ENTERED_AT)) from PT_COUNT f where f.MASTERBILLID = ?) and exists (select 1 from PT_COUNT t where "
        "t.MASTERBILLID = ? and t.PROD_ID = c.PROD_ID) group by 1, 2, 3, 4, 5 order by 5 desc");
    data::Turn::Rows rs = st.open({text(document), text(document), text(document)});
    std::map<std::pair<std::string, std::string>, std::vector<Adjustment>> out;
    std::vector<data::Value> row;
    while (rs.next(row))
        out[{std::string(row[0].bytes()), std::string(row[1].bytes())}].push_back(
            {{std::string(row[2].bytes()), std::string(row[3].bytes())}, row[4].toInt()});
    return out;
}

// What a product in one warehouse counted in a document, and the difference it moves by: the
// few fields the adjustment needs of a Movement, for a million of them at once.
struct Counted {
    std::pair<std::string, std::string> key; ///< product, warehouse
    double counted = 0;
    double bookAtCount = 0;
    bool bookChanged = false;
    double difference = 0;
    const AdjustedMeanwhile* adjustedMeanwhile = nullptr; ///< into LedgerCounts::since
};

struct LedgerCounts {
    std::map<std::pair<std::string, std::string>, std::vector<Adjustment>> since;
    std::vector<Counted> counted;
};

// The differences of a document per product and warehouse, in product and warehouse order (the
// master's products among them are sorted out later), read from its count ledger
// alone in one pass over its entries: the count of each line's key is what its entries add
// since the key's last replacing or clearing entry (a key cleared last is not counted), and a
// product's difference is its keys' counts less its book quantity at the first of those
// entries, so a count taken back and taken again (a recount) is against the book of the new
// count. Entries stored before the book was stamped fall back to the lines' quantities on the
// sheet.
LedgerCounts ledgerCounts(data::Turn& turn, const std::string& document,
                          const std::function<void(std::size_t read)>& reading = {})
{
    // An entry without a warehouse of its own counts in the document's.
    std::string docStock;
    if (std::optional<std::vector<data::Value>> m =
            turn.first("select STOCK_ID from PT_MASTER where MASTERBILLID = ?", {text(document)}))
        docStock = std::string(m->at(0).bytes());
    std::vector<std::pair<std::pair<std::string, std::string>, LedgerSum>> sums =
        ledgerSumList(turn, document, reading, docStock);
    // Nor can an entry move stock in no warehouse at all.
    std::erase_if(sums, [](const auto& s) { return s.first.second.empty(); });
    LedgerCounts out;
    out.since = adjustmentsSince(turn, document);
    out.counted.reserve(sums.size());
    std::vector<std::optional<double>> lastBook; // of each movement's last entry
    std::vector<std::size_t> unstamped;          // movements whose first entry has no book
    lastBook.reserve(sums.size());
    std::vector<data::Value> row;
    for (auto& [key, sum] : sums) {
        Counted m;
        m.counted = sum.counted;
        m.bookAtCount = sum.first.book.value_or(0.0);
        // Adjusted elsewhere at or after the first count that counts here (a recount's, once
        // recounted): a tie is taken as after, so a shelf never moves twice.
        if (auto other = out.since.find(key); other != out.since.end())
            for (const Adjustment& a : other->second)
                if (a.at >= sum.first.stampedAt) {
                    m.adjustedMeanwhile = &a.record;
                    break;
                }
        m.key = std::move(key);
        lastBook.push_back(sum.last.book);
        if (!sum.first.book)
            unstamped.push_back(out.counted.size());
        out.counted.push_back(std::move(m));
    }
    sums = {}; // a million of them are let go before the stock moves

    if (!unstamped.empty()) {
        data::Turn::Statement sheet = turn.prepare(
            "select s.PROD_ID, COALESCE(NULLIF(s.STOCK_ID, ''), m.STOCK_ID), sum(COALESCE(s.NOW_QTY, 0)) from PT_SUB s "
            "join PT_MASTER m on m.MASTERBILLID = s.MASTERBILLID where s.MASTERBILLID = ? and s.PT_QTY is not null "
            "group by 1, 2");
        std::unordered_map<std::string, double> onSheet;
        data::Turn::Rows ss = sheet.open({text(document)});
        while (ss.next(row))
            onSheet[std::string(row[0].bytes()) + '\0' + std::string(row[1].bytes())] = row[2].toDouble();
        for (std::size_t i : unstamped) {
            Counted& m = out.counted[i];
            const auto q = onSheet.find(m.key.first + '\0' + m.key.second);
            m.bookAtCount = q == onSheet.end() ? 0.0 : q->second;
        }
    }
    for (std::size_t i = 0; i < out.counted.size(); ++i) {
        Counted& m = out.counted[i];
        m.bookChanged = lastBook[i] && *lastBook[i] != m.bookAtCount;
        m.difference = documents::difference(m.counted, m.bookAtCount).value_or(0.0);
    }
    return out;
}

// The same differences as the preview shows them.
std::vector<Movement> ledgerDifferences(data::Turn& turn, const std::string& document,
                                        const std::function<void(std::size_t read)>& reading = {})
{
    LedgerCounts counts = ledgerCounts(turn, document, reading);
    std::vector<Movement> out;
    out.reserve(counts.counted.size());
    for (Counted& c : counts.counted) {
        Movement m;
        m.product = std::move(c.key.first);
        m.warehouse = std::move(c.key.second);
        m.counted = c.counted;
        m.bookAtCount = c.bookAtCount;
        m.bookChanged = c.bookChanged;
        m.difference = c.difference;
        if (c.adjustedMeanwhile)
            m.adjustedMeanwhile = *c.adjustedMeanwhile;
        out.push_back(std::move(m));
    }
    return out;
}


// The products of the master that a document counts or lists, with their names, in one statement
// that reads the master once: a suite database may keep PRODUCT without an index, where a look-up
// per movement would read it whole each time.
std::unordered_map<std::string, std::string> knownProducts(data::Turn& turn, const std::string& document)
{
    data::Turn::Statement st = turn.prepare(
        "select p.PROD_ID, p.PROD_NAME from PRODUCT p where exists (select 1 from PT_COUNT c where c.MASTERBILLID = ? "
        "and c.PROD_ID = p.PROD_ID) or exists (select 1 from PT_SUB s where s.MASTERBILLID = ? and s.PROD_ID = p.PROD_ID)");
    data::Turn::Rows rs = st.open({text(document), text(document)});
    std::unordered_map<std::string, std::string> out;
    std::vector<data::Value> row;
    while (rs.next(row))
        out.emplace(std::string(row[0].bytes()), std::string(row[1].bytes()));
    return out;
}

// The movements go to the server in batches of this many, each batch one statement: a statement
// that moves the stock itself takes five of the 256 contexts a statement may have a movement.
constexpr std::size_t kMovesPerBatch = kTellEvery;
constexpr std::size_t kDirectMovesPerBatch = 40;

// One statement that takes `rows` movements (product, warehouse, quantity). Where the master and
// the stock have indexes on the product (`direct`), it moves the stock itself: each movement of a
// product of the master finds the first stored of its quantity rows through the index and moves
// it, or makes a row, and the statement returns how many it moved. Without them, it puts the
// movements into PT_ADJUST_MOVE, for one statement that hashes the tables afterwards.
// The first stored of a table's rows, by an aggregate: MIN of storedOrderSql(alias) over them,
// given to firstStoredKeySql. A DB_KEY's bytes hold its record number least significant byte
// first, so the smallest key is not the first stored row; the record number's bytes, most
// significant first, then the key itself, are.
std::string storedOrderSql(const std::string& alias)
{
    const std::string key = "CAST(" + alias + ".RDB$DB_KEY AS CHAR(8) CHARACTER SET OCTETS)";
    return "SUBSTRING(" + key + " FROM 3 FOR 1) || REVERSE(SUBSTRING(" + key + " FROM 5 FOR 4)) || " + key;
}
// The DB_KEY of the row whose storedOrderSql is `least`.
std::string firstStoredKeySql(const std::string& least)
{
    return "CAST(SUBSTRING(" + least + " FROM 6 FOR 8) AS CHAR(8) CHARACTER SET OCTETS)";
}

std::string movesBatchSql(std::size_t rows, bool direct)
{
    std::string params, body;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i), p = ":P" + n, w = ":S" + n, q = ":Q" + n;
        params += (i ? ", P" : "P") + n + " VARCHAR(20) = ?, S" + n + " VARCHAR(10) = ?, Q" + n + " DOUBLE PRECISION = ?";
        if (!direct) {
            body += "INSERT INTO PT_ADJUST_MOVE VALUES (" + p + ", " + w + ", " + q + "); ";
            continue;
        }
        body += "IF (EXISTS (SELECT 1 FROM PRODUCT WHERE PROD_ID = " + p + ")) THEN BEGIN "
                "K = (SELECT " + firstStoredKeySql("MIN(" + storedOrderSql("q") + ")") + " FROM STORE_QTY q "
                "WHERE q.PROD_ID = " + p + " AND q.STOCK_ID = " + w + "); "
                "IF (K IS NULL) THEN INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (" + p + ", " + w + ", " + q + "); "
                "ELSE UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + " + q + " WHERE RDB$DB_KEY = :K; "
                "MOVED = MOVED + 1; END ";
    }
    if (!direct)
        return "EXECUTE BLOCK (" + params + ") AS BEGIN " + body + "END";
    return "EXECUTE BLOCK (" + params + ") RETURNS (MOVED INTEGER) AS DECLARE K CHAR(8) CHARACTER SET OCTETS; "
           "BEGIN MOVED = 0; " + body + "SUSPEND; END";
}

// The body of the statement that moves the stock by the movements in PT_ADJUST_MOVE of the
// master's products, given the select of each movement with the first stored of its quantity rows
// (none without a row). The suite may keep two quantity rows of one product and warehouse: that
// first one takes the whole movement, so the product's stock moves by the difference exactly
// once; a movement without a row makes one. A code no product has moves nothing. Returns the
// movements made.
std::string moveStockSql(const std::string& movementsWithRows)
{
    return "EXECUTE BLOCK RETURNS (MOVED INTEGER) AS "
           "DECLARE PRODUCT VARCHAR(20); "
           "DECLARE WAREHOUSE VARCHAR(10); "
           "DECLARE BY_QTY DOUBLE PRECISION; "
           "DECLARE STOCK_KEY CHAR(8) CHARACTER SET OCTETS; "
           "BEGIN "
           "MOVED = 0; "
           "FOR " + movementsWithRows + " INTO :PRODUCT, :WAREHOUSE, :BY_QTY, :STOCK_KEY DO "
           "IF (BY_QTY IS NOT NULL) THEN BEGIN "
           "IF (STOCK_KEY IS NULL) THEN "
           "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (:PRODUCT, :WAREHOUSE, :BY_QTY); "
           "ELSE "
           "UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + :BY_QTY WHERE RDB$DB_KEY = :STOCK_KEY; "
           "MOVED = MOVED + 1; "
           "END "
           "SUSPEND; "
           "END";
}

// Without them (a suite database made elsewhere may have none), a look-up per movement would read
// a whole table each time: the movements are joined with both tables by equal keys, which the
// server hashes, reading each table once, and summed per product and warehouse.
std::string movementsByHashSql()
{
    return "SELECT PROD_ID, STOCK_ID, MAX(QTY), " + firstStoredKeySql("MIN(STORED)") +
           " FROM ("
           "SELECT m.PROD_ID, m.STOCK_ID, m.QTY, CAST(NULL AS CHAR(13) CHARACTER SET OCTETS) STORED "
           "FROM PT_ADJUST_MOVE m JOIN PRODUCT p ON p.PROD_ID = m.PROD_ID "
           "UNION ALL "
           "SELECT q.PROD_ID, q.STOCK_ID, CAST(NULL AS DOUBLE PRECISION), " +
           storedOrderSql("q") +
           " FROM PT_ADJUST_MOVE m JOIN STORE_QTY q ON q.PROD_ID = m.PROD_ID AND q.STOCK_ID = m.STOCK_ID) u "
           "GROUP BY PROD_ID, STOCK_ID";
}

// Whether `table` has an active index whose first column is PROD_ID.
bool indexedByProduct(data::Turn& turn, const char* table)
{
    return turn
        .first("select 1 from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
               "where i.RDB$RELATION_NAME = ? and s.RDB$FIELD_NAME = 'PROD_ID' and s.RDB$FIELD_POSITION = 0 "
               "and COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0 and i.RDB$EXPRESSION_BLR is null",
               {text(table)})
        .has_value();
}

} // namespace

QString movementNote(const Movement& movement)
{
    QStringList notes;
    if (movement.adjustedMeanwhile)
        notes << QStringLiteral("已由盤點單 %1 於 %2 調整，不調整")
                     .arg(data::fromBig5(movement.adjustedMeanwhile->document),
                          data::fromBig5(movement.adjustedMeanwhile->date));
    else if (movement.bookChanged)
        notes << QStringLiteral("庫存於盤點中異動");
    if (!movement.otherOpen.empty())
        notes << otherOpenDocumentsNote(movement.otherOpen);
    return notes.join(QStringLiteral("，"));
}

AdjustmentPreview previewAdjustment(data::Connection& connection, const std::string& document,
                                    const std::function<void(std::size_t done, std::size_t total)>& reading)
{
    return data::inTurns(connection, [&](data::Turn& turn) {
        AdjustmentPreview out;
        // The entries to read, for the gauge: the master and the stock are read in a statement
        // each before them.
        std::size_t entries = 0;
        std::function<void(std::size_t)> read;
        if (reading) {
            if (std::optional<std::vector<data::Value>> n =
                    turn.first("select count(*) from PT_COUNT where MASTERBILLID = ?", {text(document)}))
                entries = static_cast<std::size_t>(n->at(0).toInt());
            reading(0, entries);
            read = [&](std::size_t done) { reading(std::min(done, entries), entries); };
        }
        const std::unordered_map<std::string, std::string> known = knownProducts(turn, document);
        // The stock of the counted products, summed per product and warehouse, in one statement.
        struct Stock {
            std::optional<double> qty;
            std::int64_t rows = 0;
        };
        std::unordered_map<std::string, Stock> stock;
        auto stockKey = [](std::string_view product, std::string_view warehouse) {
            return std::string(product) + '\0' + std::string(warehouse);
        };
        std::vector<data::Value> row;
        {
            data::Turn::Statement st = turn.prepare(
                "select q.PROD_ID, q.STOCK_ID, sum(q.NOW_QTY), count(*) from STORE_QTY q where exists (select 1 from "
                "PT_COUNT c where c.MASTERBILLID = ? and c.PROD_ID = q.PROD_ID) group by 1, 2");
            data::Turn::Rows qs = st.open({text(document)});
            while (qs.next(row))
                stock[stockKey(row[0].bytes(), row[1].bytes())] = {row[2].toNumber(), row[3].toInt()};
        }
        const OpenListings others = openListings(turn, {.except = document, .productsOf = document});
        for (Movement& m : ledgerDifferences(turn, document, read)) {
            auto name = known.find(m.product);
            if (m.difference == 0 || name == known.end())
                continue;
            m.name = name->second;
            if (auto o = others.find({m.product, m.warehouse}); o != others.end())
                m.otherOpen = o->second;
            if (auto q = stock.find(stockKey(m.product, m.warehouse)); q != stock.end() && q->second.rows > 0)
                m.onHand = q->second.qty;
            out.movements.push_back(std::move(m));
        }
        data::Turn::Statement unknown =
            turn.prepare("select distinct s.PROD_ID from PT_SUB s where s.MASTERBILLID = ? and s.ER_QTY is not null");
        data::Turn::Rows us = unknown.open({text(document)});
        while (us.next(row))
            if (!known.count(std::string(row[0].bytes())))
                out.unknownProducts.push_back(std::string(row[0].bytes()));
        std::optional<std::vector<data::Value>> left = turn.first(
                           "select (select count(*) from PT_RECOUNT r where r.MASTERBILLID = ? and not exists "
                           "(select 1 from PT_COUNT c where c.MASTERBILLID = r.MASTERBILLID and c.PROD_ID = r.PROD_ID "
                           "and c.STOCK_ID = r.STOCK_ID and c.PUT_ID = r.PUT_ID and c.ENTERED_AT > r.MARKED_AT)), "
                           "(select count(*) from PT_SUB s where s.MASTERBILLID = ? and s.PT_QTY is null) "
                           "from RDB$DATABASE",
            {text(document), text(document)});
        if (left) {
            out.notRecounted = static_cast<int>((*left)[0].toInt());
            out.uncounted = static_cast<int>((*left)[1].toInt());
        }
        if (reading)
            reading(entries, entries);
        return out;
    });
}

int adjustStock(data::Connection& connection, const std::string& document, const std::string& user,
                const std::string& date, const std::function<void(std::size_t made)>& moving, bool leaveOutChanged)
{
    int movements = 0;
    // The row adjustments take turns on, made by the first of them; two first ones at once make
    // it once.
    try {
        data::inTurns(connection, [&](data::Turn& turn) {
            if (!turn.first("select 1 from PT_ADJUST_TURN where ID = 1"))
                turn.execute("insert into PT_ADJUST_TURN (ID) values (1)");
        });
    } catch (const std::exception& e) {
        if (data::kindOf(e) != data::FailureKind::UniqueViolation)
            throw;
    }
    data::inTurns(connection, [&](data::Turn& turn) {
        movements = 0;
        // Another adjustment at this moment holds the row until it commits, and this turn then
        // runs again and sees what that one moved (Movement::adjustedMeanwhile).
        turn.execute("update PT_ADJUST_TURN set TAKEN_AT = CURRENT_TIMESTAMP where ID = 1");
        lockDocument(turn, document, false);
        if (std::optional<AdjustmentRecord> before = adjustmentOf(turn, document))
            throw CountsRefused(adjustedBeforeMessage(data::fromBig5(document), *before));
        const bool direct = indexedByProduct(turn, "PRODUCT") && indexedByProduct(turn, "STORE_QTY");
        // Rows of an earlier adjustment in the same outer transaction would move again; the table
        // is empty otherwise, and this costs nothing.
        if (!direct)
            turn.execute("DELETE FROM PT_ADJUST_MOVE");
        std::vector<const Counted*> batch;
        std::vector<data::Value> params;
        std::optional<data::Turn::Statement> full;
        std::size_t sent = 0;
        int moved = 0;
        const std::size_t perBatch = direct ? kDirectMovesPerBatch : kMovesPerBatch;
        auto send = [&] {
            if (batch.empty())
                return;
            params.clear();
            for (const Counted* m : batch) {
                params.push_back(text(m->key.first));
                params.push_back(text(m->key.second));
                params.push_back(data::Value::fromDouble(m->difference));
            }
            auto run = [&](data::Turn::Statement& st) {
                if (direct)
                    moved += static_cast<int>(st.first(params)->at(0).toInt());
                else
                    st.execute(params);
            };
            // Every batch but the last is full, and prepared once.
            if (batch.size() == perBatch) {
                if (!full)
                    full.emplace(turn.prepare(movesBatchSql(perBatch, direct)));
                run(*full);
            } else {
                data::Turn::Statement rest = turn.prepare(movesBatchSql(batch.size(), direct));
                run(rest);
            }
            sent += batch.size();
            batch.clear();
            if (moving)
                moving(sent);
        };
        // What another document moved since its count here stays as it moved.
        const LedgerCounts counts = ledgerCounts(turn, document);
        for (const Counted& m : counts.counted) {
            if (m.adjustedMeanwhile || m.difference == 0 || (leaveOutChanged && m.bookChanged))
                continue;
            batch.push_back(&m);
            if (batch.size() == perBatch)
                send();
        }
        send();
        if (!direct && sent > 0)
            moved = static_cast<int>(turn.first(moveStockSql(movementsByHashSql()))->at(0).toInt());
        movements = moved;
        turn.execute("insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) "
                     "values (?, ?, ?, CURRENT_TIMESTAMP, ?)",
                     {text(document), text(date), text(user), data::Value::fromInt(movements)});
    });
    return movements;
}

} // namespace varnok::documents::results
