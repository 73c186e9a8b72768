/*
 * Holds an exclusive lock on a file in the lock folder as the turn for one embedded database, from
 * construction to destruction. The turn is voluntary: when none applies, the file cannot be opened
 * or patience runs out, the object is still built and held() is false.
 */
#include "data/firebird/writeturn.h"

#include "data/firebird/attachment.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace varnok::fb {

WriteTurn::WriteTurn(const Attachment& attachment, const std::function<void()>& waiting,
                     std::chrono::milliseconds patience)
{
    const char* locks = std::getenv("FIREBIRD_LOCK");
    struct stat file {};
    if (!attachment.embedded() || !locks || !*locks || stat(attachment.database().c_str(), &file) != 0)
        return;
    // Named as the engines know the file, by its device and inode: every name of it shares one.
    char name[64];
    // Device 0x801 and inode 0x1a2b give "/varnok-turn-801-1a2b".
    std::snprintf(name, sizeof name, "/varnok-turn-%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    // Close-on-exec matters: a program started meanwhile would otherwise inherit the descriptor
    // and could keep the lock after this object is gone.
    const int fd = open((std::string(locks) + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point told = start;
    // Non-blocking, since a blocking call would leave no chance to check the patience or call
    // `waiting`.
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
