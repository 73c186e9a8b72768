#pragma once

#include <QDateTime>

#include <cstddef>
#include <functional>
#include <string_view>

namespace varnok::documents {

/// The moment the count window stamps dates and line times with. Tests set their own clock.
QDateTime now();
void setClockForTesting(std::function<QDateTime()> clock);

/// "YYYY/MM/DD", the workstation's date text.
QString dateText(const QDate& date);
/// "yyyymmdd-hhnnsszz": milliseconds with at least two digits, three from 100 on.
QString keyInTime(const QDateTime& moment);
/// keyInTime(now()) as the bytes a line keeps (ASCII: no codec), valid until the next call on
/// the same thread. Lines made within one millisecond share the text made for the first.
std::string_view keyInTimeNow();
inline constexpr std::size_t kKeyInTimeRoom = 32;
/// keyInTime of the moment `msSinceEpoch` at `offsetSeconds` east of UTC, into `text` of
/// kKeyInTimeRoom bytes; returns its length.
std::size_t keyInTimeAt(qint64 msSinceEpoch, int offsetSeconds, char* text);

} // namespace varnok::documents
