#include "bench/window.h"

#include "data/cds/io.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>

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
    settings::overrideHostFolderForTesting(folder_.path().string() + "/");
}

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
