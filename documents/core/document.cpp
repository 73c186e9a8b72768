/*
 * Answers whether a count document may still change, and words the refusals for the clerk.
 * PT_MASTER supplies the row to lock and PT_APPLY the sign of an adjustment, both read within the
 * caller's turn. Document numbers stay Big5 bytes on the way to the server and are decoded for
 * messages alone.
 */
#include "documents/core/document.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"

namespace varnok::documents {

std::optional<AdjustmentRecord> adjustmentOf(data::Turn& turn, std::string_view document)
{
    std::optional<std::vector<data::Value>> row =
        turn.first("select APPLY_DATE, APPLY_USER from PT_APPLY where MASTERBILLID = ?",
                   {data::Value::fromBytes(document)});
    if (!row)
        return std::nullopt;
    // bytes() is empty for a null cell, so a missing date or user becomes an empty string and the
    // document still counts as adjusted.
    return AdjustmentRecord{std::string((*row)[0].bytes()), std::string((*row)[1].bytes())};
}

std::optional<AdjustmentRecord> adjustmentOf(data::Connection& connection, std::string_view document)
{
    return data::inTurns(connection, [&](data::Turn& turn) { return adjustmentOf(turn, document); });
}

bool holdHeader(data::Turn& turn, std::string_view document)
{
    return turn
        .first("select MASTERBILLID from PT_MASTER where MASTERBILLID = ? with lock", {data::Value::fromBytes(document)})
        .has_value();
}

void lockDocument(data::Turn& turn, std::string_view document, bool refuseAdjusted)
{
    if (!holdHeader(turn, document))
        throw CountsRefused(QStringLiteral("找不到盤點單 %1。").arg(data::fromBig5(document)));
    // Asked after the header is held: an adjustment that takes the same header cannot slip in
    // between this check and the caller's writes.
    if (refuseAdjusted && adjustmentOf(turn, document))
        throw CountsRefused(adjustedMessage(data::fromBig5(document)));
}

QString adjustedMessage(const QString& document)
{
    return QStringLiteral("盤點單 %1 已調整庫存，盤點數量不能再修改。").arg(document);
}

QString adjustedBeforeMessage(const QString& document, const AdjustmentRecord& record)
{
    return QStringLiteral("盤點單 %1 已於 %2 由 %3 調整過庫存，不能再次調整。")
        .arg(document, data::fromBig5(record.date), data::fromBig5(record.user));
}

QString adjustedNote(const AdjustmentRecord& record)
{
    return QStringLiteral("已於 %1 由 %2 調整庫存").arg(data::fromBig5(record.date), data::fromBig5(record.user));
}

} // namespace varnok::documents
