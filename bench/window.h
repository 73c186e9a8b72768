#pragma once

#include "bench/support.h"
#include "forms/count/formvarnok.h"

#include <memory>
#include <string>
#include <vector>

namespace varnok::bench {

/// A host folder of its own with the side files a workstation has (connections naming
/// `database`, with `user` when given, permissions, workstation settings W01, a driver without a dialog), taken as the
/// host folder while the object lives.
class Host {
public:
    explicit Host(const std::string& database, const std::string& user = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const TempFolder& folder() const { return folder_; }
    /// The count window, built as the module builds it and shown (offscreen).
    std::unique_ptr<forms::TFormVarnok> open();

private:
    TempFolder folder_{"varnok-bench-host"};
};

/// Lets the window finish what the last command left to the event loop (layouts, paints).
void settle();

/// A count terminal's records file: one record per product, each at shelf `place`.
void writeTerminalRecords(const std::string& path, const std::vector<std::string>& products, const std::string& place);

} // namespace varnok::bench
