/*
 * Turns a window name, a document number and a report kind into either a loaded sheet or a pair of
 * texts saying why there is none. The checks run in a fixed order: kind and form, then for the
 * results window the right in the permission table, then the number, and the database last. The
 * first that fails fills both texts and returns, so a refused request opens no connection. Callers
 * tell the outcomes apart with found().
 */
#include "report/loadreport.h"

#include "data/clientdataset.h"
#include "data/sql/connection.h"
#include "forms/base/permissions.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "settings/sidefiles.h"

#include <QCoreApplication>

#include <exception>

namespace varnok::report {
namespace {

// The texts for standard error.
class LoadReport {
    // Gives this plain class a tr() without QObject. The name in brackets is the context
    // translations are looked up under, so changing it loses them.
    Q_DECLARE_TR_FUNCTIONS(varnok::report::LoadReport)
};

} // namespace

ReportContent loadReport(const QString& form, const QString& number, ReportKind kind)
{
    ReportContent out;
    const bool results = form == QLatin1String(kResultsForm);
    // CountSheet is the default kind, so a results window started without a kind gets its recount
    // sheet.
    if (results && kind == ReportKind::CountSheet)
        kind = ReportKind::Recount;
    // Tested before the form itself, so an unknown form asked for a recount or differences gets
    // this text, not the next one.
    if (!results && kind != ReportKind::CountSheet) {
        out.shown = QStringLiteral("「%1」沒有複盤單或差異報表。").arg(form);
        out.logged = LoadReport::tr("'%1' has no recount sheet or difference report (only %2)").arg(form, QLatin1String(kResultsForm));
        return out;
    }
    if (form != QLatin1String(kCountForm) && !results) {
        out.shown = QStringLiteral("沒有「%1」的報表。").arg(form);
        out.logged = LoadReport::tr("there is no report for '%1' (only %2)").arg(form, QLatin1String(kCountForm));
        return out;
    }
    if (results) {
        // The difference report shows every quantity on hand: a clerk who counts blind must not
        // print it, as the window does not show it to them.
        const bool differences = kind == ReportKind::Differences;
        const QString row = QLatin1String(differences ? kResultsManagerRow : kResultsForm);
        const QString right = QLatin1String(differences ? "S_BROWSE" : "S_PRINT");
        const std::string table = settings::sideFile(settings::kPermissionTableFile);
        bool granted = false;
        try {
            data::ClientDataSet power(QStringLiteral("CDS_Power"));
            forms::loadPermissionTable(power, table);
            // Just the value 1 grants. An exception returns from the handler below, so an
            // unreadable table refuses the report.
            granted = forms::permissionValue(power, row, right) == 1;
        } catch (const std::exception& e) {
            const QString why = QString::fromLocal8Bit(e.what());
            out.shown = QStringLiteral("無法讀取權限檔 Power.dat，不能列印：\n%1").arg(why);
            out.logged = LoadReport::tr("cannot read the permission table %1: %2").arg(QString::fromStdString(table), why);
            return out;
        }
        if (!granted) {
            out.shown = differences ? QStringLiteral("權限不足...!\n差異報表列有現有數量，只有主管可以列印。")
                                    : QStringLiteral("權限不足...!\n沒有列印複盤單的權限。");
            out.logged = LoadReport::tr("no right to print it: %1 of %2 in %3 is not granted")
                             .arg(right, row, QString::fromStdString(table));
            return out;
        }
    }
    // Comes after the right, so a user without it is told about that even when no number was
    // given.
    if (number.isEmpty()) {
        out.shown = QStringLiteral("沒有指定盤點單號：請先選取一張盤點單據。");
        out.logged = LoadReport::tr("no count document number was given");
        return out;
    }
    try {
        data::Connection connection;
        connection.open(settings::namedConnection("Tolmar"));
        if (kind == ReportKind::Differences)
            out.differences = loadDifferenceReport(connection, number);
        else if (kind == ReportKind::Recount)
            out.sheet = loadRecountSheet(connection, number);
        else
            out.sheet = loadCountSheet(connection, number);
        // A loader that finds no document returns nothing instead of throwing, which keeps this
        // text apart from the read failure below.
        if (!out.found()) {
            out.shown = QStringLiteral("找不到盤點單號「%1」的單據。").arg(number);
            out.logged = LoadReport::tr("count document '%1' not found").arg(number);
        }
    } catch (const std::exception& e) {
        // The data layer's messages never carry a password.
        const QString why = QString::fromLocal8Bit(e.what());
        out.shown = QStringLiteral("無法讀取盤點單據：\n%1").arg(why);
        out.logged = LoadReport::tr("cannot read count document '%1': %2").arg(number, why);
    }
    return out;
}

} // namespace varnok::report
