#pragma once

#include "documents/core/clock.h"
#include "forms/base/formbasedata.h"
#include "settings/hostfolder.h"
#include "tests/support/tempdir.h"
#include "tests/support/windows.h"
#include "tools/hostkit/hostkit.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace varnok::test {

/// A workstation's host folder for a window, made the host folder while the object lives: the
/// connections file whose Tolmar entry names `database` (signing in as `dbUser` when given),
/// the permission table of `rights`, the workstation settings (user U01, store S01, warehouse
/// W01), and a fixed clock, 2026/12/22 10:00:00.005.
template <typename Window>
class WindowHost {
public:
    WindowHost(std::string database, const std::vector<hostkit::PermissionRow>& rights,
               const std::string& dbUser = {})
        : database_(std::move(database))
    {
        unsetenv("VARNOK_CONNECTIONS");
        settings::overrideHostFolderForTesting(dir_.withSeparator());
        hostkit::writeConnections((dir_ / "dbxconnections.ini").string(), database_, dbUser);
        hostkit::writePermissionTable((dir_ / "Power.dat").string(), rights);
        hostkit::writeWorkstationSettings((dir_ / "Halvane.ini").string(), "U01", "S01", "W01");
        documents::setClockForTesting([] { return QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 5)); });
    }
    ~WindowHost()
    {
        documents::setClockForTesting(nullptr);
        settings::overrideHostFolderForTesting({});
    }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    const TempDir& dir() const { return dir_; }
    const std::string& database() const { return database_; }

    /// The window built as its module builds it, shown and made the active window.
    std::unique_ptr<Window> open()
    {
        auto f = forms::TFormBaseData::create<Window>();
        showActive(f.get());
        return f;
    }

private:
    TempDir dir_{"varnok-host"};
    std::string database_;
};

} // namespace varnok::test
