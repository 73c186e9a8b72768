#include "settings/hostfolder.h"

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

} // namespace

std::string hostFolder()
{
    if (!overrideFolder().empty())
        return overrideFolder();
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::runtime_error("cannot find the program's own path: " + ec.message());
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string sideFile(const std::string& fileName)
{
    return hostFolder() + fileName;
}

void overrideHostFolderForTesting(const std::string& folder)
{
    std::string f = folder;
    if (!f.empty() && f.back() != '/')
        f.push_back('/');
    overrideFolder() = f;
}

} // namespace varnok::settings
