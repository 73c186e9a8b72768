#pragma once

#include "data/sql/connection.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "documents/core/clock.h"
#include "forms/count/formvarnok.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempdir.h"
#include "tests/support/windows.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace varnok::test {

inline data::Value big5(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

/// A host folder with its side files, a database of its own, and a fixed clock:
/// 2026/12/22 10:00:00.005.
class CountHost {
public:
    explicit CountHost(std::string database, const hostkit::PermissionRow& rights = {"FormVarnok"},
                       const std::string& dbUser = {})
        : database_(std::move(database))
    {
        unsetenv("VARNOK_CONNECTIONS");
        settings::overrideHostFolderForTesting(dir_.withSeparator());
        hostkit::writeConnections((dir_ / "dbxconnections.ini").string(), database_, dbUser);
        hostkit::writePermissionTable((dir_ / "Power.dat").string(), {rights});
        hostkit::writeWorkstationSettings((dir_ / "Halvane.ini").string(), "U01", "S01", "W01");
        documents::setClockForTesting([] { return QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 5)); });
    }
    ~CountHost()
    {
        documents::setClockForTesting(nullptr);
        settings::overrideHostFolderForTesting({});
    }
    const TempDir& dir() const { return dir_; }
    const std::string& database() const { return database_; }

    std::unique_ptr<forms::TFormVarnok> open()
    {
        auto f = forms::TFormBaseData::create<forms::TFormVarnok>();
        showActive(f.get());
        return f;
    }

    /// A statement on a connection of its own, as another workstation would send it.
    std::uint64_t exec(const QString& sql, std::vector<data::Value> params = {})
    {
        data::SqlQuery q(connection(), "Q");
        q.setSql(sql, std::move(params));
        return q.execSql();
    }
    /// The first column of the first row of `sql`, as text.
    QString scalar(const QString& sql, std::vector<data::Value> params = {})
    {
        data::SqlQuery q(connection(), "Q");
        q.setSql(sql, std::move(params));
        q.open();
        if (q.isEmpty())
            return {};
        data::Value v = q.fieldValue(QStringLiteral("V"));
        return v.isText() ? data::fromBig5(v.bytes()) : QString::number(v.toInt());
    }

private:
    data::Connection& connection()
    {
        if (!other_) {
            other_ = std::make_unique<data::Connection>("Other");
            other_->open(settings::namedConnection("Tolmar"));
        }
        return *other_;
    }
    TempDir dir_{"varnok-count"};
    std::string database_;
    std::unique_ptr<data::Connection> other_;
};

/// The side files of `host` moved into a workstation folder of their own, named by
/// VARNOK_HOME while the object lives; the host's folder keeps only the programs.
class WorkstationFolder {
public:
    explicit WorkstationFolder(const CountHost& host)
    {
        for (const char* file : {"dbxconnections.ini", "Power.dat", "Halvane.ini"})
            std::filesystem::rename(host.dir() / file, dir_ / file);
        setenv("VARNOK_HOME", dir_.path().c_str(), 1);
    }
    ~WorkstationFolder() { unsetenv("VARNOK_HOME"); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_{"varnok-station"};
};

/// A key pressed in `w`, whose window is made the active one first, as a person's click would.
inline void key(QWidget* w, Qt::Key k)
{
    if (QApplication::activeWindow() != w->window())
        showActive(w->window());
    QTest::keyClick(w, k);
}

} // namespace varnok::test
