/*
 * Shows a widget, asks for activation and waits up to a second for it.
 */
#include "tests/support/windows.h"

#include <QApplication>
#include <QTest>

namespace varnok::test {

void showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w, 1000);
}

} // namespace varnok::test
