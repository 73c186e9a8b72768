/*
 * Gathers the counts a window takes into a pending list and writes them to the database in one go.
 * Entries arrive through typed() and add(); saveCounts() then locks the document's PT_MASTER row,
 * inserts found lines, logs each entry in PT_COUNT and applies it to PT_SUB. That row lock is what
 * puts workstations in order, and a PT_APPLY row is what refuses further counts. The pending list
 * is cleared only after the database work has returned, so a refusal leaves the entries in place.
 */
#include "documents/results/counts.h"

#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/textcodec.h"
#include "documents/results/sqlvalues.h"
#include "documents/results/turns.h"

#include <QDateTime>

#include <algorithm>

namespace varnok::documents::results {

// The in-memory counterpart of what saveCounts() does in SQL. From a count of 5, a Typed entry of
// 3 gives 8 and a TerminalReplace of 3 gives 3. A replacing entry without a quantity sets 0, which
// is still a count; only Cleared makes the line uncounted.
std::optional<double> applyEntry(std::optional<double> count, const CountEntry& entry)
{
    switch (entry.kind) {
    case CountKind::TerminalReplace:
        return entry.qty.value_or(0.0);
    case CountKind::Cleared:
        return std::nullopt;
    default:
        return count.value_or(0.0) + entry.qty.value_or(0.0);
    }
}

// Stores the change, not the typed number, so that counts saved by others in the meantime survive.
// With 10 shown and 12 typed the entry is +2; if a scan elsewhere has raised the saved count to
// 11, the save makes it 13.
void PendingCounts::typed(const LineKey& key, std::optional<double> shown, std::optional<double> typed)
{
    // Two empty values are equal too, so leaving an uncounted line empty adds nothing. Typing 0
    // over an empty one does differ: it adds an entry of 0, which makes the line counted.
    if (shown == typed)
        return;
    if (!typed) {
        add({key, CountKind::Cleared, std::nullopt});
        return;
    }
    const double delta = *typed - shown.value_or(0.0);
    // Typing over a line twice before a save moves it once, from what was saved.
    if (lastIsTyped_ && lastTyped_ == key && shown) {
        // With 10 shown, typing 12 and then 15 gives +2 and then +3, kept as one entry of +5. The
        // last entry has a quantity here, because lastIsTyped_ is set only after a Typed entry
        // with a delta was added.
        entries_.back().qty = *entries_.back().qty + delta;
        takenAt_.back() = timeNow();
        return;
    }
    add({key, CountKind::Typed, delta});
    // Set after add(), which resets the flag; in the other order no retyping would ever be merged.
    lastTyped_ = key;
    lastIsTyped_ = true;
}

std::int64_t PendingCounts::timeNow() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// entries_ and takenAt_ must grow together, since saveCounts() pairs them by index.
void PendingCounts::add(const CountEntry& entry)
{
    entries_.push_back(entry);
    takenAt_.push_back(timeNow());
    // Any entry in between ends the merging, so a scan or a clearing keeps its place in the order.
    lastIsTyped_ = false;
}

void PendingCounts::clear()
{
    entries_.clear();
    takenAt_.clear();
    newLines_.clear();
    // Without this reset, typing over the same line after a save would reach for the last entry of
    // an empty list.
    lastIsTyped_ = false;
}

QString adjustedMessage(const QString& document)
{
    return QStringLiteral("盤點單 %1 已調整庫存，盤點數量不能再修改。").arg(document);
}

// The lock belongs to the transaction and lasts until it ends, so closing the cursor does not give
// it up. Call it before reading or changing anything that another workstation's save could move.
void lockDocument(fb::Attachment& att, fb::Transaction& t, const std::string& document, bool refuseAdjusted)
{
    std::vector<data::Value> row;
    fb::Statement lock(att, t, "select MASTERBILLID from PT_MASTER where MASTERBILLID = ? with lock");
    fb::ResultSet rs = lock.open(t, {text(document)});
    if (!rs.fetch(row))
        throw CountsRefused(QStringLiteral("找不到盤點單 %1。").arg(data::fromBig5(document)));
    rs.close();
    if (!refuseAdjusted)
        return;
    // Looked up only once the header is locked: an adjustment takes the same lock, so none can
    // come between this check and the caller's writes.
    fb::Statement applied(att, t, "select MASTERBILLID from PT_APPLY where MASTERBILLID = ?");
    fb::ResultSet as = applied.open(t, {text(document)});
    if (as.fetch(row))
        throw CountsRefused(adjustedMessage(data::fromBig5(document)));
}

// Takes no lock, so the answer can be out of date by the time counts are saved; saveCounts()
// checks again under the lock.
bool isAdjusted(data::Connection& connection, const std::string& document)
{
    return data::inTransaction(connection, [&](fb::Transaction& t) {
        fb::Statement applied(connection.attachment(), t, "select MASTERBILLID from PT_APPLY where MASTERBILLID = ?");
        fb::ResultSet rs = applied.open(t, {text(document)});
        std::vector<data::Value> row;
        return rs.fetch(row);
    });
}

namespace {

// The conditions that name a key's lines; the product first, so the line index finds them.
const std::string kKeyWhere = std::string(" where MASTERBILLID = ? and PROD_ID = ? and COALESCE(STOCK_ID, '') = ? and ") +
                              kLocationSql + " = ?";

// Prepared once per turn and executed for each entry or line. The four parameters of kKeyWhere
// come last, after the statement's own.
struct CountStatements {
    fb::Statement insertEntry;
    fb::Statement addToLine;  // one line of the key takes the added quantity
    fb::Statement zeroOthers; // the key's other lines, counted with it
    fb::Statement zeroUncounted;
    fb::Statement clearLines;
    fb::Statement insertLine;

    // addToLine takes the added quantity twice, because ER_QTY is worked out from the PT_QTY
    // before the update: 4 counted, 10 on hand and 3 added give PT_QTY 7 and ER_QTY -3. insertLine
    // selects its values from a one-row table under a "not exists", so a line whose key is already
    // there, perhaps found by another workstation, is not made twice.
    CountStatements(fb::Attachment& att, fb::Transaction& t)
        : insertEntry(att, t,
                      "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID, "
                      "ENTERED_AT) values (?, ?, ?, ?, ?, ?, ?, ?, DATEADD(-CAST(? AS BIGINT) MILLISECOND TO CURRENT_TIMESTAMP))")
        , addToLine(att, t,
                    "update PT_SUB set PT_QTY = COALESCE(PT_QTY, 0) + ?, "
                    "ER_QTY = COALESCE(PT_QTY, 0) + ? - COALESCE(NOW_QTY, 0)" +
                        kKeyWhere + " rows 1")
        , zeroOthers(att, t, "update PT_SUB set PT_QTY = 0, ER_QTY = 0 - COALESCE(NOW_QTY, 0)" + kKeyWhere)
        , zeroUncounted(att, t,
                        "update PT_SUB set PT_QTY = 0, ER_QTY = 0 - COALESCE(NOW_QTY, 0)" + kKeyWhere +
                            " and PT_QTY is null")
        , clearLines(att, t, "update PT_SUB set PT_QTY = null, ER_QTY = null" + kKeyWhere)
        , insertLine(att, t,
                     "insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, NOW_QTY, "
                     "UNITNAME, PUT_IT, STOCK_ID, STD_COST, AVG_COST, REMARK, PUT_ID, KEYINTIME) "
                     "select ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? from RDB$DATABASE where not exists "
                     "(select 1 from PT_SUB" +
                         kKeyWhere + ")")
    {
    }
};

std::string kindText(CountKind k) { return std::string(1, static_cast<char>(k)); }

} // namespace

void saveCounts(data::Connection& connection, const std::string& document, const std::string& user,
                PendingCounts& pending, const ResultLines* lines,
                const std::function<void(std::size_t done, std::size_t total)>& saving)
{
    if (pending.empty())
        return;
    inTurns(connection, [&](fb::Attachment& att, fb::Transaction& t) {
        lockDocument(att, t, document, true);
        CountStatements st(att, t);
        const data::Value doc = text(document);
        // Found lines go in before the entries, which would otherwise find no line to add to and
        // be refused. The document and key are passed a second time for the "not exists" test.
        for (const ResultLine& l : pending.newLines()) {
            const LineKey k = l.key();
            const data::Value params[] = {doc,
                                          text(l.product),
                                          text(l.name),
                                          text(l.spec),
                                          text(l.barcode),
                                          number(l.nowQty),
                                          text(l.unit),
                                          text(l.putIt),
                                          text(l.warehouse),
                                          number(l.stdCost),
                                          number(l.avgCost),
                                          text(l.remark),
                                          text(l.putId),
                                          text(l.keyinTime),
                                          doc,
                                          text(k.product),
                                          text(k.warehouse),
                                          text(k.location)};
            st.insertLine.execute(t, params);
        }
        // One block of entry numbers for the whole save, taken in order with other workstations.
        std::int64_t id = 0;
        {
            fb::Statement ids(att, t, "select GEN_ID(GEN_PT_COUNT, CAST(? AS INTEGER)) from RDB$DATABASE");
            fb::ResultSet rs = ids.open(t, {data::Value::fromInt(pending.size())});
            std::vector<data::Value> row;
            rs.fetch(row);
            // GEN_ID returns the number after the step. With the generator at 100 and 3 entries it
            // returns 103, id starts at 100 and the entries take 101 to 103. A save of found lines
            // alone steps by 0.
            id = row[0].toInt() - pending.size();
        }
        // Each entry is stamped on the server's clock, as the moment it was taken: a workstation's
        // clock may be off, but it measures how long the entry waited for this save.
        const std::int64_t savedAt = pending.timeNow();
        const std::size_t total = pending.entries().size();
        for (std::size_t i = 0; i < total; ++i) {
            // A turn tried again starts its progress again.
            if (saving && i % kTellEvery == 0)
                saving(i, total);
            const CountEntry& e = pending.entries()[i];
            const data::Value keyParams[] = {doc, text(e.key.product), text(e.key.warehouse), text(e.key.location)};
            // A workstation clock set back since the entry was taken would give a negative wait
            // and a stamp in the future; 0 stamps it as of now.
            const std::int64_t waited = std::max<std::int64_t>(0, savedAt - pending.takenAt()[i]);
            const data::Value entry[] = {data::Value::fromInt(++id),
                                         doc,
                                         text(e.key.product),
                                         text(e.key.warehouse),
                                         text(e.key.location),
                                         number(e.qty),
                                         text(kindText(e.kind)),
                                         text(user),
                                         data::Value::fromInt(waited)};
            st.insertEntry.execute(t, entry);
            if (e.kind == CountKind::Cleared) {
                st.clearLines.execute(t, keyParams);
                continue;
            }
            // Zeroing all the key's lines first turns the addition below into a replacement: lines
            // counted 4 and 2, replaced by 5, go to 0 and 0 and then to 5 and 0.
            if (e.kind == CountKind::TerminalReplace)
                st.zeroOthers.execute(t, keyParams);
            const data::Value add[] = {number(e.qty.value_or(0.0)), number(e.qty.value_or(0.0)), keyParams[0],
                                       keyParams[1], keyParams[2], keyParams[3]};
            // No row updated means the key has no line any more. The exception leaves the whole
            // save, so entries already executed in this turn are not kept either.
            if (st.addToLine.execute(t, add) == 0)
                throw CountsRefused(QStringLiteral("盤點單 %1 已沒有商品 %2 (儲位 %3) 的明細，盤點未儲存。")
                                        .arg(data::fromBig5(document), data::fromBig5(e.key.product),
                                             data::fromBig5(e.key.location)));
            // The other lines of one key are counted with the line that took the count, so
            // that the key's count is summed once against all their quantities on hand.
            if (e.kind != CountKind::TerminalReplace && (!lines || lines->rowsOfKey(e.key).size() > 1))
                st.zeroUncounted.execute(t, keyParams);
        }
    });
    // Kept outside the turn, because a turn tried again needs the entries once more.
    pending.clear();
}

} // namespace varnok::documents::results

namespace varnok::documents::results {

// A key with even one counted line is passed over, as its count already stands for all its lines.
std::vector<CountEntry> uncountedToZero(const ResultLines& lines)
{
    std::vector<CountEntry> out;
    std::unordered_map<LineKey, bool, LineKeyHash> seen;
    for (const ResultLine& l : lines.lines()) {
        const LineKey k = l.key();
        if (seen.count(k))
            continue;
        bool anyCounted = false;
        for (int r : lines.rowsOfKey(k))
            anyCounted = anyCounted || lines.at(r).counted();
        seen.emplace(k, true);
        // The entry adds 0 instead of replacing, so a count of 7 saved by another workstation in
        // the meantime stays 7.
        if (!anyCounted)
            out.push_back({k, CountKind::Typed, 0.0});
    }
    return out;
}

// PUT_ID in PT_COUNT holds the key's location as already resolved, so it is compared directly,
// without the PUT_IT fallback that PT_SUB needs.
std::vector<StoredEntry> entriesOf(data::Connection& connection, const std::string& document, const LineKey& key)
{
    return data::inTransaction(connection, [&](fb::Transaction& t) {
        fb::Statement st(connection.attachment(), t,
                         "select USER_ID, KIND, QTY, ENTERED_AT from PT_COUNT where MASTERBILLID = ? and PROD_ID = ? "
                         "and STOCK_ID = ? and PUT_ID = ? order by ENTRY_ID");
        fb::ResultSet rs =
            st.open(t, {text(document), text(key.product), text(key.warehouse), text(key.location)});
        std::vector<StoredEntry> out;
        std::vector<data::Value> row;
        while (rs.fetch(row)) {
            StoredEntry e;
            e.user = bytes(row[0]);
            // A row without a kind is read as Typed.
            e.kind = static_cast<CountKind>(row[1].bytes().empty() ? 'T' : row[1].bytes()[0]);
            e.qty = number(row[2]);
            e.at = bytes(row[3]);
            out.push_back(std::move(e));
        }
        return out;
    });
}

} // namespace varnok::documents::results
