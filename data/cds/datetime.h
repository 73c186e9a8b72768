#pragma once

#include "data/cds/cell.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varnok::cds {

/// Dates in packets are day numbers of the proleptic Gregorian calendar, day 1 = 0001-01-01;
/// timestamps are day number × 86 400 000 + milliseconds of the day, held as a double.
inline constexpr std::int64_t kMsPerDay = 86'400'000;
inline constexpr std::int64_t kFirstDay = 1;        // 0001-01-01
inline constexpr std::int64_t kLastDay = 3'652'059; // 9999-12-31

struct CivilDate {
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
};

/// Works for any day number (years before 1 or after 9999 included) without overflow.
CivilDate civilFromDayNumber(std::int64_t dayNumber) noexcept;
/// Nothing for a date that does not exist or lies outside 0001-01-01 .. 9999-12-31.
std::optional<std::int32_t> dayNumberFromCivil(std::int64_t year, int month, int day) noexcept;

struct SplitTimestamp {
    std::int32_t day = 0;
    std::int32_t msOfDay = 0;
};
/// The day and the milliseconds of a timestamp, rounded to the millisecond; nothing when it is
/// not finite or outside 0001-01-01 .. 9999-12-31.
std::optional<SplitTimestamp> splitTimestamp(double ms) noexcept;

/// The SQL timestamp of a day number and the milliseconds of that day, without an offset.
SqlTimestamp sqlTimestampOf(std::int64_t dayNumber, std::int64_t msOfDay) noexcept;

/// "YYYY<sep>MM<sep>DD".
std::string formatDate(std::int64_t dayNumber, char separator);
/// "hh:mm:ss", with ".mmm" when `withMs` is set. Values outside one day are taken modulo a day.
std::string formatTime(std::int64_t msOfDay, bool withMs);

} // namespace varnok::cds
