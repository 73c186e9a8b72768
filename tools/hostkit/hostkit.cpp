/*
 * Writes a workstation's permission table, settings and connections file, and makes or upgrades
 * the demo database. The functions share no state and work on the path they are given, so they do
 * not depend on one another's order. Form names and settings arrive as UTF-8 and are stored as
 * Big5.
 */
#include "tools/hostkit/hostkit.h"

#include "data/cds/convert.h"
#include "data/cds/io.h"
#include "data/firebird/attachment.h"
#include "data/textcodec.h"
#include "schema/schema.h"
#include "settings/profile.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace varnok::hostkit {

void writePermissionTable(const std::string& path, const std::vector<PermissionRow>& rows)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("Form_name", 30));
    for (const char* right : {"S_INSERT", "S_DELETE", "S_EDIT", "S_POST", "S_BROWSE", "S_PRINT"})
        p.fields.push_back(cds::Field::integer(right));
    // Records the code page the form names below are encoded in, so a reader can decode them.
    p.lcid = cds::lcidForCodePage(950);
    for (const PermissionRow& r : rows) {
        cds::Row row{cds::Cell::text(data::toBig5(QString::fromStdString(r.formName)))};
        // Must keep the order of the field names above: cells belong to fields by position, so a
        // swap here would grant the wrong right.
        for (int v : {r.insert, r.del, r.edit, r.post, r.browse, r.print})
            row.push_back(cds::Cell::integer(v));
        p.rows.push_back(std::move(row));
    }
    cds::writeBinaryFile(p, path);
}

void writeWorkstationSettings(const std::string& path, const std::string& userId, const std::string& storeId,
                              const std::string& stockId)
{
    settings::ProfileFile ini(path);
    ini.writeString("privite", "userid", data::toBig5(QString::fromStdString(userId)));
    ini.writeString("privite", "storeid", data::toBig5(QString::fromStdString(storeId)));
    ini.writeString("privite", "stockid", data::toBig5(QString::fromStdString(stockId)));
}

void writeConnections(const std::string& path, const std::string& database, const std::string& user)
{
    {
        // Replaces an existing file whole. The enclosing block closes the stream, so the text is
        // written out before the permissions are set.
        std::ofstream out(path, std::ios::trunc);
        if (!out)
            throw std::runtime_error("Cannot write " + path);
        out << "; Named database connections of the suite. Database: a file path opens it through the\n"
               "; embedded engine; host:/path or host/port:/path goes to a Firebird server.\n"
               "[Tolmar]\n"
               "DriverName=Interbase\n"
               "Database="
            << database
            << "\n"
               "RoleName=\n"
               "User_Name="
            << user
            << "\n"
               "ServerCharSet=\n"
               "SQLDialect=3\n"
               "BlobSize=-1\n"
               "CommitRetain=False\n"
               "WaitOnLocks=True\n"
               "LocaleCode=0000\n"
               "Interbase TransIsolation=ReadCommited\n"
               "Trim Char=False\n";
    }
    namespace fs = std::filesystem;
    // Replaces the mode instead of adding to it, which takes access from group and others.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

DemoDatabase ensureDemoDatabase(const std::string& path)
{
    fb::ConnectParams params;
    params.database = path;
    if (std::filesystem::exists(path)) {
        fb::Attachment db = fb::Attachment::connect(params);
        DemoDatabase upgraded{false, schema::upgradeSchema(db)};
        db.detach();
        return upgraded;
    }
    try {
        fb::Attachment db = fb::Attachment::create(params);
        schema::createSchema(db);
        schema::loadDemoData(db);
        db.detach();
    } catch (...) {
        // A half-made file must go, or the next call would find it and upgrade it instead of
        // creating it. The attachment is already destroyed by unwinding, and the error code form
        // keeps a failed removal from hiding the original exception.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
    return {true, {}};
}

} // namespace varnok::hostkit
