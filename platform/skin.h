#pragma once

#include <QString>

namespace varnok::platform {

/// The two skins a data-entry window carries: one for its frame, panels and controls, one for
/// its skinned message boxes.
enum class Skin { Window, Messages };

/// The style sheet of a skin, compiled into the module.
QString skinStyleSheet(Skin skin);

/// The face the windows use for Traditional Chinese text.
QString chineseFontFamily();

} // namespace varnok::platform
