#pragma once

#include <QWidget>

namespace varnok::test {

/// Shows `w` and makes it the active window, so its function keys reach it as they would on a
/// desktop.
void showActive(QWidget* w);

} // namespace varnok::test
