/*
 * Turns typed text into a quantity or into a refusal in the clerk's language. The parser's fault
 * picks the sentence, readQuantity returns it beside an empty value, and typedCount throws it for
 * the grid.
 */
#include "documents/results/quantities.h"

#include "documents/core/document.h"

namespace varnok::documents::results {

QString quantityWord(QuantityFault fault, const QString& text, const QString& what)
{
    const QString t = text.trimmed();
    switch (fault) {
    case QuantityFault::Empty:
        return QStringLiteral("沒有輸入%1").arg(what);
    case QuantityFault::NotNumber:
        // Both texts go in by one arg() call, so a "%1" or "%2" typed by the clerk is shown as it
        // stands and not filled in.
        return QStringLiteral("%1「%2」不是數字").arg(what, t);
    case QuantityFault::Comma:
        return QStringLiteral("%1「%2」不可有逗號，小數請用小數點").arg(what, t);
    case QuantityFault::Exponent:
        return QStringLiteral("%1「%2」不可用指數寫法").arg(what, t);
    case QuantityFault::Negative:
        return QStringLiteral("%1「%2」不可為負數").arg(what, t);
    case QuantityFault::TooManyDecimals:
        return QStringLiteral("%1「%2」最多 %3 位小數").arg(what, t, QString::number(kQuantityDecimals));
    case QuantityFault::TooLarge:
        return QStringLiteral("%1「%2」超過 999999999").arg(what, t);
    case QuantityFault::TooLong:
        return QStringLiteral("%1「%2」太長").arg(what, t.left(24));
    }
    // Reached only by a fault value that no case names.
    return QStringLiteral("%1「%2」不是數字").arg(what, t);
}

// On success the refusal is empty; on a fault the value is none.
QuantityRead readQuantity(const QString& text, Sign sign, const QString& what)
{
    const std::variant<double, QuantityFault> q = parseQuantity(text.toStdString(), sign);
    if (const double* v = std::get_if<double>(&q))
        return {*v, {}};
    return {std::nullopt, quantityWord(std::get<QuantityFault>(q), text, what)};
}

std::optional<double> typedCount(const QString& text)
{
    // Blank text returns before parsing, so spaces alone clear a count and are not refused as
    // empty.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QuantityRead q = readQuantity(text);
    if (!q.value)
        throw CountsRefused(q.refusal + QStringLiteral("，未盤點..!"));
    return q.value;
}

} // namespace varnok::documents::results
