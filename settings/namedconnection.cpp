/*
 * Turns one section of the connections file into the settings for a database connection. A missing
 * file, section or database name, an unknown driver or an overlong database name throws, with a
 * message naming the file. A password in a file that is not private is dropped instead, and the
 * reason travels with the result. namedConnection puts the reading off until its function is
 * called.
 */
#include "settings/namedconnection.h"

#include "settings/hostfolder.h"
#include "settings/profile.h"

#include "base/secret.h"

#include <QString>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::settings {
namespace {

bool sameText(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// Why a password in `path` must not be used, or nothing when it may: the file is the user's own
// and nobody else may read or change it.
std::optional<std::string> passwordRefusal(const std::string& path)
{
    struct stat st {};
    // stat follows links, so the owner and mode checked below are those of the file that is really
    // read. lstat serves only to word the refusal.
    if (stat(path.c_str(), &st) != 0)
        return "the file cannot be examined";
    struct stat link {};
    const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (st.st_uid != geteuid())
        return isLink ? "it is a link to a file of another user" : "the file belongs to another user";
    // Any right of group or others is enough to refuse: mode 640 leaves 040 under the mask, while
    // 600 leaves nothing.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return "other users may read the file (chmod 600 makes it private)";
    return std::nullopt;
}

// Longer than any path the system opens: the engine would fail on it with a text of its own
// internals.
constexpr std::size_t kMaxDatabaseName = 4095;

} // namespace

std::string connectionsFile()
{
    // An empty variable counts as unset, and the file in the workstation folder is used.
    if (const char* file = std::getenv("VARNOK_CONNECTIONS"); file && *file)
        return file;
    return sideFile("dbxconnections.ini");
}

data::NamedConnection readNamedConnection(const std::string& name)
{
    const std::string file = connectionsFile();
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        throw std::runtime_error("No connection settings: the connections file " + file +
                                 " does not exist (VARNOK_CONNECTIONS names another one)");
    ProfileFile ini(file);
    // The section is looked up first, so that a misspelt connection name is not reported as a
    // missing key.
    bool found = false;
    for (const std::string& section : ini.sections())
        if (sameText(section, name.c_str()))
            found = true;
    if (!found)
        throw std::runtime_error("The connections file " + file + " has no connection named '" + name + "'");

    data::NamedConnection c;
    c.name = name;
    c.file = file;
    std::string driver = ini.readString(name, "DriverName");
    // A section without DriverName is accepted; only a driver that is named and is neither of
    // these two is refused.
    if (!driver.empty() && !sameText(driver, "Interbase") && !sameText(driver, "Firebird"))
        throw std::runtime_error("The connection '" + name + "' in " + file + " names the driver '" + driver +
                                 "', which this module does not have (Interbase or Firebird)");
    c.params.database = ini.readString(name, "Database");
    if (c.params.database.empty())
        throw std::runtime_error("The connection '" + name + "' in " + file + " names no database (key Database)");
    if (c.params.database.size() > kMaxDatabaseName)
        throw std::runtime_error("The connection '" + name + "' in " + file + " names a database of " +
                                 std::to_string(c.params.database.size()) + " bytes (key Database); at most " +
                                 std::to_string(kMaxDatabaseName) + " are allowed");
    c.params.user = ini.readString(name, "User_Name");
    c.params.password = ini.readString(name, "Password");
    // The file's owner and mode matter only when it holds a password, so a shared file without one
    // gives no notice.
    if (!c.params.password.empty()) {
        if (const std::optional<std::string> why = passwordRefusal(file)) {
            // The connection is still returned, without this password, and passwordNotUsed tells
            // the caller why.
            base::wipe(c.params.password);
            c.passwordNotUsed = "The password of the connection '" + name + "' in " + file + " was not used: " +
                                *why + "; set ISC_PASSWORD or make the file private";
        }
    }
    c.params.role = ini.readString(name, "RoleName");
    std::string dialect = ini.readString(name, "SQLDialect", "3");
    // Only the exact text "1" selects dialect 1; a missing or different value gives 3.
    c.params.dialect = dialect == "1" ? 1 : 3;

    std::string isolation = ini.readString(name, "Interbase TransIsolation", "ReadCommited");
    // Every value but the two other isolation names means read committed.
    c.transactions.readCommitted = !sameText(isolation, "RepeatableRead");
    // Waiting is the default, and only "False", in any case, turns it off.
    c.transactions.wait = !sameText(ini.readString(name, "WaitOnLocks", "True"), "False");
    return c;
}

data::NamedConnectionSource namedConnection(std::string name)
{
    // The function owns its copy of the name and reads the file anew on each call, so later edits
    // are seen and errors appear at the call.
    return [name = std::move(name)] { return readNamedConnection(name); };
}

} // namespace varnok::settings
