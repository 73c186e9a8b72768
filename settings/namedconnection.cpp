/*
 * Turns one named section of an ini file into the parameters of a database connection and its
 * transactions. The file is located and test-opened, the section is looked up, and then the keys
 * are read; the first thing that makes the connection unusable ends the reading with a translated
 * std::runtime_error. A password in a file that is not private is no such error: it is wiped, and
 * the reason travels in the result for the caller to show. Callers may read at once or take a
 * callable that reads on demand.
 */
#include "settings/namedconnection.h"

#include "settings/hostfolder.h"
#include "settings/profile.h"

#include "base/secret.h"
#include "data/systemreason.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::settings {
namespace {

// Only case is ignored: "FIREBIRD" matches "Firebird", but a name with an extra blank does not.
bool sameText(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

// Why a password in `path` must not be used, or nothing when it may: the file is the user's own
// and nobody else may read or change it.
std::optional<QString> passwordRefusal(const std::string& path)
{
    struct stat st {};
    // stat() follows links, so the owner and mode tested below are those of the file that holds
    // the password, not of a link to it.
    if (stat(path.c_str(), &st) != 0)
        return QCoreApplication::translate("varnok::settings::NamedConnection", "the file cannot be examined");
    // This second look only chooses the wording of the refusal. If lstat() fails, the file is
    // simply described as no link.
    struct stat link {};
    const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (st.st_uid != geteuid())
        return isLink ? QCoreApplication::translate("varnok::settings::NamedConnection",
                                                    "it is a link to a file of another user")
                      : QCoreApplication::translate("varnok::settings::NamedConnection",
                                                    "the file belongs to another user");
    // Any bit for group or others refuses the password, write and execute included: mode 0640
    // leaves 040 and is refused, mode 0600 leaves 0 and passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "other users may read the file (chmod 600 makes it private)");
    return std::nullopt;
}

QString path(const std::string& file)
{
    return QString::fromStdString(file);
}

// Being noreturn, it lets the code after each check rely on the condition having held.
[[noreturn]] void refuse(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// The connections file is there and may be read, or the error says which of the two it is not,
// and where the file was looked for. A file that cannot be read is never called missing.
void checkReadable(const std::string& file)
{
    // Opening the file is the test itself, so the system applies its own access rules. O_NONBLOCK
    // keeps the open from hanging when the path is a FIFO without a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // Copied at once, since the calls that build the message may change errno.
    const int err = errno;
    // ENOTDIR means that a part of the path is not a directory, so the file cannot exist; it
    // counts as missing, like ENOENT. Other errors, such as EACCES, are reported with the system's
    // reason.
    if (err != ENOENT && err != ENOTDIR)
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "No connection settings: the connections file %1 cannot be read: %2")
                   .arg(path(file), data::systemReason(err)));
    // These tests follow the order in which connectionsFile() and hostFolder() choose the path, so
    // the message names the setting that led here. Change them together.
    if (const char* named = std::getenv("VARNOK_CONNECTIONS"); named && *named)
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "No connection settings: the connections file %1, named by "
                                           "VARNOK_CONNECTIONS, does not exist")
                   .arg(path(file)));
    if (const char* home = std::getenv(kWorkstationFolderVariable); home && *home)
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "No connection settings: the connections file %1 does not exist (the "
                                           "workstation folder is the one VARNOK_HOME names; VARNOK_CONNECTIONS "
                                           "may name another file)")
                   .arg(path(file)));
    // A program started by hand, without the workstation folder the menu's command names.
    refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                       "No connection settings: the connections file %1 does not exist (VARNOK_HOME "
                                       "is not set, so the workstation folder is this program's own folder; "
                                       "VARNOK_HOME names the workstation folder, varnok-host --folder DIR sets it)")
               .arg(path(file)));
}

// Longer than any path the system opens: the engine would fail on it with a text of its own
// internals.
constexpr std::size_t kMaxDatabaseName = 4095;

} // namespace

std::string connectionsFile()
{
    // An empty variable counts as unset. The fallback goes through hostFolder() and so throws when
    // VARNOK_HOME is not absolute.
    if (const char* file = std::getenv("VARNOK_CONNECTIONS"); file && *file)
        return file;
    return sideFile("dbxconnections.ini");
}

data::NamedConnection readNamedConnection(const std::string& name)
{
    const std::string file = connectionsFile();
    // Comes before the lookup so that a missing or unreadable file is reported as that, and not as
    // an unknown connection name.
    checkReadable(file);
    ProfileFile ini(file);
    bool found = false;
    // Looking through the sections first tells an unknown connection from one that merely lacks a
    // key.
    for (const std::string& section : ini.sections())
        if (sameText(section, name.c_str()))
            found = true;
    const QString entry = QString::fromStdString(name);
    if (!found)
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "The connections file %1 has no connection named '%2'")
                   .arg(path(file), entry));

    data::NamedConnection c;
    c.name = name;
    c.file = file;
    std::string driver = ini.readString(name, "DriverName");
    // A section without DriverName is accepted; only a driver that is named and is neither of
    // these two is refused.
    if (!driver.empty() && !sameText(driver, "Interbase") && !sameText(driver, "Firebird"))
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "The connection '%1' in %2 names the driver '%3', which this module does "
                                           "not have (Interbase or Firebird)")
                   .arg(entry, path(file), QString::fromLocal8Bit(driver)));
    c.params.database = ini.readString(name, "Database");
    if (c.params.database.empty())
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "The connection '%1' in %2 names no database (key Database)")
                   .arg(entry, path(file)));
    // The length is counted in bytes, not characters: 4095 passes and 4096 is refused.
    if (c.params.database.size() > kMaxDatabaseName)
        refuse(QCoreApplication::translate("varnok::settings::NamedConnection",
                                           "The connection '%1' in %2 names a database of %3 bytes (key Database); "
                                           "at most %4 are allowed")
                   .arg(entry, path(file))
                   .arg(c.params.database.size())
                   .arg(kMaxDatabaseName));
    c.params.user = ini.readString(name, "User_Name");
    c.params.password = ini.readString(name, "Password");
    // The file's privacy matters only when it holds a password, so a shared file without one gives
    // no warning.
    if (!c.params.password.empty()) {
        if (const std::optional<QString> why = passwordRefusal(file)) {
            // The connection is still returned, with an empty password and the reason in
            // passwordNotUsed, so the caller can get the password elsewhere.
            base::wipe(c.params.password);
            c.passwordNotUsed = QCoreApplication::translate("varnok::settings::NamedConnection",
                                                            "The password of the connection '%1' in %2 was not used: "
                                                            "%3; set ISC_PASSWORD or make the file private")
                                    .arg(entry, path(file), *why)
                                    .toStdString();
        }
    }
    c.params.role = ini.readString(name, "RoleName");
    std::string dialect = ini.readString(name, "SQLDialect", "3");
    // Only the exact text "1" selects dialect 1; a missing key or any other value gives 3.
    c.params.dialect = dialect == "1" ? 1 : 3;

    std::string isolation = ini.readString(name, "Interbase TransIsolation", "ReadCommited");
    // Every value but the two other isolation names means read committed.
    c.transactions.readCommitted = !sameText(isolation, "RepeatableRead");
    // Waiting is the default, and only "False", in any case, turns it off: "0" or "No" still
    // waits.
    c.transactions.wait = !sameText(ini.readString(name, "WaitOnLocks", "True"), "False");
    return c;
}

data::NamedConnectionSource namedConnection(std::string name)
{
    // The closure owns its copy of the name, so it may outlive the caller's string. The file is
    // read anew at each call, which picks up later edits and also means that errors are thrown
    // there and not here.
    return [name = std::move(name)] { return readNamedConnection(name); };
}

} // namespace varnok::settings
