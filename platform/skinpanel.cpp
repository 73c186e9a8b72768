#include "platform/skinpanel.h"

#include "platform/controls_p.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

namespace varnok::platform {

namespace {

// Kept without its alpha when nothing of it is see-through: copied then, not blended.
QPixmap withoutAlphaWhenOpaque(const QPixmap& p)
{
    QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return p;
    }
    QPixmap opaque = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
    opaque.setDevicePixelRatio(p.devicePixelRatio());
    return opaque;
}

} // namespace

SkinPanel::SkinPanel(const QString& objectName, const QString& look, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setProperty("skinPanel", look);
}

bool SkinPanel::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::Resize:
        skin_ = {};
        break;
    default:
        break;
    }
    return QFrame::event(e);
}

void SkinPanel::paintEvent(QPaintEvent* e)
{
    // The style sheet's background, which the window draws for a styled widget before its
    // paint, is drawn here from the kept skin instead.
    if (testAttribute(Qt::WA_StyledBackground)) {
        // Just polished: the window drew the background this time, the frame goes over it.
        setAttribute(Qt::WA_StyledBackground, false);
        QFrame::paintEvent(e);
        return;
    }
    if (skin_.isNull()) {
        skin_ = detail::blankFace(*this);
        {
            QPainter p(&skin_);
            QStyleOption option;
            option.initFrom(this);
            style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
            drawFrame(&p);
        }
        skin_ = withoutAlphaWhenOpaque(skin_);
    }
    QPainter p(this);
    const qreal ratio = skin_.devicePixelRatio();
    for (const QRect& r : e->region())
        p.drawPixmap(r, skin_, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
}

} // namespace varnok::platform
