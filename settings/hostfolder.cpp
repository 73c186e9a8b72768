/*
 * Works out the two base folders that file names are appended to, each as text ending in '/', so
 * joining is plain concatenation. The environment is read again on every call, and without a
 * folder named there the workstation folder falls back to the executable's own. The only state
 * kept between calls is the test override, which programFolder() consults first.
 */
#include "settings/hostfolder.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace varnok::settings {
namespace {

std::string& overrideFolder()
{
    static std::string folder;
    return folder;
}

std::string withSeparator(std::string folder)
{
    // The empty test comes first because back() on an empty string is undefined. "/srv/a" becomes
    // "/srv/a/", "/srv/a/" stays as it is, and an empty text becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace

std::string programFolder()
{
    if (!overrideFolder().empty())
        return overrideFolder();
    std::error_code ec;
    // The link leads to the running executable whatever the current directory or the command line
    // says. The error_code overload reports a failure in ec instead of throwing, so the translated
    // message below can be thrown.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::runtime_error(QCoreApplication::translate("varnok::settings::HostFolder",
                                                             "cannot find the program's own path: %1")
                                     .arg(QString::fromStdString(ec.message()))
                                     .toStdString());
    return withSeparator(exe.parent_path().string());
}

std::string hostFolder()
{
    // A variable that is set but empty counts as unset.
    const char* named = std::getenv(kWorkstationFolderVariable);
    if (!named || !*named)
        return programFolder();
    // A relative name would depend on whatever the current directory happens to be.
    if (named[0] != '/')
        throw std::runtime_error(QCoreApplication::translate("varnok::settings::HostFolder",
                                                             "%1 must name the workstation folder by an absolute "
                                                             "path, not '%2'")
                                     .arg(QString::fromLatin1(kWorkstationFolderVariable), QString::fromLocal8Bit(named))
                                     .toStdString());
    return withSeparator(named);
}

std::string sideFile(const std::string& fileName)
{
    return hostFolder() + fileName;
}

std::string programFile(const std::string& fileName)
{
    return programFolder() + fileName;
}

void overrideHostFolderForTesting(const std::string& folder)
{
    // An empty text is stored unchanged: withSeparator() would make it "/", and the override would
    // stay on.
    overrideFolder() = folder.empty() ? folder : withSeparator(folder);
}

} // namespace varnok::settings
