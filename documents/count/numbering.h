#pragma once

#include "data/sql/sqlquery.h"

#include <QString>

namespace varnok::documents {

/// The next document number for `date` ("YYYY/MM/DD"): the date's digits (characters 1-4,
/// 6-7 and 9-10 of the text) followed by the greatest sequence stored for that date plus one,
/// at least four digits; "0001" when the date has no document. Runs on `query` and leaves it
/// open. Throws "'%s' is not a valid integer value" when the greatest number holds no
/// sequence, and a clear error when the date has used up its 9999 numbers.
QString newBillId(data::SqlQuery& query, const QString& table, const QString& numberColumn,
                  const QString& dateColumn, const QString& date);

/// The number after `number`: the same date digits, the sequence one up.
QString nextBillId(const QString& number);

/// The first number from `candidate` on (same date digits, sequence counting up) that neither
/// a document of `table` nor a line of `linesTable` (left by a document deleted without them)
/// holds yet; the same number when it is free.
QString firstFreeBillId(data::SqlQuery& query, const QString& table, const QString& linesTable,
                        const QString& numberColumn, const QString& candidate);

} // namespace varnok::documents
