#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace varnok::platform {

/// Starts `program` with `args` as its argument vector: no shell, not waited for, so blanks
/// or quotes in any of them change nothing but the arguments. False when it cannot be started
/// (missing, not executable).
bool startDetached(const std::string& program, const std::vector<std::string>& args);

/// Whether a top-level window titled `title` (letter case ignored) is open in any process of
/// this user: on X11 the display server is asked; everywhere the windows that registered
/// themselves with WindowTitleRegistration count too.
bool isWindowTitleOpen(const QString& title);

/// Registers a window title for isWindowTitleOpen while the object lives (the report program
/// holds one while its window is open). The registration ends with the process too, however
/// it ends.
class WindowTitleRegistration {
public:
    explicit WindowTitleRegistration(const QString& title);
    ~WindowTitleRegistration();
    WindowTitleRegistration(const WindowTitleRegistration&) = delete;
    WindowTitleRegistration& operator=(const WindowTitleRegistration&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::platform
