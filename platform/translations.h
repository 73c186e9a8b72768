#pragma once

// The clerk's language. Texts the windows show in Chinese stay in the source as they stand;
// our own texts written in English are English in the source, wrapped in tr() or
// QCoreApplication::translate(), and get their Chinese in platform/translations/varnok_zh_TW.ts.
// So the administrators' tools, which install no translations, print English, and the windows
// print Chinese; another language is one more .ts file.

#include <QString>

#include <memory>

class QTranslator;

namespace varnok::platform {

/// The clerk's language: the suffix of Qt's catalogues and of ours.
inline constexpr const char* kClerkLanguage = "zh_TW";

/// While it lives, the running application object speaks the clerk's language: Qt's own
/// catalogue (its dialogs and their buttons) and ours are installed. It needs the application
/// object and must go before it. A catalogue that cannot be found is left out: the texts it
/// holds stay in the source's words.
class Translations {
public:
    Translations();
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    /// Whether Qt's own catalogue was found and installed.
    bool qtInstalled() const { return qt_ != nullptr; }

private:
    std::unique_ptr<QTranslator> qt_;
    std::unique_ptr<QTranslator> ours_;
};

} // namespace varnok::platform
