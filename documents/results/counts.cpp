#include "documents/results/counts.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"
#include "documents/core/clock.h"

#include <algorithm>
#include <unordered_map>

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

bool PendingCounts::typed(const LineKey& key, std::optional<double> shown, std::optional<double> typed)
{
    if (!isChange(shown, typed))
        return false;
    if (!typed) {
        add({key, CountKind::Cleared, std::nullopt});
        return true;
    }
    const double delta = *typed - shown.value_or(0.0);
    // Typing over a line twice before a save moves it once, from what was saved.
    if (lastIsTyped_ && lastTyped_ == key && shown) {
        entries_.back().qty = *entries_.back().qty + delta;
        takenAt_.back() = timeNow();
        return true;
    }
    add({key, CountKind::Typed, delta});
    lastTyped_ = key;
    lastIsTyped_ = true;
    return true;
}

std::int64_t PendingCounts::timeNow() const
{
    return now().toMSecsSinceEpoch();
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

namespace {

data::Value text(std::string_view bytes) { return data::Value::fromBytes(bytes); }

const std::string kKeyWhere = " where " + keyConditionSql();

struct CountStatements {
    data::Turn::Statement insertEntry;
    data::Turn::Statement lineOfKey;
    data::Turn::Statement insertLine;

    explicit CountStatements(data::Turn& turn)
        : insertEntry(turn.prepare(
              "insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID, "
              "ENTERED_AT) values (?, ?, ?, ?, ?, ?, ?, ?, DATEADD(-CAST(? AS BIGINT) MILLISECOND TO CURRENT_TIMESTAMP))"))
        , lineOfKey(turn.prepare("select 1 from PT_SUB" + kKeyWhere + " rows 1"))
        , insertLine(turn.prepare("insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, "
                                  "NOW_QTY, UNITNAME, PUT_IT, STOCK_ID, STD_COST, AVG_COST, REMARK, PUT_ID, KEYINTIME) "
                                  "select ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? from RDB$DATABASE where not exists "
                                  "(select 1 from PT_SUB" +
                                  kKeyWhere + ")"))
    {
    }
};

std::string kindText(CountKind k) { return std::string(1, static_cast<char>(k)); }

// What the server refuses of one row's content, not of the save: set aside, the save goes on.
bool refusesTheRow(const data::DatabaseFailure& e)
{
    using K = data::FailureKind;
    switch (e.kind()) {
    case K::Refused:
    case K::RuleViolation:
    case K::Truncation:
    case K::Overflow:
        return true;
    default:
        return false;
    }
}

// A row the server refused in a save run without savepoints: the save runs again with them.
struct RowRefused {};

// Runs `store` so that a refusal of its row undoes only what it did. Without savepoints (`mark`
// null: the first run of a save, which costs no statements of its own per row) a refusal
// ends the run instead.
bool storedOrSetAside(data::Turn::Statement* mark, data::Turn::Statement* undo, const std::function<void()>& store,
                      std::vector<SetAside>& setAside, const LineKey& key, std::optional<CountEntry> entry)
{
    if (mark)
        mark->execute();
    try {
        store();
        return true;
    } catch (const data::DatabaseFailure& e) {
        if (!refusesTheRow(e))
            throw;
        if (!mark)
            throw RowRefused{};
        undo->execute();
        setAside.push_back({key, std::move(entry), e});
        return false;
    }
}

} // namespace

std::vector<SetAside> saveCounts(data::Connection& connection, const std::string& document, const std::string& user,
                                 PendingCounts& pending, const ResultLines* /*lines*/,
                                 const std::function<void(std::size_t done, std::size_t total)>& saving)
{
    std::vector<SetAside> setAside;
    if (pending.empty())
        return setAside;
    // Nearly every save is refused nothing: it runs first without a savepoint per row, and only
    // a save that met a refused row runs again with them, to set that row aside.
    bool carefully = false;
    const auto run = [&](data::Turn& turn) {
        setAside.clear();
        std::unordered_map<LineKey, std::size_t, LineKeyHash> linesSetAside; // to its place in setAside
        lockDocument(turn, document, true);
        CountStatements st(turn);
        std::optional<data::Turn::Statement> mark, undo;
        if (carefully) {
            mark.emplace(turn.prepare("SAVEPOINT PT_ONE_ROW"));
            undo.emplace(turn.prepare("ROLLBACK TO SAVEPOINT PT_ONE_ROW"));
        }
        data::Turn::Statement* markp = mark ? &*mark : nullptr;
        data::Turn::Statement* undop = undo ? &*undo : nullptr;
        const data::Value doc = text(document);
        for (const ResultLine& l : pending.newLines()) {
            const LineKey k = l.key();
            const data::Value params[] = {doc,
                                          text(l.product),
                                          text(l.name),
                                          text(l.spec),
                                          text(l.barcode),
                                          data::Value::fromNumber(l.nowQty),
                                          text(l.unit),
                                          text(l.putIt),
                                          text(l.warehouse),
                                          data::Value::fromNumber(l.stdCost),
                                          data::Value::fromNumber(l.avgCost),
                                          text(l.remark),
                                          text(l.putId),
                                          text(l.keyinTime),
                                          doc,
                                          text(k.product),
                                          text(k.warehouse),
                                          text(k.location)};
            if (!storedOrSetAside(markp, undop, [&] { st.insertLine.execute(params); }, setAside, k, std::nullopt))
                linesSetAside.emplace(k, setAside.size() - 1);
        }
        // One block of entry numbers for the whole save, taken in order with other workstations.
        std::int64_t id = 0;
        {
            std::optional<std::vector<data::Value>> row = turn.first(
                "select GEN_ID(GEN_PT_COUNT, CAST(? AS INTEGER)) from RDB$DATABASE", {data::Value::fromInt(pending.size())});
            id = row->at(0).toInt() - pending.size();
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
            const std::int64_t waited = std::max<std::int64_t>(0, savedAt - pending.takenAt()[i]);
            const data::Value entry[] = {data::Value::fromInt(++id),
                                         doc,
                                         text(e.key.product),
                                         text(e.key.warehouse),
                                         text(e.key.location),
                                         data::Value::fromNumber(e.qty),
                                         text(kindText(e.kind)),
                                         text(user),
                                         data::Value::fromInt(waited)};
            // The entries of a found line set aside go with it.
            if (auto line = linesSetAside.find(e.key); line != linesSetAside.end()) {
                setAside.push_back({e.key, e, setAside[line->second].failure});
                continue;
            }
            // PT_COUNT_AI_LINES moves the lines' PT_QTY and ER_QTY by the entry.
            if (e.kind != CountKind::Cleared && !st.lineOfKey.first(keyParams))
                throw CountsRefused(QStringLiteral("盤點單 %1 已沒有商品 %2 (儲位 %3) 的明細，盤點未儲存。")
                                        .arg(data::fromBig5(document), data::fromBig5(e.key.product),
                                             data::fromBig5(e.key.location)));
            storedOrSetAside(markp, undop, [&] { st.insertEntry.execute(entry); }, setAside, e.key, e);
        }
    };
    try {
        data::inTurns(connection, run);
    } catch (const RowRefused&) {
        carefully = true;
        data::inTurns(connection, run);
    }
    pending.clear();
    return setAside;
}

} // namespace varnok::documents::results

namespace varnok::documents::results {

std::vector<CountEntry> uncountedToZero(const ResultLines& lines)
{
    std::vector<CountEntry> out;
    for (int row = 0; row < lines.size(); ++row) {
        // A key once, at its first line.
        const std::vector<int> rows = lines.rowsOfSameKey(row);
        if (rows.front() != row)
            continue;
        bool anyCounted = false;
        for (int r : rows)
            anyCounted = anyCounted || lines.at(r).counted();
        if (!anyCounted)
            out.push_back({lines.at(row).key(), CountKind::Typed, 0.0});
    }
    return out;
}

std::vector<StoredEntry> entriesOf(data::Connection& connection, const std::string& document, const LineKey& key)
{
    return data::inTurns(connection, [&](data::Turn& turn) {
        data::Turn::Statement st = turn.prepare("select USER_ID, KIND, QTY, ENTERED_AT from PT_COUNT where MASTERBILLID = ? "
                                                "and PROD_ID = ? and STOCK_ID = ? and PUT_ID = ? order by ENTRY_ID");
        data::Turn::Rows rs = st.open({text(document), text(key.product), text(key.warehouse), text(key.location)});
        std::vector<StoredEntry> out;
        std::vector<data::Value> row;
        while (rs.next(row)) {
            StoredEntry e;
            e.user = std::string(row[0].bytes());
            e.kind = static_cast<CountKind>(row[1].bytes().empty() ? 'T' : row[1].bytes()[0]);
            e.qty = row[2].toNumber();
            e.at = std::string(row[3].bytes());
            out.push_back(std::move(e));
        }
        return out;
    });
}

} // namespace varnok::documents::results
