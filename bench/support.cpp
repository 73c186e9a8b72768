#include "bench/support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok::bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values: 1, 2, 4, 10 gives (2 + 4) / 2 = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

TempFolder::TempFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("Cannot make a folder like " + pattern);
    path_ = buf.data();
}

TempFolder::~TempFolder()
{
    // With the error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

// A "Vm...:  1234 kB" line of /proc/self/status, in bytes; 0 when missing.
std::size_t statusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    // The number parser skips the blanks after the colon and stops before "kB": 1234 kB gives
    // 1263616.
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return static_cast<std::size_t>(std::strtoull(line.c_str() + prefix.size(), nullptr, 10)) * 1024;
    return 0;
}

std::size_t heapInUse()
{
    // Blocks in use inside the arenas plus those mapped on their own, which uordblks leaves out.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::size_t maxResident()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<std::size_t>(u.ru_maxrss) * 1024;
}

} // namespace

void MemoryProbe::start()
{
    malloc_trim(0);
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    // Read after the flush, because only then has the write reached the kernel and can have
    // failed.
    peakReset = static_cast<bool>(clear);
    clear.close();
    residentBefore = statusBytes("VmRSS");
    // Without a reset the peak covers the whole process life, so the baseline rises to it: with an
    // old peak of 80 MB, a step reaching 90 MB counts as 10.
    if (!peakReset)
        residentBefore = std::max(residentBefore, maxResident());
    heapBefore = heapInUse();
}

std::size_t MemoryProbe::peakGrowth() const
{
    const std::size_t peak = peakReset ? statusBytes("VmHWM") : maxResident();
    return peak > residentBefore ? peak - residentBefore : 0;
}

std::size_t MemoryProbe::peakResident()
{
    const std::size_t peak = statusBytes("VmHWM");
    return peak ? peak : maxResident();
}

std::size_t MemoryProbe::heapGrowth() const
{
    const std::size_t now = heapInUse();
    // The sizes are unsigned, so a shrunken heap would wrap to a huge number; it counts as 0.
    return now > heapBefore ? now - heapBefore : 0;
}

RecordingMessages::RecordingMessages() { platform::setMessagePort(this); }

RecordingMessages::~RecordingMessages() { platform::setMessagePort(nullptr); }

platform::MessageButton RecordingMessages::show(QWidget*, const platform::MessageRequest& request)
{
    shown_.push_back(request.text.toStdString());
    return request.buttons == platform::MessageButtons::YesNo ? platform::MessageButton::No
                                                              : platform::MessageButton::Ok;
}

void RecordingMessages::expectNone(const std::string& step)
{
    if (shown_.empty())
        return;
    std::string texts;
    for (const std::string& t : shown_)
        texts += "\n  " + t;
    // Emptied before throwing, so the next call reports later boxes only.
    shown_.clear();
    throw std::runtime_error(step + ": the window showed a message:" + texts);
}

int startSelf(const std::vector<std::string>& args, const std::string& what)
{
    std::vector<std::string> all{"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    // Pointers into the strings of `all`, taken once it is complete, since growing it could move
    // them.
    std::vector<char*> cargs;
    for (std::string& a : all)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0)
        throw std::runtime_error("cannot start " + what + ": " + std::strerror(errno));
    return child;
}

bool endedWell(int pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace varnok::bench
