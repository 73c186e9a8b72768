#pragma once

#include <QFrame>
#include <QPixmap>

namespace varnok::platform {

/// A panel of the window's skin: a frame whose look (`look`, the style sheet's skinPanel
/// property: "true" for the raised panel, "flat" for the plain one) is drawn once per size and
/// kept, so that a repaint of the window copies it instead of filling a gradient and drawing
/// a border anew.
class SkinPanel : public QFrame {
public:
    SkinPanel(const QString& objectName, const QString& look, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap skin_;
};

} // namespace varnok::platform
