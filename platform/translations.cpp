#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// The compiled catalogue is a resource of this static library: its registration must be asked
// for, or the linker leaves it out.
static void initTranslationResources()
{
    Q_INIT_RESOURCE(varnok_translations);
}

namespace varnok::platform {
namespace {

std::unique_ptr<QTranslator> install(const QString& file, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace

Translations::Translations()
{
    initTranslationResources();
    const QString language = QString::fromLatin1(kClerkLanguage);
    qt_ = install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ours_ = install(QStringLiteral("varnok_") + language, QStringLiteral(":/translations"));
}

// A translator removes itself from the application when it is destroyed.
Translations::~Translations() = default;

} // namespace varnok::platform
