#include "bench/results.h"

#include "bench/databases.h"
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "documents/core/lines.h"
#include "documents/results/adjustment.h"
#include "documents/results/counts.h"
#include "documents/results/scan.h"
#include "settings/namedconnection.h"
#include "tools/hostkit/hostkit.h"

#include <cstdlib>

namespace varnok::bench {

namespace results = documents::results;

namespace {

// The window's connection to `database`, by the named connection as the window opens it.
void openAs(data::Connection& c, const TempFolder& work, const std::string& database)
{
    const std::string file = work.file("results-connections.ini");
    hostkit::writeConnections(file, database);
    // Left set: the lines open a second connection from the same entry, as a window does.
    setenv("VARNOK_CONNECTIONS", file.c_str(), 1);
    c.open(settings::namedConnection("Tolmar"));
}

fb::ConnectParams embedded(const std::string& path)
{
    fb::ConnectParams p;
    p.database = path;
    return p;
}

} // namespace

ScanResult measureScans(const TempFolder& work, const std::string& bigDb, const std::string& smallDb, int scans,
                        int runs)
{
    // One pass on its own connection, with its own loaded lines and empty pending counts, so that
    // no pass builds on what an earlier one holds in memory.
    auto once = [&](const std::string& db) {
        data::Connection c;
        openAs(c, work, db);
        results::ResultLines all;
        all.load(c, kLinesBill);
        const int lines = all.size();
        check(lines > 0, "the scan document has its lines");
        results::PendingCounts pending;
        const results::ScanContext at{kLinesBill, "W01", {}, "t"};
        std::vector<results::ScanInput> codes;
        // Scatters the scans over the document: with 1000 lines the first products are 1, 920 and
        // 839. As 7919 is prime, products repeat only after `lines` scans unless `lines` is a
        // multiple of it. The product is an int, which holds up to i = 271181. The codes are made
        // ahead so that building them isn't timed.
        for (int i = 0; i < scans; ++i)
            codes.push_back({productId(1 + (i * 7919) % lines), 1});
        Stopwatch w;
        for (const results::ScanInput& s : codes)
            check(results::scanCode(c, at, all, pending, s).outcome == results::ScanResult::Outcome::Counted,
                  "every scan finds its line");
        return w.seconds();
    };
    std::vector<double> big, small;
    // Larger and smaller take turns within a run, so a change in the machine's speed touches both.
    for (int r = 0; r < runs; ++r) {
        big.push_back(once(bigDb));
        small.push_back(once(smallDb));
    }
    return {best(big), best(small)};
}

SaveResult measureCountSave(const TempFolder& work, const std::string& templ, int changed, int runs)
{
    std::vector<double> ours, raw, linesOnly;
    for (int r = 0; r < runs; ++r) {
        {
            const std::string db = work.file("counts-ours.fdb");
            copyDatabase(templ, db);
            data::Connection c;
            openAs(c, work, db);
            results::ResultLines lines;
            lines.load(c, kLinesBill);
            results::PendingCounts pending;
            for (int i = 0; i < changed; ++i) {
                const results::LineView l = lines.at(i);
                pending.typed(l.key(), l.ptQty(), static_cast<double>(i % 17));
            }
            Stopwatch w;
            results::saveCounts(c, kLinesBill, "U01", pending, &lines);
            ours.push_back(w.seconds());
            c.close();
            std::filesystem::remove(db);
        }
        // The raw client writes what we write (an entry and the line for each count), and
        // apart from that only the lines, as a client keeping no entries would.
        for (bool entries : {true, false}) {
            const std::string db = work.file("counts-raw.fdb");
            copyDatabase(templ, db);
            fb::Attachment att = fb::Attachment::connect(embedded(db));
            std::vector<std::vector<data::Value>> keys;
            {
                fb::Transaction t(att);
                fb::Statement st(att, t, "select first " + std::to_string(changed) + " PROD_ID, " +
                                             documents::keyWarehouseSql() + ", " + documents::countedLocationSql() +
                                             " from PT_SUB where MASTERBILLID = ?");
                fb::ResultSet rs = st.open(t, {data::Value::fromBytes(kLinesBill)});
                std::vector<data::Value> row;
                while (rs.fetch(row))
                    keys.push_back(row);
                rs.close();
                t.commit();
            }
            const data::Value bill = data::Value::fromBytes(kLinesBill);
            Stopwatch w;
            fb::Transaction t(att);
            if (entries) {
                fb::Statement entry(att, t,
                                    "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, "
                                    "USER_ID, ENTERED_AT) values (?, ?, ?, ?, ?, ?, 'T', 'U01', CURRENT_TIMESTAMP)");
                fb::Statement line(att, t,
                                   "update PT_SUB set PT_QTY = COALESCE(PT_QTY, 0) + ?, ER_QTY = " +
                                       documents::differenceSql("COALESCE(PT_QTY, 0) + ?") + " where " +
                                       documents::keyConditionSql() + " rows 1");
                for (int i = 0; i < changed; ++i) {
                    const auto& k = keys[static_cast<std::size_t>(i)];
                    const data::Value q = data::Value::fromDouble(static_cast<double>(i % 17));
                    entry.execute(t, {data::Value::fromInt(i + 1), bill, k[0], k[1], k[2], q});
                    line.execute(t, {q, q, bill, k[0], k[1], k[2]});
                }
            } else {
                fb::Statement line(att, t,
                                   "update PT_SUB set PT_QTY = ?, ER_QTY = " + documents::differenceSql("?") +
                                       " where MASTERBILLID = ? and PROD_ID = ?");
                for (int i = 0; i < changed; ++i) {
                    const data::Value q = data::Value::fromDouble(static_cast<double>(i % 17));
                    line.execute(t, {q, q, bill, keys[static_cast<std::size_t>(i)][0]});
                }
            }
            t.commit();
            (entries ? raw : linesOnly).push_back(w.seconds());
            att.detach();
            std::filesystem::remove(db);
        }
    }
    return {best(ours), best(raw), best(linesOnly)};
}

void fillAdjustment(const std::string& path, int lines)
{
    fb::Attachment db = createDatabase(path);
    addDocument(db, kLinesBill, 1, lines);
    fb::Transaction t(db);
    fb::Statement product(db, t, "insert into PRODUCT (PROD_ID) values (?)");
    fb::Statement qty(db, t, "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, 'W01', 100)");
    for (int n = 1; n <= lines; ++n) {
        const data::Value id = data::Value::fromBytes(productId(n));
        product.execute(t, {id});
        qty.execute(t, {id});
    }
    t.commit();
    // Every line counted once, one more than the book (100).
    countEveryLine(db, kLinesBill, "101");
    db.detach();
}

PairResult measureAdjustment(const TempFolder& work, const std::string& templ, int runs)
{
    std::vector<double> ours, raw;
    for (int r = 0; r < runs; ++r) {
        {
            const std::string db = work.file("adjust-ours.fdb");
            copyDatabase(templ, db);
            data::Connection c;
            openAs(c, work, db);
            Stopwatch w;
            check(results::adjustStock(c, kLinesBill, "U01", "2024/01/16") > 0, "the adjustment moves stock");
            ours.push_back(w.seconds());
            c.close();
            std::filesystem::remove(db);
        }
        {
            const std::string db = work.file("adjust-raw.fdb");
            copyDatabase(templ, db);
            fb::Attachment att = fb::Attachment::connect(embedded(db));
            Stopwatch w;
            fb::Transaction t(att);
            // The differences from the ledger: each product's counts less the book at its count.
            fb::Statement diffs(att, t,
                                "select PROD_ID, STOCK_ID, sum(QTY) - max(BOOK_QTY) from PT_COUNT where MASTERBILLID = ? "
                                "group by PROD_ID, STOCK_ID");
            fb::Statement move(att, t, "update STORE_QTY set NOW_QTY = NOW_QTY + ? where PROD_ID = ? and STOCK_ID = ?");
            fb::ResultSet rs = diffs.open(t, {data::Value::fromBytes(kLinesBill)});
            std::vector<data::Value> row;
            while (rs.fetch(row))
                move.execute(t, {row[2], row[0], row[1]});
            rs.close();
            t.commit();
            raw.push_back(w.seconds());
            att.detach();
            std::filesystem::remove(db);
        }
    }
    return {best(ours), best(raw)};
}

} // namespace varnok::bench
