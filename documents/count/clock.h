#pragma once

#include <QDateTime>

#include <functional>

namespace varnok::documents {

/// The moment the count window stamps dates and line times with. Tests set their own clock.
QDateTime now();
void setClockForTesting(std::function<QDateTime()> clock);

/// "YYYY/MM/DD", the workstation's date text.
QString dateText(const QDate& date);
/// "yyyymmdd-hhnnsszz": milliseconds with at least two digits, three from 100 on.
QString keyInTime(const QDateTime& moment);

} // namespace varnok::documents
