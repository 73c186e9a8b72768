#pragma once

#include "bench/support.h"
#include "forms/count/formvarnok.h"

#include <QObject>
#include <QTimer>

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

/// While it lives: asks `window` for a paint every 16 ms, as a running gauge or a busy cursor
/// would, and notes when the window or any of its children is painted.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget* window);
    ~PaintClock() override;
    /// The longest time without a paint from the start until now, in seconds.
    double longestGap() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QTimer* frames_;
    Stopwatch since_;
    std::vector<double> paints_;
};

/// A count terminal's records file: one record per product, each at shelf `place`.
void writeTerminalRecords(const std::string& path, const std::vector<std::string>& products, const std::string& place);

} // namespace varnok::bench
