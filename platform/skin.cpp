#include "platform/skin.h"

#include <QFile>
#include <QFontDatabase>

static void initSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

namespace varnok::platform {

QString skinStyleSheet(Skin skin)
{
    initSkinResources();
    QFile f(skin == Skin::Window ? QStringLiteral(":/skins/window.qss") : QStringLiteral(":/skins/messages.qss"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString chineseFontFamily()
{
    for (const QString& family : {QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing TW MBE"),
                                  QStringLiteral("AR PL UMing CN")})
        if (QFontDatabase::hasFamily(family))
            return family;
    return QStringLiteral("Sans Serif");
}

} // namespace varnok::platform
