#include "data/cds/fileio.h"

#include "data/cds/errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnok::cds {
namespace {

std::string reason(int err) { return std::strerror(err); }

[[noreturn]] void cannotWrite(const std::string& path, int err)
{
    throw FileError("Cannot write file " + path + ": " + reason(err));
}

// Follows symbolic links to the file they name, so the link stays a link.
std::string resolveLinks(const std::string& path)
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
    throw FileError("Cannot write file " + path + ": " + reason(ELOOP));
}

} // namespace

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    // Not blocking: a named pipe in place of the file must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw FileError("Cannot open file " + path + ": " + reason(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw FileError("Cannot open file " + path + ": " + reason(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError("Cannot open file " + path + ": "
                        + (S_ISDIR(st.st_mode) ? reason(EISDIR) : std::string("it is not a regular file")));
    }
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw FileError("Cannot read file " + path + ": " + reason(err));
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            throw FileError("Cannot read file " + path + ": it is larger than " + std::to_string(maxBytes)
                            + " bytes");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string target = resolveLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        cannotWrite(path, EISDIR);

    std::string temp = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        cannotWrite(path, errno);
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        cannotWrite(path, err);
    };
    if (exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            abandon(errno);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only the owner's own group or root may hand a file on; keep what we got.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            abandon(errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        cannotWrite(path, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        cannotWrite(path, err);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace varnok::cds
