/*
 * Converts between day numbers, civil dates, timestamps and their text. The calendar arithmetic
 * starts its years on 1 March, which puts the leap day last, and works in 400-year eras of 146097
 * days. Formatting and the SQL timestamp both get their dates through civilFromDayNumber.
 */
#include "data/cds/datetime.h"

#include <cmath>
#include <cstdio>

namespace varnok::cds {
namespace {

// Day number of 1970-01-01; the civil-date arithmetic below counts from there.
constexpr std::int64_t kUnixEpochDay = 719'163;

// Rounds towards minus infinity where plain division rounds towards zero, so values below the
// origin fall in the era before: floorDiv(-1, 400) is -1, not 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t daysFromCivil(std::int64_t y, int m, int d) noexcept
{
    // January and February count as months 10 and 11 of the year before; March is month 0.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    // The fraction gives the days before month mp: 31 for April (mp 1), 61 for May (mp 2).
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace

CivilDate civilFromDayNumber(std::int64_t dayNumber) noexcept
{
    // Day numbers are at most 32 bits wide in packets; clamp so the arithmetic cannot overflow.
    if (dayNumber > (std::int64_t{1} << 40))
        dayNumber = std::int64_t{1} << 40;
    if (dayNumber < -(std::int64_t{1} << 40))
        dayNumber = -(std::int64_t{1} << 40);
    const std::int64_t z = dayNumber - kUnixEpochDay + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing, so the last day of an era, doe 146096, gives year
    // 399 and not 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    return {y, m, d};
}

std::optional<std::int32_t> dayNumberFromCivil(std::int64_t year, int month, int day) noexcept
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > last)
        return std::nullopt;
    return static_cast<std::int32_t>(daysFromCivil(year, month, day) + kUnixEpochDay);
}

std::optional<SplitTimestamp> splitTimestamp(double ms) noexcept
{
    if (!std::isfinite(ms))
        return std::nullopt;
    const double rounded = std::round(ms);
    // The upper bound is the first millisecond after 9999-12-31. Testing the rounded value also
    // rejects 23:59:59.9996 on that day, which would round into the year 10000.
    if (rounded < double(kFirstDay * kMsPerDay) || rounded >= double((kLastDay + 1) * kMsPerDay))
        return std::nullopt;
    const auto whole = static_cast<std::int64_t>(rounded);
    return SplitTimestamp{static_cast<std::int32_t>(whole / kMsPerDay),
                          static_cast<std::int32_t>(whole % kMsPerDay)};
}

std::string formatDate(std::int64_t dayNumber, char separator)
{
    const CivilDate c = civilFromDayNumber(dayNumber);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld%c%02d%c%02d", static_cast<long long>(c.year), separator,
                  c.month, separator, c.day);
    return buf;
}

std::string formatTime(std::int64_t msOfDay, bool withMs)
{
    // The remainder keeps the sign of msOfDay, so a negative one is raised by a day: -1 becomes
    // 23:59:59.999.
    std::int64_t ms = msOfDay % kMsPerDay;
    if (ms < 0)
        ms += kMsPerDay;
    char buf[32];
    const int h = static_cast<int>(ms / 3'600'000);
    const int m = static_cast<int>(ms / 60'000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    if (withMs)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, m, s, static_cast<int>(ms % 1000));
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

// Expects msOfDay within one day and a year that fits 16 bits; nothing is wrapped here, unlike in
// formatTime. The fraction holds milliseconds.
SqlTimestamp sqlTimestampOf(std::int64_t dayNumber, std::int64_t msOfDay) noexcept
{
    const CivilDate c = civilFromDayNumber(dayNumber);
    SqlTimestamp s;
    s.year = static_cast<std::int16_t>(c.year);
    s.month = static_cast<std::uint16_t>(c.month);
    s.day = static_cast<std::uint16_t>(c.day);
    s.hour = static_cast<std::uint16_t>(msOfDay / 3'600'000);
    s.minute = static_cast<std::uint16_t>(msOfDay / 60'000 % 60);
    s.second = static_cast<std::uint16_t>(msOfDay / 1000 % 60);
    s.fraction = static_cast<std::uint32_t>(msOfDay % 1000);
    return s;
}

} // namespace varnok::cds
