#pragma once

#include "data/sql/connection.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "forms/count/formvarnok.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/forms/windowhost.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace varnok::test {

inline data::Value big5(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

/// The count window's host folder: its row of the permission table is `rights`.
class CountHost : public WindowHost<forms::TFormVarnok> {
public:
    explicit CountHost(std::string database, const hostkit::PermissionRow& rights = {"FormVarnok"},
                       const std::string& dbUser = {})
        : WindowHost(std::move(database), {rights}, dbUser)
    {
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
