/*
 * Writes the side files of a workstation folder and makes or upgrades its embedded demo database.
 * The functions share no state and meet only through the paths they are given. Both binary tables
 * are built in memory as a cds::Packet and go through the same writer, and names headed for the
 * permission table and the settings are converted from UTF-8 to Big5 first. A caller that keeps
 * the database in data/ has to call layOutClerksFiles() before ensureDemoDatabase(), since the
 * former makes that folder.
 */
#include "tools/hostkit/hostkit.h"

#include "data/cds/convert.h"
#include "data/cds/io.h"
#include "data/firebird/attachment.h"
#include "data/textcodec.h"
#include "schema/schema.h"
#include "settings/profile.h"
#include "settings/sidefiles.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace varnok::hostkit {

void writePermissionTable(const std::string& path, const std::vector<PermissionRow>& rows)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("Form_name", 30));
    for (const char* right : {"S_INSERT", "S_DELETE", "S_EDIT", "S_POST", "S_BROWSE", "S_PRINT"})
        p.fields.push_back(cds::Field::integer(right));
    // The language id has to agree with the bytes stored below, which toBig5() produces.
    p.lcid = cds::lcidForCodePage(950);
    for (const PermissionRow& r : rows) {
        cds::Row row{cds::Cell::text(data::toBig5(QString::fromStdString(r.formName)))};
        // The values follow the order of the column names above, because a row holds bare cells
        // matched by position. A row given as {"FormVarnok"} keeps the defaults and becomes
        // FormVarnok, 1, 1, 1, 1, 1, 1.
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
        // The inner block closes the stream, and so flushes it, before the mode is changed. An
        // existing file is emptied first.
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
    // Replaces the whole mode, giving 0600; a caller that wants the group to read the file must
    // widen it afterwards.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

void layOutClerksFiles(const std::string& host)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(host) / "data";
    std::error_code ec;
    // For a folder that exists already create_directory() returns false without an error, so its
    // mode is left alone. The mode is set separately because the umask would trim it at creation.
    if (fs::create_directory(data, ec) && chmod(data.c_str(), 02770) != 0)
        throw std::runtime_error("Cannot set the rights of " + data.string());
    if (ec)
        throw std::runtime_error("Cannot make " + data.string() + ": " + ec.message());
    // Made whole before a clerk writes them: a writer keeps the mode it finds, and a clerk's
    // umask would keep the others out of a file one clerk made.
    const auto ready = [&](const char* name, const auto& write) {
        const fs::path file = data / name;
        // Looks at the name itself without following it, so even a dangling link counts as present
        // and is not written through.
        if (fs::symlink_status(file, ec).type() != fs::file_type::not_found)
            return;
        write(file.string());
        if (chmod(file.c_str(), 0660) != 0)
            throw std::runtime_error("Cannot set the rights of " + file.string());
    };
    ready(settings::kTerminalSettingsFile, [](const std::string& path) {
        std::ofstream out(path);
        out << "; Settings of the count-terminal driver (the window writes MODE and CLASS before each import).\n";
        if (!out.flush())
            throw std::runtime_error("Cannot write " + path);
    });
    ready(settings::kTerminalRecordsFile, [](const std::string& path) {
        cds::Packet none;
        none.lcid = cds::lcidForCodePage(950);
        none.fields = {cds::Field::text("PROD_ID", 20), cds::Field::text("PUT_ID", 10), cds::Field::text("QTY", 10)};
        cds::writeBinaryFile(none, path);
    });
    for (const char* name : {settings::kTerminalSettingsFile, settings::kTerminalRecordsFile,
                             settings::kTerminalTakenLogFile, settings::kTerminalRejectsFile}) {
        const fs::path link = fs::path(host) / name;
        if (fs::symlink_status(link, ec).type() != fs::file_type::not_found)
            continue;
        // The target is relative to the link's own folder, so the workstation folder can be moved
        // as a whole. The call also overwrites whatever the lookup above left in ec.
        fs::create_symlink(fs::path("data") / name, link, ec);
        if (ec)
            throw std::runtime_error("Cannot make the link " + link.string() + ": " + ec.message());
    }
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
        std::error_code ec;
        // A leftover file would send the next run down the upgrade branch with a half-made
        // database. The error code form does not throw, so the caller gets the original failure.
        std::filesystem::remove(path, ec);
        throw;
    }
    return {true, {}};
}

} // namespace varnok::hostkit
