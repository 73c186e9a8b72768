#include "platform/skin.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPointer>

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

namespace {

// The icons made from the application's style. They go with the application, or with this
// module when it is unloaded first: none outlives the one, and nothing of ours is left for the
// other to call.
struct StandardIcons {
    QPointer<QStyle> style;
    QHash<int, QIcon> icons;
    bool dropWithApplication = false;
    ~StandardIcons()
    {
        if (dropWithApplication)
            qRemovePostRoutine(drop);
    }
    static StandardIcons& made()
    {
        static StandardIcons icons;
        return icons;
    }
    static void drop()
    {
        StandardIcons& m = made();
        m.icons.clear();
        m.style.clear();
        m.dropWithApplication = false;
    }
};

} // namespace

QIcon standardIcon(QStyle::StandardPixmap which)
{
    StandardIcons& m = StandardIcons::made();
    QStyle* style = QApplication::style();
    if (m.style != style) {
        m.icons.clear();
        m.style = style;
    }
    if (!m.dropWithApplication) {
        qAddPostRoutine(StandardIcons::drop);
        m.dropWithApplication = true;
    }
    auto icon = m.icons.find(which);
    if (icon == m.icons.end())
        icon = m.icons.insert(which, style->standardIcon(which));
    return *icon;
}

QStringList skinFontFamilies(const QString& latin)
{
    return {latin, QStringLiteral("Liberation Sans"), chineseFontFamily()};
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
