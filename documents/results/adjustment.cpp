/*
 * Carries a document's count differences into the warehouse quantities, one time per document, and
 * shows beforehand what that would do. The preview and the adjustment run the same differences
 * query and both skip zero sums, so a change to one selection must be made in the other. The row
 * in PT_APPLY marks a document as adjusted: adjustStock looks for it before moving anything and
 * writes it last, through the same transaction as the movements.
 */
#include "documents/results/adjustment.h"

#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/textcodec.h"
#include "documents/results/counts.h"
#include "documents/results/sqlvalues.h"
#include "documents/results/turns.h"

namespace varnok::documents::results {

namespace {

// The differences of a document per product and warehouse, of products the master knows.
const char* const kDifferencesSql =
    "select s.PROD_ID, COALESCE(NULLIF(s.STOCK_ID, ''), m.STOCK_ID), sum(s.ER_QTY) "
    "from PT_SUB s join PT_MASTER m on m.MASTERBILLID = s.MASTERBILLID "
    "where s.MASTERBILLID = ? and s.ER_QTY is not null "
    "and COALESCE(NULLIF(s.STOCK_ID, ''), m.STOCK_ID, '') <> '' "
    "and exists (select 1 from PRODUCT p where p.PROD_ID = s.PROD_ID) "
    "group by 1, 2";

// Reads within the caller's transaction, so adjustStock can ask under its own lock. No value means
// the document has not been adjusted.
std::optional<AdjustmentRecord> recordOf(fb::Attachment& att, fb::Transaction& t, const std::string& document)
{
    fb::Statement st(att, t, "select APPLY_DATE, APPLY_USER from PT_APPLY where MASTERBILLID = ?");
    fb::ResultSet rs = st.open(t, {text(document)});
    std::vector<data::Value> row;
    if (!rs.fetch(row))
        return std::nullopt;
    return AdjustmentRecord{bytes(row[0]), bytes(row[1])};
}

} // namespace

QString adjustedBeforeMessage(const QString& document, const AdjustmentRecord& record)
{
    // The three texts are filled in by one call, so a percent sign inside a user or date is not
    // taken for a place marker.
    return QStringLiteral("盤點單 %1 已於 %2 由 %3 調整過庫存，不能再次調整。")
        .arg(document, data::fromBig5(record.date), data::fromBig5(record.user));
}

// The answer can be out of date as soon as it is returned, which is why adjustStock asks again
// after locking.
std::optional<AdjustmentRecord> adjustmentOf(data::Connection& connection, const std::string& document)
{
    return data::inTransaction(connection,
                               [&](fb::Transaction& t) { return recordOf(connection.attachment(), t, document); });
}

AdjustmentPreview previewAdjustment(data::Connection& connection, const std::string& document)
{
    return data::inTransaction(connection, [&](fb::Transaction& t) {
        fb::Attachment& att = connection.attachment();
        AdjustmentPreview out;
        // Lines of one product and warehouse are summed first: differences of +3 and -1 at two
        // locations make one movement of +2. A line without a warehouse counts for the document's.
        fb::Statement diffs(att, t, kDifferencesSql);
        // Without a group by, this returns one row even when the warehouse has no quantity row for
        // the product. The count tells that case apart, leaving onHand unset, and the name is
        // still found. Two quantity rows of the same product are added together. The product is
        // bound twice, first for the name.
        fb::Statement stock(att, t,
                            "select sum(q.NOW_QTY), count(q.PROD_ID), (select first 1 p.PROD_NAME from PRODUCT p "
                            "where p.PROD_ID = ?) from STORE_QTY q where q.PROD_ID = ? and q.STOCK_ID = ?");
        fb::ResultSet rs = diffs.open(t, {text(document)});
        std::vector<data::Value> row, qty;
        while (rs.fetch(row)) {
            Movement m;
            m.product = bytes(row[0]);
            m.warehouse = bytes(row[1]);
            m.difference = row[2].toDouble();
            // Differences that cancel out, such as +3 and -3, move no stock and are not listed.
            if (m.difference == 0)
                continue;
            fb::ResultSet qs = stock.open(t, {text(m.product), text(m.product), text(m.warehouse)});
            if (qs.fetch(qty)) {
                if (qty[1].toInt() > 0)
                    m.onHand = number(qty[0]);
                m.name = bytes(qty[2]);
            }
            out.movements.push_back(std::move(m));
        }
        // The differences query leaves out products the master does not know, so they are gathered
        // here to be reported rather than vanish from the preview.
        fb::Statement unknown(att, t,
                              "select distinct s.PROD_ID from PT_SUB s where s.MASTERBILLID = ? and s.ER_QTY is not null "
                              "and not exists (select 1 from PRODUCT p where p.PROD_ID = s.PROD_ID)");
        fb::ResultSet us = unknown.open(t, {text(document)});
        while (us.fetch(row))
            out.unknownProducts.push_back(bytes(row[0]));
        // A recount is outstanding until a count of the same product, warehouse and location is
        // entered strictly after the mark: marked at 10:00, a count from 09:50 leaves it open and
        // one from 10:05 settles it. The second figure is the lines with no counted quantity. Both
        // are for information; adjustStock does not consult them.
        fb::Statement left(att, t,
                           "select (select count(*) from PT_RECOUNT r where r.MASTERBILLID = ? and not exists "
                           "(select 1 from PT_COUNT c where c.MASTERBILLID = r.MASTERBILLID and c.PROD_ID = r.PROD_ID "
                           "and c.STOCK_ID = r.STOCK_ID and c.PUT_ID = r.PUT_ID and c.ENTERED_AT > r.MARKED_AT)), "
                           "(select count(*) from PT_SUB s where s.MASTERBILLID = ? and s.PT_QTY is null) "
                           "from RDB$DATABASE");
        fb::ResultSet ls = left.open(t, {text(document), text(document)});
        if (ls.fetch(row)) {
            out.notRecounted = static_cast<int>(row[0].toInt());
            out.uncounted = static_cast<int>(row[1].toInt());
        }
        return out;
    });
}

int adjustStock(data::Connection& connection, const std::string& document, const std::string& user,
                const std::string& date, const std::function<void(std::size_t made)>& moving)
{
    int movements = 0;
    inTurns(connection, [&](fb::Attachment& att, fb::Transaction& t) {
        // The counter lives outside the body, so it starts afresh should the body be run again.
        movements = 0;
        // The lock has to come before the check below; otherwise two workstations could both find
        // no record and each move the stock.
        lockDocument(att, t, document, false);
        if (std::optional<AdjustmentRecord> before = recordOf(att, t, document))
            throw CountsRefused(adjustedBeforeMessage(data::fromBig5(document), *before));
        fb::Statement diffs(att, t, kDifferencesSql);
        // The suite may keep two quantity rows of one product and warehouse: one of them takes
        // the whole movement, so the product's stock moves by the difference exactly once.
        fb::Statement move(att, t,
                           "update STORE_QTY set NOW_QTY = COALESCE(NOW_QTY, 0) + ? where PROD_ID = ? and STOCK_ID = ? "
                           "rows 1");
        fb::Statement make(att, t, "insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, ?, ?)");
        fb::ResultSet rs = diffs.open(t, {text(document)});
        std::vector<data::Value> row;
        while (rs.fetch(row)) {
            const double d = row[2].toDouble();
            if (d == 0)
                continue;
            const data::Value by = data::Value::fromDouble(d);
            // An update that touches no row means the warehouse has no quantity row yet, so one is
            // made with the difference as its quantity. With 10 on hand, a difference of -2 leaves
            // 8; with no row, the new one holds -2.
            if (move.execute(t, {by, row[0], row[1]}) == 0)
                make.execute(t, {row[0], row[1], by});
            // The caller hears of progress while the transaction is still open, so a number told
            // here is not yet a stored result.
            if (++movements % static_cast<int>(kTellEvery) == 0 && moving)
                moving(static_cast<std::size_t>(movements));
        }
        rs.close();
        // The record is written even when there were no movements, so a document without
        // differences also counts as adjusted afterwards.
        fb::Statement(att, t,
                      "insert into PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS) "
                      "values (?, ?, ?, CURRENT_TIMESTAMP, ?)")
            .execute(t, {text(document), text(date), text(user), data::Value::fromInt(movements)});
    });
    return movements;
}

} // namespace varnok::documents::results
