#include "documents/count/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// "yyyymmdd-hhnnsszz" into text (kKeyInTimeRoom bytes), its length returned. Made by hand: a
// locale's formatting, and even printf's, costs more than the line it stamps.
std::size_t stamp(char* text, int year, int month, int day, int hour, int minute, int second, int msec)
{
    if (year < 0 || year > 9999) {
        const int n = std::snprintf(text, kKeyInTimeRoom, "%04d%02d%02d-%02d%02d%02d%02d", year, month, day, hour,
                                    minute, second, msec);
        return std::min(static_cast<std::size_t>(std::max(n, 0)), kKeyInTimeRoom - 1);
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
    digits(year, 4);
    digits(month, 2);
    digits(day, 2);
    *p++ = '-';
    digits(hour, 2);
    digits(minute, 2);
    digits(second, 2);
    digits(msec, 2);
    return static_cast<std::size_t>(p - text);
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
    const QDate d = moment.date();
    const QTime t = moment.time();
    char text[kKeyInTimeRoom];
    const std::size_t n = stamp(text, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

std::size_t keyInTimeAt(qint64 msSinceEpoch, int offsetSeconds, char* text)
{
    constexpr qint64 kDayMs = 86400000;
    const qint64 local = msSinceEpoch + qint64(offsetSeconds) * 1000;
    const qint64 days = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
    const auto ms = static_cast<int>(local - days * kDayMs);
    // The civil date of a day count from 1970-01-01 (proleptic Gregorian, as QDate's), by
    // eras of 400 years.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    auto year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    if (year <= 0)
        --year; // QDate counts no year 0: 1 BC is -1
    return stamp(text, year, month, day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

std::string_view keyInTimeNow()
{
    static thread_local char text[kKeyInTimeRoom];
    static thread_local std::size_t length = 0;
    static thread_local qint64 made = 0;
    static thread_local bool any = false;
    if (clock()) {
        const QByteArray t = keyInTime(clock()()).toLatin1();
        length = std::min(static_cast<std::size_t>(t.size()), kKeyInTimeRoom);
        std::memcpy(text, t.constData(), length);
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
