/*
 * Finds the connections file and reads one named entry from it into the parameters and transaction
 * options a connection is opened with. A missing file, section or database, or an unknown driver,
 * ends in an exception naming the file; the other keys fall back to defaults or stay empty. The
 * password depends on the file's permissions as well.
 */
#include "data/sql/namedconnection.h"

#include "settings/hostfolder.h"
#include "settings/profile.h"

#include <QString>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::data {
namespace {

bool sameText(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// True only when the effective user owns the file and group and others have no permission bits at
// all: 0600 passes, 0640 does not. A file that cannot be examined counts as not private.
bool readableByOwnerOnly(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

std::string connectionsFile()
{
    // A variable that is set but empty counts as unset.
    if (const char* file = std::getenv("VARNOK_CONNECTIONS"); file && *file)
        return file;
    return settings::sideFile("dbxconnections.ini");
}

NamedConnection readNamedConnection(const std::string& name)
{
    const std::string file = connectionsFile();
    struct stat st {};
    // Checked before parsing, so that a missing file is reported as such and not as a missing
    // connection.
    if (stat(file.c_str(), &st) != 0)
        throw std::runtime_error("No connection settings: the connections file " + file +
                                 " does not exist (VARNOK_CONNECTIONS names another one)");
    settings::ProfileFile ini(file);
    bool found = false;
    // Section names match whatever their case.
    for (const std::string& section : ini.sections())
        if (sameText(section, name.c_str()))
            found = true;
    if (!found)
        throw std::runtime_error("The connections file " + file + " has no connection named '" + name + "'");

    NamedConnection c;
    c.name = name;
    c.file = file;
    std::string driver = ini.readString(name, "DriverName");
    // An entry without a driver name is accepted.
    if (!driver.empty() && !sameText(driver, "Interbase") && !sameText(driver, "Firebird"))
        throw std::runtime_error("The connection '" + name + "' in " + file + " names the driver '" + driver +
                                 "', which this module does not have (Interbase or Firebird)");
    c.params.database = ini.readString(name, "Database");
    if (c.params.database.empty())
        throw std::runtime_error("The connection '" + name + "' in " + file + " names no database (key Database)");
    c.params.user = ini.readString(name, "User_Name");
    // In a file open to group or others the password is left empty, and the rest of the entry is
    // still read.
    if (readableByOwnerOnly(file))
        c.params.password = ini.readString(name, "Password");
    c.params.role = ini.readString(name, "RoleName");
    std::string dialect = ini.readString(name, "SQLDialect", "3");
    // Only the exact text "1" selects dialect 1; a missing key or any other value, such as "2",
    // gives 3.
    c.params.dialect = dialect == "1" ? 1 : 3;

    std::string isolation = ini.readString(name, "Interbase TransIsolation", "ReadCommited");
    // Every value but the two other isolation names means read committed.
    c.transactions.readCommitted = !sameText(isolation, "RepeatableRead");
    // Waiting is on unless the value is "False" in any case; Connection::startTransaction can
    // still turn it off for one transaction.
    c.transactions.wait = !sameText(ini.readString(name, "WaitOnLocks", "True"), "False");
    return c;
}

} // namespace varnok::data
