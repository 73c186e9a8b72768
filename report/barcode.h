#pragma once

#include <QByteArray>
#include <QRectF>

class QPainter;

namespace varnok::report {

/// Paints `data` as a Code 128 symbol filling `target` (bars only, no text; the caller leaves
/// the quiet zones). False, with nothing painted, when the data cannot be encoded.
bool paintCode128(QPainter& painter, const QRectF& target, const QByteArray& data);

/// Modules of the symbol for `data` (quiet zones excluded), 0 when it cannot be encoded: lets
/// the caller pick a width that keeps every bar readable.
int code128Modules(const QByteArray& data);

} // namespace varnok::report
