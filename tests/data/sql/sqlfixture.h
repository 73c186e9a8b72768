/*
 * Points the lookup of named connections at a temporary file for as long as a ConnectionsFile
 * lives. The constructor writes the Tolmar entry first and sets VARNOK_CONNECTIONS last, and the
 * destructor unsets it. The variable belongs to the whole process, so two living objects share it:
 * the later one takes effect, and the first to be destroyed clears it for both.
 */
#pragma once

#include "data/clientdataset.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/textcodec.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace varnok::test {

inline data::Value big5(const char* utf8) { return data::Value::fromBytes(data::toBig5(QString::fromUtf8(utf8))); }

/// A connections file whose Tolmar entry names `database`, in a folder of its own, made the
/// one VARNOK_CONNECTIONS names while the object lives.
class ConnectionsFile {
public:
    explicit ConnectionsFile(const std::string& database, const std::string& user = {},
                             const std::string& password = {}, const std::string& extra = {})
    {
        std::ofstream out(path());
        out << "[Tolmar]\nDriverName=Interbase\nDatabase=" << database << "\n";
        // An empty user or password leaves its key out altogether instead of writing an empty
        // value.
        if (!user.empty())
            out << "User_Name=" << user << "\n";
        if (!password.empty())
            out << "Password=" << password << "\n";
        out << "SQLDialect=3\nWaitOnLocks=True\nInterbase TransIsolation=ReadCommited\n" << extra;
        // Closed here so that the whole text is on disk before the variable names the file.
        out.close();
        std::filesystem::permissions(path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        setenv("VARNOK_CONNECTIONS", path().c_str(), 1);
    }
    ~ConnectionsFile() { unsetenv("VARNOK_CONNECTIONS"); }
    std::string path() const { return (dir_ / "dbxconnections.ini").string(); }

private:
    TempDir dir_{"varnok-conn"};
};

} // namespace varnok::test
