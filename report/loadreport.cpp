#include "report/loadreport.h"

#include "data/sql/connection.h"
#include "settings/namedconnection.h"

#include <QCoreApplication>

#include <exception>

namespace varnok::report {
namespace {

// The texts for standard error.
class LoadReport {
    Q_DECLARE_TR_FUNCTIONS(varnok::report::LoadReport)
};

} // namespace

ReportContent loadReport(const QString& form, const QString& number, ReportKind kind)
{
    ReportContent out;
    const bool results = form == QLatin1String(kResultsForm);
    if (results && kind == ReportKind::CountSheet)
        kind = ReportKind::Recount;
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
