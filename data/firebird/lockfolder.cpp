#include "data/firebird/lockfolder.h"

#include "data/firebird/client_p.h"
#include "data/firebird/lockfolder_p.h"
#include "data/systemreason.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace varnok::fb {
namespace {

// The refusals, each one whole sentence with its values as %1, %2...: a clerk may read them,
// in the clerk's language where the windows installed it.
namespace text {
constexpr const char* kFileMissing = QT_TRANSLATE_NOOP("varnok::fb::LockFolder", "The database file %1 does not exist.");
constexpr const char* kFileUnreachable = QT_TRANSLATE_NOOP("varnok::fb::LockFolder", "The database file %1 cannot be examined: %2.");
constexpr const char* kNotAFile = QT_TRANSLATE_NOOP("varnok::fb::LockFolder", "The database %1 is not a file.");
constexpr const char* kHardLinks = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The database file %1 has %2 names (hard links), and engines that open it by different names would not "
    "share one lock folder, so it is not opened; keep the file under one name.");
constexpr const char* kNotMember = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "This account is not a member of the group %2 that the database file %1 belongs to, so it may not open "
    "the file; an account added to the group takes part once it logs in again.");
constexpr const char* kNotAFolder = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 is not a folder of its own (a link or a file lies there), so "
    "the database is not opened; the administrator removes it so that it can be made again.");
constexpr const char* kCannotMake = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 cannot be made (%3), so the database is not opened; the "
    "administrator makes it with install -d -g %4 -m 2770 %1.");
constexpr const char* kPlanted = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 was made by %3, an account outside the group %4 of the file, "
    "so the database is not opened; the administrator removes the folder while nobody has the database open.");
constexpr const char* kWrongGroup = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 belongs to the group %3 and not to the group %4 of the file, "
    "so the database is not opened; the administrator gives it to the file's group with chgrp %4 %1.");
constexpr const char* kWrongRights = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 is not shared by the group %3 alone (it needs mode 2770, it "
    "has %4), so the database is not opened; the administrator sets it with chmod 2770 %1.");
constexpr const char* kCannotUse = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 of the database file %2 cannot be used by this account (%3), so the database is not "
    "opened.");
constexpr const char* kBadEntry = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock folder %1 holds %2, which is not a plain file, so the database is not opened; the "
    "administrator removes it while nobody has the database open.");
constexpr const char* kEntryGivenAway = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "The lock file %1 is not for the group %2 to use (its owner is %3, its group %4, its mode %5), so the "
    "database is not opened; a Firebird program run as root or by a member of the group firebird gives its "
    "lock files away, and the administrator gives this one back with chgrp %2 %1 and chmod 660 %1.");
constexpr const char* kOtherFolder = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "This program already uses the lock folder %1 of another database, so it cannot also open the database "
    "file %2, whose lock folder is %3; start the program again for that file.");
constexpr const char* kServerFirst = QT_TRANSLATE_NOOP("varnok::fb::LockFolder",
    "This program connected to a server first, so it cannot also open the database file %1 without a "
    "server; start the program again for that file.");
} // namespace text

// The FIREBIRD_LOCK that a process of ours set for the file it opened; a child that inherits
// it finds its own file's folder again instead of taking it for one set on purpose.
constexpr const char* kDerivedMark = "VARNOK_DERIVED_FIREBIRD_LOCK";

std::string fill(const char* pattern, std::initializer_list<std::string> values)
{
    const std::vector<std::string> v(values);
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && static_cast<std::size_t>(p[1] - '1') < v.size()) {
            out += v[static_cast<std::size_t>(p[1] - '1')];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

[[noreturn]] void refuse(const char* pattern, std::initializer_list<std::string> values)
{
    detail::throwError(fill(QCoreApplication::translate("varnok::fb::LockFolder", pattern).toStdString().c_str(), values));
}

std::string why(int err) { return data::systemReason(err).toStdString(); }

std::string groupName(gid_t gid)
{
    std::vector<char> buf(16384);
    group g {};
    group* found = nullptr;
    if (getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string accountName(uid_t uid)
{
    std::vector<char> buf(16384);
    passwd p {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &p, buf.data(), buf.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string modeText(mode_t mode)
{
    char s[8];
    std::snprintf(s, sizeof s, "%04o", static_cast<unsigned>(mode & 07777));
    return s;
}

// Whether this process acts with the rights of `gid` (root may make anything of any group).
bool processInGroup(gid_t gid)
{
    if (geteuid() == 0 || getegid() == gid)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

// Whether the account `uid` belongs to `gid` as the system's account list says, or is root or
// the database file's owner.
bool accountOfGroup(uid_t uid, gid_t gid, uid_t fileOwner)
{
    if (uid == 0 || uid == fileOwner)
        return true;
    std::vector<char> buf(16384);
    passwd p {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &p, buf.data(), buf.size(), &found) != 0 || !found)
        return false;
    if (found->pw_gid == gid)
        return true;
    int n = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0) {
        groups.resize(static_cast<std::size_t>(n));
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0)
            return false;
    }
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

std::string resolved(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The file as the system names it: its links resolved, or, for a file still to be made, those
// of its folder.
std::string canonicalFile(const std::string& database)
{
    if (std::string whole = resolved(database); !whole.empty())
        return whole;
    const std::size_t slash = database.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : database.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? database : database.substr(slash + 1);
    std::string base = resolved(folder);
    if (base.empty()) {
        if (database.starts_with('/'))
            return database;
        char cwd[PATH_MAX];
        return (getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".")) + "/" + database;
    }
    return (base == "/" ? base : base + "/") + name;
}

// What the folder is checked against: the group and owner of the file, or, for a file still
// to be made, those it will have.
struct Owners {
    gid_t group;
    uid_t owner;
};

Owners ownersOf(const std::string& database, bool creating)
{
    struct stat file {};
    if (stat(database.c_str(), &file) == 0) {
        if (!S_ISREG(file.st_mode))
            refuse(text::kNotAFile, {database});
        if (file.st_nlink > 1)
            refuse(text::kHardLinks, {database, std::to_string(file.st_nlink)});
        return {file.st_gid, file.st_uid};
    }
    const int err = errno;
    if (!creating || err != ENOENT) {
        if (err == ENOENT || err == ENOTDIR)
            refuse(text::kFileMissing, {database});
        refuse(text::kFileUnreachable, {database, why(err)});
    }
    const std::string path = canonicalFile(database);
    const std::string parent = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    struct stat folder {};
    if (stat(parent.c_str(), &folder) != 0)
        refuse(text::kFileUnreachable, {database, why(errno)});
    return {(folder.st_mode & S_ISGID) ? folder.st_gid : getegid(), geteuid()};
}

bool groupMayUse(const struct stat& st, gid_t group)
{
    return st.st_gid == group && (st.st_mode & 0660) == 0660;
}

// Gives the lock files of the folder that this process may change to the group, mode 660.
// With `strict`, a file the group cannot use afterwards, or anything that is no plain file, is
// refused.
void tidyEntries(int folderFd, const std::string& folder, gid_t group, bool strict)
{
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return;
    }
    struct Closer {
        DIR* d;
        ~Closer() { closedir(d); }
    } closer{dir};
    const bool root = geteuid() == 0;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // A turn file being made (writeturn.cpp) is no lock file yet.
        if (name == "." || name == ".." || name.find(".new-") != std::string::npos)
            continue;
        struct stat st {};
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile: an engine removes its files at its last detach
        if (!S_ISREG(st.st_mode)) {
            if (strict)
                refuse(text::kBadEntry, {folder, name});
            continue;
        }
        if (!groupMayUse(st, group) && (root || st.st_uid == geteuid())) {
            const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat now {};
                if (fstat(fd, &now) == 0 && S_ISREG(now.st_mode)) {
                    if (now.st_gid != group && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
                        // left as it is: the strict look below says so
                    }
                    if ((now.st_mode & 07777) != 0660 && fchmod(fd, 0660) != 0) {
                    }
                }
                close(fd);
            }
            if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
        }
        // An engine makes its files with the umask's mode and sets theirs a moment later: one
        // that stays unusable is refused.
        for (int look = 0; strict && !groupMayUse(st, group); ++look) {
            if (look == 5)
                refuse(text::kEntryGivenAway, {folder + "/" + name, groupName(group), accountName(st.st_uid),
                                               groupName(st.st_gid), modeText(st.st_mode)});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                break;
        }
    }
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Makes the folder whole under another name and renames it into place, so no process ever
// sees it with the umask's mode or the maker's group. False when another process was first.
bool makeLockFolder(const std::string& folder, const std::string& database, Owners owners)
{
    std::string temp = folder + ".new-XXXXXX";
    if (!mkdtemp(temp.data()))
        refuse(text::kCannotMake, {folder, database, why(errno), groupName(owners.group)});
    if (chown(temp.c_str(), static_cast<uid_t>(-1), owners.group) != 0 || chmod(temp.c_str(), 02770) != 0) {
        const int err = errno;
        rmdir(temp.c_str());
        refuse(text::kCannotMake, {folder, database, why(err), groupName(owners.group)});
    }
    // Never over a folder another process has just made: a plain rename replaces an empty
    // folder, and the process that made it would go on with one nobody else finds.
    int moved = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: made in place, its rights set at once.
        rmdir(temp.c_str());
        if (mkdir(folder.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                return false;
            refuse(text::kCannotMake, {folder, database, why(errno), groupName(owners.group)});
        }
        if (chown(folder.c_str(), static_cast<uid_t>(-1), owners.group) != 0 || chmod(folder.c_str(), 02770) != 0)
            refuse(text::kCannotMake, {folder, database, why(errno), groupName(owners.group)});
        return true;
    }
    if (moved == 0)
        return true;
    const int err = errno;
    rmdir(temp.c_str());
    if (err == EEXIST || err == ENOTEMPTY || err == ENOTDIR || err == EISDIR)
        return false;
    refuse(text::kCannotMake, {folder, database, why(err), groupName(owners.group)});
}

// Makes the lock folder, or checks the one there, as lockfolder.h says; returns it open.
void openLockFolder(Descriptor& folderFd, const std::string& folder, const std::string& database, Owners owners)
{
    const std::string groupText = groupName(owners.group);
    struct stat st {};
    for (int attempt = 0;; ++attempt) {
        if (lstat(folder.c_str(), &st) == 0)
            break;
        if (errno != ENOENT || attempt == 3)
            refuse(text::kCannotUse, {folder, database, why(errno)});
        makeLockFolder(folder, database, owners);
    }
    if (!S_ISDIR(st.st_mode))
        refuse(text::kNotAFolder, {folder, database});
    if (!accountOfGroup(st.st_uid, owners.group, owners.owner))
        refuse(text::kPlanted, {folder, database, accountName(st.st_uid), groupText});
    const bool ours = geteuid() == 0 || st.st_uid == geteuid();
    if (st.st_gid != owners.group && !ours)
        refuse(text::kWrongGroup, {folder, database, groupName(st.st_gid), groupText});
    // The group's new files take the group from the folder's setgid bit; nobody else writes.
    constexpr mode_t kShared = S_ISGID | S_IRWXG;
    const bool shared = (st.st_mode & kShared) == kShared && (st.st_mode & S_IWOTH) == 0;
    if (!shared && !ours)
        refuse(text::kWrongRights, {folder, database, groupText, modeText(st.st_mode)});

    folderFd.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd.fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            refuse(text::kNotAFolder, {folder, database});
        refuse(text::kCannotUse, {folder, database, why(errno)});
    }
    struct stat now {};
    if (fstat(folderFd.fd, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)
        refuse(text::kNotAFolder, {folder, database}); // replaced between the look and the open
    if (now.st_gid != owners.group && fchown(folderFd.fd, static_cast<uid_t>(-1), owners.group) != 0)
        refuse(text::kWrongGroup, {folder, database, groupName(now.st_gid), groupText});
    if (!shared && fchmod(folderFd.fd, ((now.st_mode | kShared) & ~S_IWOTH) & 07777) != 0)
        refuse(text::kWrongRights, {folder, database, groupText, modeText(now.st_mode)});
    if (faccessat(folderFd.fd, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        refuse(text::kCannotUse, {folder, database, why(errno)});
    tidyEntries(folderFd.fd, folder, owners.group, true);
}

// The folder the engine of this process reads at its first attachment: what it was then.
struct Binding {
    bool fixed = false;
    std::string folder; // empty: none was set (a server connection came first)
    bool derived = false;
};
Binding binding;

} // namespace

std::string lockFolderOf(const std::string& databaseFile) { return canonicalFile(databaseFile) + ".lock"; }

namespace detail {

void useLockFolderFor(const std::string& database, bool embedded, bool creating)
{
    std::lock_guard lock(environmentMutex());
    const char* set = std::getenv("FIREBIRD_LOCK");
    const char* mark = std::getenv(kDerivedMark);
    const bool given = set && *set;
    const bool onPurpose = given && !(mark && std::strcmp(set, mark) == 0);
    if (onPurpose || !embedded) {
        if (!binding.fixed)
            binding = {true, given ? set : "", given && !onPurpose};
        return;
    }
    const std::string folder = lockFolderOf(database);
    if (binding.fixed && binding.folder != folder) {
        if (binding.folder.empty())
            refuse(text::kServerFirst, {database});
        refuse(text::kOtherFolder, {binding.folder, database, folder});
    }
    const Owners owners = ownersOf(database, creating);
    if (!processInGroup(owners.group))
        refuse(text::kNotMember, {database, groupName(owners.group)});
    Descriptor fd;
    openLockFolder(fd, folder, database, owners);
    if (!binding.fixed) {
        setenv("FIREBIRD_LOCK", folder.c_str(), 1);
        setenv(kDerivedMark, folder.c_str(), 1);
        binding = {true, folder, true};
    }
}

void tidyLockFolder() noexcept
{
    try {
        std::lock_guard lock(environmentMutex());
        if (!binding.derived || binding.folder.empty())
            return;
        Descriptor fd;
        fd.fd = open(binding.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd.fd < 0 || fstat(fd.fd, &st) != 0)
            return;
        tidyEntries(fd.fd, binding.folder, st.st_gid, false);
    } catch (...) {
        // Only a look that may fail: the next connection checks the folder strictly.
    }
}

} // namespace detail
} // namespace varnok::fb
