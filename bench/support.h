#pragma once

#include "platform/messages.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace varnok::bench {

/// Seconds since construction, on the monotonic clock.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

double median(std::vector<double> values);
/// The least of several times of one piece of work: what else runs on the machine only ever
/// adds to a run, so the least is the nearest to the work's own cost.
double best(const std::vector<double>& values);

/// A fresh folder under TMPDIR (or /tmp), removed with its content when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

/// Resident memory of this process, for the cost of one step: freed heap goes back to the
/// system first, and the peak is reset to what is resident now.
struct MemoryProbe {
    std::size_t residentBefore = 0;
    std::size_t heapBefore = 0;
    bool peakReset = false;

    void start();
    /// The peak resident size reached since start(), less what was resident then.
    std::size_t peakGrowth() const;
    /// Heap still in use now, less what was in use at start().
    std::size_t heapGrowth() const;
    /// The peak resident size of this process since it started or since the last start().
    static std::size_t peakResident();
};

/// Answers every box (Ok, No) and keeps its text: a benchmark that meets a box did not do the
/// work it meant to, and says so.
class RecordingMessages : public platform::MessagePort {
public:
    RecordingMessages();
    ~RecordingMessages() override;
    platform::MessageButton show(QWidget* parent, const platform::MessageRequest& request) override;
    /// Throws with the texts of the boxes shown since the last call, if any.
    void expectNone(const std::string& step);

private:
    std::vector<std::string> shown_;
};

/// Starts this program again with `args` (after the program's name) and this environment;
/// throws, naming `what`, when it cannot.
int startSelf(const std::vector<std::string>& args, const std::string& what);
/// Waits for a process of startSelf(); whether it ended with exit code 0.
bool endedWell(int pid);

/// Throws std::runtime_error(what) unless `ok`.
void check(bool ok, const std::string& what);

} // namespace varnok::bench
