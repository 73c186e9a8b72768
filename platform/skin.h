#pragma once

#include <QIcon>
#include <QStringList>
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
/// The families of a window's text: `latin` first, Liberation Sans (Arial's widths) where it
/// is missing, then the Chinese face. Qt takes the next family named, not fontconfig's stand-in:
/// without the second, the Latin text would take the Chinese face's own letters.
QStringList skinFontFamilies(const QString& latin);

} // namespace varnok::platform
