/*
 * Supplies the current moment, from a replaceable function when one is set, and writes dates and
 * moments as text.
 */
#include "forms/count/clock.h"

namespace varnok::forms {
namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

} // namespace

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

void setClockForTesting(std::function<QDateTime()> c)
{
    clock() = std::move(c);
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString keyInTime(const QDateTime& moment)
{
    // Two is a minimum width, not a cut: 7 ms ends in "07", 123 ms in "123".
    int ms = moment.time().msec();
    return moment.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QString::number(ms).rightJustified(2, QLatin1Char('0'));
}

} // namespace varnok::forms
