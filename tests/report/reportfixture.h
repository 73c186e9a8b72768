#pragma once

#include "data/sql/connection.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"
#include "tools/hostkit/hostkit.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <string>
#include <vector>

namespace varnok::test {

// Document and product numbers are bound as Big5 bytes, the form in which the tests also decode
// them from rows.
inline data::Value big5(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

struct RunResult {
    // Stays -1 when the program does not start, runs out of time or crashes, so it differs from an
    // exit code the program chose.
    int exitCode = -1;
    QString out;
    QString err;
};

/// A demo database of its own, the connections file naming it (for this process and for the
/// report programs it starts) and a window registry of its own.
class ReportHost {
public:
    ReportHost()
        : database_(freshDemoDatabase("report"))
    {
        hostkit::writeConnections(connections(), database_);
        rights({{"FormVarnok"}, {"FormPtResult"}, {"FormPtResultMgr"}});
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        setenv("VARNOK_CONNECTIONS", connections().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    }
    ~ReportHost()
    {
        unsetenv("VARNOK_CONNECTIONS");
        unsetenv("XDG_RUNTIME_DIR");
    }

    const TempDir& dir() const { return dir_; }
    std::string connections() const { return (dir_ / "dbxconnections.ini").string(); }
    std::string runtime() const { return (dir_ / "runtime").string(); }
    QString file(const std::string& name) const { return QString::fromStdString((dir_ / name).string()); }
    /// The workstation's permission table, Power.dat in the folder the report programs it
    /// starts take for the workstation's (every right of the count windows unless told).
    void rights(const std::vector<hostkit::PermissionRow>& rows) const
    {
        hostkit::writePermissionTable((dir_ / "Power.dat").string(), rows);
    }

    std::uint64_t exec(const QString& sql, std::vector<data::Value> params = {})
    {
        data::Connection c;
        c.open(settings::namedConnection("Tolmar"));
        data::SqlQuery q(c, QStringLiteral("Q"));
        q.setSql(sql, std::move(params));
        return q.execSql();
    }

    // The query has to name its result column V, as in "select count(*) as V from PT_SUB".
    QString scalar(const QString& sql)
    {
        data::Connection c;
        c.open(settings::namedConnection("Tolmar"));
        data::SqlQuery q(c, QStringLiteral("Q"));
        q.setSql(sql);
        q.open();
        return q.fieldAsString(QStringLiteral("V"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNOK_CONNECTIONS"), QString::fromStdString(connections()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime()));
        env.insert(QStringLiteral("VARNOK_HOME"), QString::fromStdString(dir_.withSeparator()));
        return env;
    }

    /// Runs the report program to its end.
    RunResult run(const QStringList& args, const QProcessEnvironment* env = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(env ? *env : environment());
        p.start(QStringLiteral(VARNOK_RPTDLG), args);
        RunResult r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits again after the kill so that the process is gone before the QProcess is
            // destroyed.
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

private:
    TempDir dir_{"varnok-report"};
    std::string database_;
};

/// The text of a PDF as pdftotext lays it out.
inline QString pdfText(const QString& pdf)
{
    // The final "-" sends the text to standard output. If pdftotext cannot run, the result is
    // empty, so a check that something is absent needs one beside it that something is present.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace varnok::test
