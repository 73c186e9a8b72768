#pragma once

#include "documents/core/quantity.h"

#include <QString>

#include <optional>

namespace varnok::documents::results {

/// The clerk's word for why `text`, the `what` a clerk typed, is not a quantity.
QString quantityWord(QuantityFault fault, const QString& text, const QString& what = QStringLiteral("數量"));

/// The quantity of `text`, or why it is not one in the clerk's words.
struct QuantityRead {
    std::optional<double> value;
    QString refusal;
};
QuantityRead readQuantity(const QString& text, Sign sign = Sign::Positive, const QString& what = QStringLiteral("數量"));

/// A count typed into the grid: none for an empty text (the count cleared); throws
/// CountsRefused with the clerk's word for a text that is not a quantity.
std::optional<double> typedCount(const QString& text);

} // namespace varnok::documents::results
