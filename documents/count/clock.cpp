#include "documents/count/clock.h"

#include <cstdio>

namespace varnok::documents {
namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

// The local time of the system clock. Working out the local time reads the time zone file
// anew each time, which costs more than a generated line; the offset from UTC cannot change
// within one second of UTC, so it is worked out once per second.
QDateTime systemNow()
{
    static thread_local qint64 second = -1;
    static thread_local int offset = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != second) {
        offset = QDateTime::fromMSecsSinceEpoch(s * 1000).offsetFromUtc();
        second = s;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

QDateTime now()
{
    return clock() ? clock()() : systemNow();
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
    // Made by hand: a locale's formatting, and even printf's, costs more than the line it stamps.
    const QDate d = moment.date();
    const QTime t = moment.time();
    char text[32];
    if (d.year() < 0 || d.year() > 9999) {
        const int n = std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d%02d", d.year(), d.month(), d.day(),
                                    t.hour(), t.minute(), t.second(), t.msec());
        return QString::fromLatin1(text, n);
    }
    char* p = text;
    auto digits = [&p](int v, int width) {
        char* end = p + width;
        if (width == 2 && v >= 100) // only the milliseconds reach three digits
            ++end;
        for (char* q = end; q != p; v /= 10)
            *--q = static_cast<char>('0' + v % 10);
        p = end;
    };
    digits(d.year(), 4);
    digits(d.month(), 2);
    digits(d.day(), 2);
    *p++ = '-';
    digits(t.hour(), 2);
    digits(t.minute(), 2);
    digits(t.second(), 2);
    digits(t.msec(), 2);
    return QString::fromLatin1(text, static_cast<qsizetype>(p - text));
}

} // namespace varnok::documents
