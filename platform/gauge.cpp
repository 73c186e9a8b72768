#include "platform/gauge.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace varnok::platform {

Gauge::Gauge(const QString& objectName, QWidget* parent)
    : QProgressBar(parent)
{
    setObjectName(objectName);
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void Gauge::setMaxValue(int max)
{
    max = std::max(0, max);
    int kept = std::min(value(), max);
    // QProgressBar resets a value that falls outside a new range; keep it, lowered if need be.
    setRange(0, max);
    setValue(std::max(0, kept));
}

void Gauge::setProgress(int value)
{
    setValue(std::clamp(value, 0, maximum()));
}

void Gauge::paintEvent(QPaintEvent* e)
{
    if (maximum() != 0) {
        // The base also notes what it painted, so that steps too small to see repaint nothing.
        QProgressBar::paintEvent(e);
        return;
    }
    // Zero of zero done: an empty bar, not the busy indicator.
    QStylePainter painter(this);
    QStyleOptionProgressBar opt;
    initStyleOption(&opt);
    opt.maximum = 1;
    opt.progress = 0;
    painter.drawControl(QStyle::CE_ProgressBar, opt);
}

} // namespace varnok::platform
