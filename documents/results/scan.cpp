/*
 * Turns the text of the scan box into a count and applies it to a document's lines. parseScan
 * splits and checks the text, and scanCode finds the line or builds a new one, then records the
 * count both in the lines, for display, and in the pending counts, for a later save. The database
 * is only read here, to look up a product and its stock. Codes and remarks are held as Big5 bytes
 * and become QString again for the messages.
 */
#include "documents/results/scan.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"
#include "documents/results/quantities.h"

namespace varnok::documents::results {

namespace {

// Twelve significant digits hide binary rounding, so a sum of 0.1 and 0.2 reads 0.3, and a whole
// count such as 12 shows no decimals.
QString number(double v) { return QString::number(v, 'g', 12); }

// The product of a code: by its id, else by its bar code.
std::optional<ResultLine> productOf(data::Connection& connection, const std::string& code)
{
    return data::inTurns(connection, [&](data::Turn& turn) -> std::optional<ResultLine> {
        // The order matters: when a code is one product's id and another's bar code, the id wins.
        for (const char* column : {"PROD_ID", "PROD_BARCODE"}) {
            if (std::optional<std::vector<data::Value>> row =
                    turn.first(std::string("select first 1 ") + kProductColumnsSql +
                                   ", STD_COST, AVG_COST from PRODUCT where " + column + " = ?",
                               {data::Value::fromBytes(code)})) {
                ResultLine l = productLine(*row);
                // The two costs are selected right after kProductColumnsSql, so 6 and 7 hold only
                // while that list has six columns. Adding a column there shifts both.
                l.stdCost = (*row)[6].toNumber();
                l.avgCost = (*row)[7].toNumber();
                return l;
            }
        }
        return std::nullopt;
    });
}

std::optional<double> onHand(data::Connection& connection, const std::string& product, const std::string& warehouse)
{
    return data::inTurns(connection, [&](data::Turn& turn) -> std::optional<double> {
        // A sum over no rows is null in SQL rather than 0, so a product with no STORE_QTY row here
        // is kept apart from one whose stock is 0.
        std::optional<std::vector<data::Value>> row =
            turn.first("select sum(NOW_QTY) from STORE_QTY where PROD_ID = ? and STOCK_ID = ?",
                       {data::Value::fromBytes(product), data::Value::fromBytes(warehouse)});
        return row ? (*row)[0].toNumber() : std::nullopt;
    });
}

} // namespace

QString big5Refusal(const QString& what, const QString& text, std::size_t bytes)
{
    const std::string b5 = data::toBig5(text);
    // A character that Big5 lacks does not survive the way there and back. This is tested before
    // the length, which means something only for text that converts whole. With a limit of 10
    // bytes, five Chinese characters fit, and five with a digit make 11.
    if (data::fromBig5(b5) != text)
        return QStringLiteral("%1「%2」有 Big5 無法表示的字").arg(what, text);
    if (b5.size() > bytes)
        return QStringLiteral("%1「%2」超過 %3 個位元組（中文字每字 2 個）").arg(what, text, QString::number(bytes));
    return {};
}

QString cutToBig5Bytes(const QString& text, std::size_t bytes)
{
    // By the text's own characters, so that one Big5 lacks is not turned into '?'.
    qsizetype end = text.size();
    while (end > 0 && data::toBig5(QStringView(text).left(end)).size() > bytes) {
        --end;
        // When the unit just dropped was the second half of a surrogate pair, the first half goes
        // too, so the cut never leaves half a character behind.
        if (end > 0 && text.at(end).isLowSurrogate())
            --end;
    }
    return text.left(end);
}

std::optional<ScanInput> parseScan(const QString& input, QString* refusal)
{
    auto refuse = [&](const QString& why) -> std::optional<ScanInput> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return refuse({});
    ScanInput s;
    QString code = trimmed;
    // The last star divides the text, so a code may hold stars itself: "A*B*3" is the code "A*B"
    // counted 3 times.
    const int star = trimmed.lastIndexOf(QLatin1Char('*'));
    if (star >= 0) {
        code = trimmed.left(star).trimmed();
        if (code.isEmpty())
            return refuse(QStringLiteral("「%1」沒有條碼").arg(trimmed));
        // A negative quantity takes a miscount back; whether the line has that much is the
        // scan's to say.
        const QuantityRead q = readQuantity(trimmed.mid(star + 1), Sign::Either);
        if (!q.value)
            return refuse(q.refusal);
        if (*q.value == 0)
            return refuse(QStringLiteral("數量不可為 0"));
        s.qty = *q.value;
    }
    // A code is never cut: a shorter one may be another product's.
    const QString unfit = big5Refusal(QStringLiteral("條碼"), code, kCodeBytes);
    if (!unfit.isEmpty())
        return refuse(unfit);
    s.code = data::toBig5(code);
    return s;
}

QString foundRemark() { return QStringLiteral("盤點新增"); }
QString unknownRemark() { return QStringLiteral("查無此商品，待查"); }

ScanResult scanCode(data::Connection& connection, const ScanContext& context, ResultLines& lines,
                    PendingCounts& pending, const ScanInput& input, CountKind kind)
{
    ScanResult result;
    // One code can have several lines. The one in the location being counted is preferred; without
    // such a line the first takes the count, whatever its location.
    const std::vector<int> rows = lines.rowsOfCode(input.code);
    int row = -1;
    for (int r : rows)
        if (!context.location.empty() && lines.at(r).location() == context.location) {
            row = r;
            break;
        }
    if (row < 0 && !rows.empty())
        row = rows.front();

    // A correction takes back at most what the line was counted.
    if (input.qty < 0 && kind != CountKind::TerminalReplace) {
        // Adds up every counted line of the key, not just the chosen one. A key counted 3 accepts
        // -3, which leaves 0, but refuses -5. A code without a line has 0 here, so a negative scan
        // of it is refused before a line could be added.
        double counted = 0;
        if (row >= 0)
            for (int r : lines.rowsOfSameKey(row))
                if (lines.at(r).counted())
                    counted += *lines.at(r).ptQty();
        // Returns before lines or pending are touched, and with the result's row still -1.
        if (counted + input.qty < 0) {
            result.outcome = ScanResult::Outcome::Refused;
            result.message = QStringLiteral("%1 盤點數 %2，不能再減 %3，未盤點")
                                 .arg(data::fromBig5(input.code), number(counted), number(-input.qty));
            return result;
        }
    }

    if (row < 0) {
        std::optional<ResultLine> product = productOf(connection, input.code);
        ResultLine l;
        if (product) {
            // The line takes the product's own id, which differs from the scanned code when that
            // was a bar code.
            l = *product;
            // The quantity on hand belongs to the product's own line when it has one.
            if (!lines.hasProduct(l.product, context.warehouse))
                l.nowQty = onHand(connection, l.product, context.warehouse);
            l.remark = data::toBig5(foundRemark());
            result.outcome = ScanResult::Outcome::FoundInMaster;
        } else {
            // No product supplies an id here, so the scanned code itself becomes the line's
            // product, held to kCodeBytes.
            l.product = std::string(data::TextCodec::big5().fit(input.code, kCodeBytes));
            l.remark = data::toBig5(unknownRemark());
            result.outcome = ScanResult::Outcome::FoundUnknown;
        }
        l.warehouse = context.warehouse;
        l.putId = context.location;
        l.keyinTime = context.keyinTime;
        row = lines.append(l);
        pending.addLine(l);
    }

    const LineView line = lines.at(row);
    CountEntry entry{line.key(), kind, input.qty};
    // The key's count, across its lines.
    std::optional<double> count;
    // Summed before setCount below, or the new entry would be counted twice. It stays empty when
    // no line of the key is counted, so applyEntry can tell that from a count of 0.
    for (int r : lines.rowsOfSameKey(row))
        if (lines.at(r).counted())
            count = count.value_or(0.0) + *lines.at(r).ptQty();
    const std::optional<double> after = applyEntry(count, entry);
    // Only the chosen line takes the entry, while the message gives the key's total. With two
    // lines of one key at 3 and 2, a scan of 4 that adds makes the first 7 and reports 9.
    lines.setCount(row, applyEntry(line.ptQty(), entry));
    pending.add(entry);
    result.row = row;

    const QString code = data::fromBig5(input.code);
    const QString name = data::fromBig5(line.name());
    // A negative number brings its own minus sign, so only the other two forms need a prefix.
    const QString qty = kind == CountKind::TerminalReplace ? QStringLiteral("=") + number(input.qty)
                        : input.qty >= 0                  ? QStringLiteral("+") + number(input.qty)
                                                          : number(input.qty);
    switch (result.outcome) {
    case ScanResult::Outcome::Counted:
        result.message = QStringLiteral("%1 %2 %3，盤點數 %4").arg(code, name, qty, number(after.value_or(0)));
        break;
    case ScanResult::Outcome::FoundInMaster:
        result.message = QStringLiteral("%1 %2 不在盤點明細中，已新增一筆 %3").arg(code, name, qty);
        break;
    case ScanResult::Outcome::FoundUnknown:
        result.message = QStringLiteral("查無條碼 %1，已新增待查明細 %2").arg(code, qty);
        break;
    // A refused scan has already returned above with its own message; the case only completes the
    // switch.
    case ScanResult::Outcome::Refused:
        break;
    }
    return result;
}

} // namespace varnok::documents::results
