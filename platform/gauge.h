#pragma once

#include <QProgressBar>

namespace varnok::platform {

/// The progress gauge: a bar without text; the value stays between 0 and the maximum, and
/// lowering the maximum below the value lowers the value with it.
class Gauge : public QProgressBar {
    Q_OBJECT
public:
    explicit Gauge(const QString& objectName, QWidget* parent = nullptr);
    void setMaxValue(int max);
    int maxValue() const { return maximum(); }
    void setProgress(int value);
    int progress() const { return value(); }

protected:
    /// A zero maximum shows an empty bar, not the busy indicator.
    void paintEvent(QPaintEvent* e) override;
};

} // namespace varnok::platform
