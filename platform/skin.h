#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

namespace varnok::platform {

/// The two skins a data-entry window carries: one for its frame, panels and controls, one for
/// its skinned message boxes.
enum class Skin { Window, Messages };

/// The style sheet of a skin, compiled into the module.
QString skinStyleSheet(Skin skin);

/// One of the application style's standard icons, which the skins leave as they are; made once
/// per style, as reading its images again cost every window some milliseconds.
QIcon standardIcon(QStyle::StandardPixmap which);

/// The face the windows use for Traditional Chinese text.
QString chineseFontFamily();

} // namespace varnok::platform
