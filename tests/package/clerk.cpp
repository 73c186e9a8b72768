// Preloaded into the installed host program by scripts/package-test, it plays the clerk at
// the count window: one document filled by "條件確定" and one by "盤點轉入", each stored with
// F8, then it closes the window. It tells what it did on stdout, one line "clerk: ..." each;
// "clerk: FAILED ..." for anything that went wrong, a message box included (told with its text
// and closed). It links nothing of ours: the window it drives is the installed module's.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString& text)
{
    std::printf("clerk: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void fail(const QString& text) { say(QStringLiteral("FAILED ") + text); }

QWidget* countWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormVarnok") && w->isVisible())
            return w;
    return nullptr;
}

// Boxes open inside the command that raised them; this runs in their own event loop.
void closeBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible()) {
            fail(QStringLiteral("a box said: ") + box->text());
            box->done(QMessageBox::Ok);
        }
    }
}

template <typename T>
T* part(QWidget* form, const char* name)
{
    T* p = form->findChild<T*>(QLatin1String(name));
    if (!p)
        fail(QStringLiteral("the window has no %1").arg(QLatin1String(name)));
    return p;
}

bool statusSays(QWidget* form, const QString& text)
{
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->text().contains(text))
            return true;
    return false;
}

void activate(QWidget* form)
{
    QApplication::setActiveWindow(form);
    form->activateWindow();
    (void)QTest::qWaitForWindowActive(form, 2000);
}

// F5, then the button that fills the new document; the lines it holds.
int fill(QWidget* form, const char* button)
{
    activate(form);
    QTest::keyClick(form, Qt::Key_F5);
    if (!statusSays(form, QStringLiteral("資料新增狀態")))
        fail(QStringLiteral("F5 did not start a document"));
    auto* b = part<QPushButton>(form, button);
    auto* grid = part<QTableView>(form, "bsSkinDBGrid1");
    if (!b || !grid)
        return 0;
    QTest::mouseClick(b, Qt::LeftButton);
    return grid->model() ? grid->model()->rowCount() : 0;
}

// F8; the number the document was stored under.
QString store(QWidget* form)
{
    activate(form);
    QTest::keyClick(form, Qt::Key_F8);
    if (!statusSays(form, QStringLiteral("資料檢視狀態")))
        fail(QStringLiteral("F8 did not store the document"));
    auto* number = part<QLineEdit>(form, "bsSkinDBEdit1");
    return number ? number->text() : QString();
}

void play(QWidget* form)
{
    const int generated = fill(form, "bsSkinButton1");
    const QString first = store(form);
    say(QStringLiteral("generated %1 lines into %2").arg(generated).arg(first));
    const int imported = fill(form, "bsSkinButton2");
    const QString second = store(form);
    say(QStringLiteral("imported %1 lines into %2").arg(imported).arg(second));
    if (generated == 0 || imported == 0)
        fail(QStringLiteral("a document has no lines"));
    form->close();
}

void start()
{
    // The application object is still being made: begin once its event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // A timer does not fire again while its own slot runs: boxes that open inside the
            // play are closed by a timer of their own.
            auto* boxes = new QTimer(QCoreApplication::instance());
            QObject::connect(boxes, &QTimer::timeout, &closeBoxes);
            boxes->start(100);
            auto* find = new QTimer(QCoreApplication::instance());
            QObject::connect(find, &QTimer::timeout, [find] {
                if (QWidget* form = countWindow()) {
                    find->stop();
                    play(form);
                }
            });
            find->start(100);
            QTimer::singleShot(60000, [] {
                QStringList open;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible())
                        continue;
                    QStringList texts;
                    for (QLabel* l : w->findChildren<QLabel*>())
                        texts << l->text();
                    open << QStringLiteral("%1 \"%2\" (%3)")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                                     texts.join(QStringLiteral(" | ")));
                }
                fail(QStringLiteral("the window did not finish within a minute; open: ") +
                     open.join(QStringLiteral("; ")));
                std::_Exit(4);
            });
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
