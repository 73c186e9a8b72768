#include "data/firebird/writeturn.h"

#include "data/firebird/attachment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace varnok::fb {
namespace {

// Every account of the file's group takes turns on one file: a new one is made whole, mode 660
// whatever the umask, under a name of its own and linked into place, so nobody opens it before
// it has its mode. The setgid lock folder gives it the group.
int openTurnFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    std::string temp = path + ".new-XXXXXX";
    const int made = mkostemp(temp.data(), O_CLOEXEC);
    if (made < 0)
        return -1;
    const bool ready = fchmod(made, 0660) == 0;
    close(made);
    if (ready && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        unlink(temp.c_str());
        return -1;
    }
    unlink(temp.c_str());
    return open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
}

} // namespace

WriteTurn::WriteTurn(const Attachment& attachment, const std::function<void()>& waiting,
                     std::chrono::milliseconds patience)
{
    const char* locks = std::getenv("FIREBIRD_LOCK");
    struct stat file {};
    if (!attachment.embedded() || !locks || !*locks || stat(attachment.database().c_str(), &file) != 0)
        return;
    // Named as the engines know the file, by its device and inode: every name of it shares one.
    char name[64];
    std::snprintf(name, sizeof name, "/varnok-turn-%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    const int fd = openTurnFile(std::string(locks) + name);
    if (fd < 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point told = start;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const Clock::time_point now = Clock::now();
        if (now - start > patience) {
            close(fd);
            return;
        }
        if (waiting && now - told >= std::chrono::milliseconds(50)) {
            told = now;
            waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fd_ = fd;
}

WriteTurn::~WriteTurn()
{
    if (fd_ >= 0)
        close(fd_); // the lock goes with the descriptor
}

} // namespace varnok::fb
