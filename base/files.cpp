#include "base/files.h"

#include "base/secret.h"

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::base {
namespace {

std::string reason(int err) { return std::strerror(err); }

// Follows symbolic links to the file they name, so the link stays a link. Null after too
// many hops.
std::optional<std::string> resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0)
            return current;
        target.resize(static_cast<std::size_t>(n));
        if (target[0] != '/') {
            const std::size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = target;
    }
    return std::nullopt;
}

} // namespace

FileRead readFile(const std::string& path, std::size_t maxBytes)
{
    FileRead r;
    auto fail = [&r](FileRead::Failure f, std::string why) {
        r.failure = f;
        r.why = std::move(why);
        base::wipe(r.bytes);
        return r;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return fail(FileRead::Failure::Missing, "it is a link to a file that is not there");
        return fail(err == ENOENT || err == ENOTDIR ? FileRead::Failure::Missing : FileRead::Failure::CannotOpen,
                    reason(err));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(FileRead::Failure::CannotOpen, reason(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(FileRead::Failure::CannotOpen,
                    S_ISDIR(st.st_mode) ? reason(EISDIR) : std::string("it is not a regular file"));
    }
    // Refused before a byte is read; the loop below still stops a file that grows meanwhile.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(FileRead::Failure::CannotRead, "it is " + std::to_string(st.st_size) + " bytes, larger than the "
                                                       + std::to_string(maxBytes) + " allowed");
    }
    // Room for the whole file at once: growing would leave copies of it behind, and some of
    // these files hold a password. The buffer on the stack is wiped for the same reason.
    r.bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1);
    constexpr std::size_t kChunk = 65536;
    char buf[kChunk];
    const struct WipeBuffer {
        char* b;
        ~WipeBuffer() { base::wipe(b, kChunk); }
    } wipeBuffer{buf};
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return fail(FileRead::Failure::CannotRead, reason(err));
        }
        if (n == 0)
            break;
        if (r.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return fail(FileRead::Failure::CannotRead, "it is larger than " + std::to_string(maxBytes) + " bytes");
        }
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return r;
}

std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes, ReadOnlyFile readOnly)
{
    const std::optional<std::string> resolved = resolveLinks(path);
    if (!resolved)
        return reason(ELOOP);
    const std::string& target = *resolved;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return reason(EISDIR);
    // The rename below needs only the folder's write right. Where asked, a file we may not
    // write, or one that nobody may (which root could still write), is refused instead.
    if (readOnly == ReadOnlyFile::Refuse && exists
        && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        return reason(EACCES);

    std::string temp = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return reason(errno);
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return reason(err);
    };
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (exists && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root hands a file to another owner; the permissions above still hold.
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return reason(err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return reason(err);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace varnok::base
