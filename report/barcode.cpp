/*
 * Encodes bytes as Code 128 with Zint, then either reports the symbol's width in modules or draws
 * its bars through QPainter.
 */
#include "report/barcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace varnok::report {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

Symbol encode(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    Symbol s(ZBarcode_Create());
    if (!s)
        return nullptr;
    s->symbology = BARCODE_CODE128;
    s->show_hrt = 0;
    // With neither whitespace nor border the vector picture runs from the first bar to the last,
    // so scaling it fills the target exactly.
    s->whitespace_width = 0;
    s->border_width = 0;
    // Warnings still give a symbol; errors (characters Code 128 cannot carry) do not.
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<int>(data.size()));
    if (rc >= ZINT_ERROR)
        return nullptr;
    return s;
}

} // namespace

int code128Modules(const QByteArray& data)
{
    Symbol s = encode(data);
    return s ? s->width : 0;
}

bool paintCode128(QPainter& painter, const QRectF& target, const QByteArray& data)
{
    Symbol s = encode(data);
    if (!s || ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector || s->vector->width <= 0 ||
        s->vector->height <= 0)
        return false;
    // Each axis gets its own factor. A vector 200 wide on a target 300 wide gives sx 1.5: a bar at
    // 20, 4 wide, lands at 30, 6 wide.
    const double sx = target.width() / s->vector->width;
    const double sy = target.height() / s->vector->height;
    painter.save();
    // A pen would outline the bars, widening them and narrowing the gaps a scanner measures.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next) {
        // Only foreground bars: the paper is the background.
        if (r->colour != -1)
            continue;
        painter.drawRect(QRectF(target.x() + r->x * sx, target.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    painter.restore();
    return true;
}

} // namespace varnok::report
