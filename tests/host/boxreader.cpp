// Preloaded into the host program by the host's tests, it plays the clerk in front of a message
// box: it prints the box's caption and text on stdout ("box: CAPTION" and the text, then a line
// "end of box"), renders the box into the PNG that VARNOK_TEST_BOX_PNG names, if any, and
// presses its button. A program that shows no box within a minute is ended with status 4.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// The box as a person sees it: the offscreen platform draws no frame, so its caption is drawn
// in a bar above it.
QImage framed(QWidget* box)
{
    const QImage face = box->grab().toImage();
    constexpr int bar = 26;
    QImage out(face.width() + 2, face.height() + bar + 1, QImage::Format_RGB32);
    out.fill(QColor(0x5a, 0x6e, 0x8c));
    QPainter p(&out);
    p.setPen(Qt::white);
    QFont f = box->font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(8, 0, out.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, box->windowTitle());
    p.drawImage(1, bar, face);
    return out;
}

void readBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        std::printf("box: %s\n%s\nend of box\n", box->windowTitle().toUtf8().constData(),
                    box->text().toUtf8().constData());
        for (QAbstractButton* b : box->buttons())
            std::printf("button: %s\n", b->text().toUtf8().constData());
        // Out at once: a report at exit (the leak checker's) ends the process unflushed.
        std::fflush(stdout);
        if (const char* png = std::getenv("VARNOK_TEST_BOX_PNG"); png && *png)
            framed(box).save(QString::fromLocal8Bit(png), "PNG");
        box->done(QMessageBox::Ok);
    }
}

void start()
{
    // The application object is still being made: begin once its event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto* boxes = new QTimer(QCoreApplication::instance());
            QObject::connect(boxes, &QTimer::timeout, &readBoxes);
            boxes->start(20);
            QTimer::singleShot(60000, [] {
                std::printf("no box within a minute\n");
                std::fflush(stdout);
                std::_Exit(4);
            });
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
