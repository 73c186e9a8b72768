#include "documents/core/clock.h"

#include <algorithm>
#include <cstdio>

namespace varnok::documents {
namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

// The offset of local time from UTC at `ms`. Working out the local time reads the time zone
// file anew each time, which costs more than a generated line; the offset cannot change
// within one second of UTC, so it is worked out once per second.
int localOffset(qint64 ms)
{
    static thread_local qint64 second = -1;
    static thread_local int offset = 0;
    const qint64 s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != second) {
        offset = QDateTime::fromMSecsSinceEpoch(s * 1000).offsetFromUtc();
        second = s;
    }
    return offset;
}

// The local time of the system clock.
QDateTime systemNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, localOffset(ms));
}

// keyInTime of `moment` into text (kKeyInTimeRoom bytes), its length returned; a year of many
// digits is cut at the room.
std::size_t stampOf(const QDateTime& moment, char* text)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const int n = std::snprintf(text, kKeyInTimeRoom, "%04d%02d%02d-%02d%02d%02d%02d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second(), t.msec());
    return std::min(static_cast<std::size_t>(std::max(n, 0)), kKeyInTimeRoom - 1);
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
    char text[kKeyInTimeRoom];
    const std::size_t n = stampOf(moment, text);
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

std::size_t keyInTimeAt(qint64 msSinceEpoch, int offsetSeconds, char* text)
{
    return stampOf(QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::OffsetFromUTC, offsetSeconds), text);
}

std::string_view keyInTimeNow()
{
    static thread_local char text[kKeyInTimeRoom];
    static thread_local std::size_t length = 0;
    static thread_local qint64 made = 0;
    static thread_local bool any = false;
    if (clock()) {
        length = stampOf(clock()(), text);
        any = false;
        return {text, length};
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (!any || ms != made) {
        length = keyInTimeAt(ms, localOffset(ms), text);
        made = ms;
        any = true;
    }
    return {text, length};
}

} // namespace varnok::documents
