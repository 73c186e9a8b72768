// Preloaded into the installed host program by scripts/package-test, it plays the clerk at
// the window that opens, as VARNOK_CLERK_PLAY says:
//   count (or unset)  the count window: one document filled by "條件確定" and one by "盤點轉入",
//                     each stored with F8
//   generate          the count window: two documents filled by "條件確定", each stored with F8
//   results           the count-results window: a scan into the document it shows, then, once
//                     the file VARNOK_CLERK_GO is there, a second scan and F8
// then it closes the window. It tells what it did on stdout, one line "clerk: ..." each;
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

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString& text)
{
    std::printf("clerk: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void fail(const QString& text) { say(QStringLiteral("FAILED ") + text); }

QString play()
{
    const QString asked = qEnvironmentVariable("VARNOK_CLERK_PLAY");
    return asked.isEmpty() ? QStringLiteral("count") : asked;
}

QWidget* window()
{
    const QLatin1String name(play() == QLatin1String("results") ? "FormPtResult" : "FormVarnok");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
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
    if (grid->model() && grid->model()->rowCount() != 0) {
        auto* number = part<QLineEdit>(form, "bsSkinDBEdit1");
        fail(QStringLiteral("F5 started document %1 with %2 lines").arg(number ? number->text() : QString()).arg(grid->model()->rowCount()));
    }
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

void playCount(QWidget* form)
{
    const int generated = fill(form, "bsSkinButton1");
    const QString first = store(form);
    say(QStringLiteral("generated %1 lines into %2").arg(generated).arg(first));
    const bool import = play() != QLatin1String("generate");
    const int second = fill(form, import ? "bsSkinButton2" : "bsSkinButton1");
    const QString number = store(form);
    say(QStringLiteral("%1 %2 lines into %3").arg(QLatin1String(import ? "imported" : "generated")).arg(second).arg(number));
    if (generated == 0 || second == 0)
        fail(QStringLiteral("a document has no lines"));
    form->close();
}

void scan(QWidget* form, const char* code)
{
    auto* box = part<QLineEdit>(form, "EditScan");
    if (!box)
        return;
    activate(form);
    QTest::keyClicks(box, QLatin1String(code));
    QTest::keyClick(box, Qt::Key_Return);
    if (auto* said = part<QLabel>(form, "LabelScan"))
        say(QStringLiteral("scanned %1: %2").arg(QLatin1String(code), said->text()));
}

// A scan at once, as a clerk with the window open; the second and the save once told to.
void playResults(QWidget* form)
{
    if (auto* place = part<QLineEdit>(form, "EditLocation"))
        place->setText(QStringLiteral("A01-01"));
    scan(form, "A010001");
    const QString go = qEnvironmentVariable("VARNOK_CLERK_GO");
    auto* wait = new QTimer(form);
    QObject::connect(wait, &QTimer::timeout, form, [form, wait, go] {
        if (!go.isEmpty() && !QFileInfo::exists(go))
            return;
        wait->stop();
        scan(form, "A010005*8");
        activate(form);
        QTest::keyClick(form, Qt::Key_F8);
        if (!statusSays(form, QStringLiteral("已儲存")))
            fail(QStringLiteral("F8 did not save the counts"));
        else
            say(QStringLiteral("saved the counts"));
        form->close();
    });
    wait->start(100);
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
                if (QWidget* form = window()) {
                    find->stop();
                    if (play() == QLatin1String("results"))
                        playResults(form);
                    else
                        playCount(form);
                }
            });
            find->start(100);
            QTimer::singleShot(120000, [] {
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
                fail(QStringLiteral("the window did not finish within two minutes; open: ") +
                     open.join(QStringLiteral("; ")));
                std::_Exit(4);
            });
        },
        Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
