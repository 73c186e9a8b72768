/*
 * Gives a benchmark a count window to drive and a way to see how long it stays unpainted. Host
 * fills its temporary folder with the side files and then makes it the host folder, so a Host has
 * to exist before open() builds the window. PaintClock listens to the application's events and
 * keeps the paint times from which longestGap() is worked out.
 */
#include "bench/window.h"

#include "data/cds/io.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

namespace varnok::bench {

Host::Host(const std::string& database, const std::string& user)
{
    unsetenv("VARNOK_CONNECTIONS");
    hostkit::writeConnections(folder_.file("dbxconnections.ini"), database, user);
    hostkit::writePermissionTable(folder_.file(settings::kPermissionTableFile), {{"FormVarnok"}});
    hostkit::writeWorkstationSettings(folder_.file(settings::kWorkstationSettingsFile), "U01", "S01", "W01");
    std::filesystem::copy_file(VARNOK_BENCH_DRIVER, folder_.file(settings::kTerminalDriverLibrary));
    // Comes after the files are in place, so the settings are pointed at a complete folder.
    settings::overrideHostFolderForTesting(folder_.path().string() + "/");
}

// The override ends here, before the member folder_ is destroyed and its directory removed.
Host::~Host() { settings::overrideHostFolderForTesting({}); }

std::unique_ptr<forms::TFormVarnok> Host::open()
{
    auto f = forms::TFormBaseData::create<forms::TFormVarnok>();
    f->show();
    QApplication::setActiveWindow(f.get());
    settle();
    return f;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

PaintClock::PaintClock(QWidget* window)
    : window_(window)
    , frames_(new QTimer(this))
{
    qApp->installEventFilter(this);
    connect(frames_, &QTimer::timeout, window_, [this] { window_->update(); });
    frames_->start(16);
}

PaintClock::~PaintClock() { qApp->removeEventFilter(this); }

bool PaintClock::eventFilter(QObject* watched, QEvent* event)
{
    // The type test comes first because the cast to QWidget is valid for widgets only.
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && (watched == window_ || window_->isAncestorOf(static_cast<QWidget*>(watched))))
        paints_.push_back(since_.seconds());
    // False lets the event go on to its receiver, so the window still paints.
    return false;
}

double PaintClock::longestGap() const
{
    double last = 0, longest = 0;
    for (double at : paints_) {
        longest = std::max(longest, at - last);
        last = at;
    }
    // The stretch since the last paint counts too: paints at 1 s and 3 s, asked at 7 s, give 4.
    return std::max(longest, since_.seconds() - last);
}

void writeTerminalRecords(const std::string& path, const std::vector<std::string>& products, const std::string& place)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("PROD_ID", 20));
    p.fields.push_back(cds::Field::text("PUT_ID", 10));
    p.fields.push_back(cds::Field::text("QTY", 10));
    p.lcid = cds::lcidForCodePage(950);
    p.rows.reserve(products.size());
    for (const std::string& id : products)
        p.rows.push_back({cds::Cell::text(id), cds::Cell::text(place), cds::Cell::text("1")});
    cds::writeBinaryFile(p, path);
}

} // namespace varnok::bench
