/*
 * Reads the driver's INI section into DriverSettings and fills in defaults for absent keys. A
 * value outside the accepted set raises SettingsError through refuse(), so the caller gets either
 * a complete set of settings or an error naming the key. Column names go through the same
 * parseColumnList and columnProblem that upload parsing relies on, so a bad layout is refused
 * here, before an upload is opened.
 */
#include "terminal/settings.h"

#include "data/textcodec.h"
#include "settings/profile.h"
#include "settings/sidefiles.h"

#include <QDir>

#include <algorithm>
#include <charconv>

namespace varnok::terminal {
namespace {

constexpr char kSection[] = "PT600";

// The INI is edited on Windows as often as here: text that is not UTF-8 is taken as Big5.
QString iniText(const std::string& bytes)
{
    QByteArray b(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString utf8 = QString::fromUtf8(b);
    // Bytes that are not UTF-8 decode to replacement characters and so do not encode back to the
    // same bytes.
    if (utf8.toUtf8() == b)
        return utf8;
    return data::fromBig5(bytes);
}

[[noreturn]] void refuse(const char* key, const std::string& value, const QString& allowed)
{
    throw SettingsError(QStringLiteral("PT600.ini 的 %1=%2 無法使用（%3）")
                            .arg(QString::fromLatin1(key), iniText(value), allowed)
                            .toStdString());
}

// An empty value counts as absent. The whole text must be a number from the list: "1" passes,
// while "1x", " 1" and a number too large for int are refused.
int readNumber(const settings::ProfileFile& ini, const char* key, int fallback, std::initializer_list<int> allowed,
               const QString& meaning)
{
    std::string text = ini.readString(kSection, key);
    if (text.empty())
        return fallback;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || std::find(allowed.begin(), allowed.end(), v) == allowed.end())
        refuse(key, text, meaning);
    return v;
}

} // namespace

DriverSettings readDriverSettings(const std::string& hostFolder)
{
    settings::ProfileFile ini(hostFolder + settings::kTerminalSettingsFile);
    DriverSettings s;
    s.mode = readNumber(ini, "MODE", 0, {0, 1}, QStringLiteral("0：對話框，1：自動轉入"));
    // Unattended is read even when MODE is 1, so a bad value there is refused in either mode.
    s.unattended = readNumber(ini, "Unattended", 0, {0, 1}, QStringLiteral("0 或 1")) == 1 || s.mode == 1;

    const QString host = QString::fromUtf8(hostFolder.data(), static_cast<qsizetype>(hostFolder.size()));
    // Blank parts are skipped: "a.txt; ;b.txt" names two files.
    for (const QString& part : iniText(ini.readString(kSection, "Upload")).split(QLatin1Char(';'))) {
        QString p = part.trimmed();
        if (p.isEmpty())
            continue;
        // A relative path is taken from the host folder, never from the current directory.
        s.uploads.push_back(QDir::isAbsolutePath(p) ? QDir::cleanPath(p) : QDir::cleanPath(host + p));
    }

    std::string layout = ini.readString(kSection, "Layout");
    // A Layout takes precedence over CLASS, which is then not read at all: terminalClass keeps its
    // default of 2 and a bad CLASS raises no error.
    if (!layout.empty()) {
        s.read.layout = parseColumnList(iniText(layout));
        QString problem = columnProblem(s.read.layout);
        if (!problem.isEmpty())
            refuse("Layout", layout, problem);
    } else {
        s.terminalClass = readNumber(ini, "CLASS", 2, {1, 2, 3},
                                     QStringLiteral("1：商品編號,數量；2：儲位,商品編號,數量；3：儲位,商品編號,數量,掃描時間"));
        s.read.layout = layoutForClass(s.terminalClass);
    }

    std::string delimiter = ini.readString(kSection, "Delimiter");
    QString d = QString::fromLatin1(delimiter).toLower();
    if (d.isEmpty() || d == QLatin1String("auto"))
        s.read.delimiter = Delimiter::Auto;
    else if (d == QLatin1String(",") || d == QLatin1String("comma"))
        s.read.delimiter = Delimiter::Comma;
    else if (d == QLatin1String("tab") || d == QLatin1String("\t"))
        s.read.delimiter = Delimiter::Tab;
    else
        refuse("Delimiter", delimiter, QStringLiteral(", 或 tab"));

    std::string header = ini.readString(kSection, "HasHeader");
    // For an empty value or "auto" hasHeader stays unset, and parseUpload decides from the first
    // line whether it is a header.
    QString h = QString::fromLatin1(header).toLower();
    if (h == QLatin1String("1"))
        s.read.hasHeader = true;
    else if (h == QLatin1String("0"))
        s.read.hasHeader = false;
    else if (!h.isEmpty() && h != QLatin1String("auto"))
        refuse("HasHeader", header, QStringLiteral("1、0 或 auto"));
    return s;
}

} // namespace varnok::terminal
