/*
 * Presets two values in an ini file, and separately tests a path for existence.
 */
#include "documents/core/terminal.h"

#include "settings/profile.h"

#include <sys/stat.h>

namespace varnok::documents {

void writeTerminalSettings(const std::string& iniPath)
{
    settings::ProfileFile ini(iniPath);
    ini.writeInteger("PT600", "MODE", 0);
    ini.writeInteger("PT600", "CLASS", 2);
}

bool anythingAt(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling one counts.
    return lstat(path.c_str(), &st) == 0;
}

} // namespace varnok::documents
