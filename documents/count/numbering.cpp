/*
 * Builds document numbers from eight date digits and a four-digit sequence, and finds one that is
 * still free. A candidate comes from the greatest number stored for a date, and the search then
 * steps on from the candidate alone, taking the date digits from the number itself. Both ways form
 * their result in one helper, so the same upper limit ends either of them with an exception.
 */
#include "documents/count/numbering.h"

#include "data/errors.h"
#include "data/textcodec.h"

#include <QCoreApplication>

#include <stdexcept>

namespace varnok::documents {
namespace {

QString sequenceText(const QString& prefix, int sequence)
{
    // Only four characters from position 8 are read back as the sequence, so 10000 would return as
    // 1000.
    if (sequence > 9999)
        throw std::runtime_error(QCoreApplication::translate("varnok::documents::Numbering",
                                                             "No document number is left for the date %1: it "
                                                             "already has document %2")
                                     .arg(prefix, prefix + QStringLiteral("9999"))
                                     .toStdString());
    return prefix + QString::asprintf("%.4d", sequence);
}

// The platform's integer reading: blanks before the digits and a sign are allowed.
int toInteger(const QString& text)
{
    bool ok = false;
    QString t = text;
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    int n = t.toInt(&ok);
    // A number of eight characters or fewer leaves an empty text and fails here; the message
    // quotes the text with its blanks.
    if (!ok || t.isEmpty())
        throw data::DataSetError(data::msg::invalidInteger(text));
    return n;
}

} // namespace

QString newBillId(data::SqlQuery& query, const QString& table, const QString& numberColumn, const QString& dateColumn,
                  const QString& date)
{
    QString prefix = date.mid(0, 4) + date.mid(5, 2) + date.mid(8, 2);
    query.close();
    query.setSql(QStringLiteral("select max(%1) as MaxNum from %2 where %3 = ?").arg(numberColumn, table, dateColumn),
                 {data::Value::fromBytes(data::toBig5(date))});
    query.open();
    QString maxNum = query.fieldAsString(QStringLiteral("MaxNum"));
    // max over no rows still gives one row, whose null reads as empty text.
    if (maxNum.isEmpty())
        return prefix + QStringLiteral("0001");
    // A greatest number ending in 0007 is read as 7 and gives the date's digits followed by 0008.
    return sequenceText(prefix, toInteger(maxNum.mid(8, 4)) + 1);
}

QString nextBillId(const QString& number)
{
    return sequenceText(number.left(8), toInteger(number.mid(8, 4)) + 1);
}

QString firstFreeBillId(data::SqlQuery& query, const QString& table, const QString& linesTable,
                        const QString& numberColumn, const QString& candidate)
{
    QString number = candidate;
    for (;;) {
        data::Value key = data::Value::fromBytes(data::toBig5(number));
        query.setSql(QStringLiteral("select 1 as Taken from RDB$DATABASE where exists (select 1 from %1 where %3 = ?) "
                                    "or exists (select 1 from %2 where %3 = ?)")
                         .arg(table, linesTable, numberColumn),
                     {key, key});
        query.open();
        // RDB$DATABASE has a single row, so no row back means that neither table holds the number.
        if (query.isEmpty())
            return number;
        number = nextBillId(number);
    }
}

} // namespace varnok::documents
