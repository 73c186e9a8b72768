#include "documents/core/overlap.h"

#include "data/sql/turn.h"
#include "data/textcodec.h"

#include <QStringList>

namespace varnok::documents {

std::string lineWarehouseSql(std::string_view line, std::string_view header)
{
    return "COALESCE(NULLIF(" + std::string(line) + ".STOCK_ID, ''), " + std::string(header) + ".STOCK_ID, '')";
}

OpenListings openListings(data::Turn& turn, const OpenScope& scope)
{
    const std::string warehouse = lineWarehouseSql("s", "m");
    // From the headers to their lines by the line index: the lines of adjusted documents, the
    // most of them by far, are never read.
    std::string sql = "select distinct s.PROD_ID, " + warehouse + ", m.MASTERBILLID from PT_MASTER m join PT_SUB s on "
                      "s.MASTERBILLID = m.MASTERBILLID where s.PROD_ID is not null and not exists (select 1 from "
                      "PT_APPLY a where a.MASTERBILLID = m.MASTERBILLID)";
    std::vector<data::Value> params;
    if (!scope.except.empty()) {
        sql += " and m.MASTERBILLID <> ?";
        params.push_back(data::Value::fromBytes(scope.except));
    }
    if (!scope.warehouse.empty()) {
        sql += " and " + warehouse + " = ?";
        params.push_back(data::Value::fromBytes(scope.warehouse));
    }
    if (!scope.productsOf.empty()) {
        // Through the line index: the document's lines of the same product, then their warehouse.
        sql += " and exists (select 1 from PT_SUB t join PT_MASTER tm on tm.MASTERBILLID = t.MASTERBILLID where "
               "t.MASTERBILLID = ? and t.PROD_ID = s.PROD_ID and " +
               lineWarehouseSql("t", "tm") + " = " + warehouse + ")";
        params.push_back(data::Value::fromBytes(scope.productsOf));
    }
    sql += " order by 1, 2, 3";
    data::Turn::Statement st = turn.prepare(sql);
    data::Turn::Rows rs = st.open(params);
    OpenListings out;
    std::vector<data::Value> row;
    while (rs.next(row))
        out[{std::string(row[0].bytes()), std::string(row[1].bytes())}].push_back(std::string(row[2].bytes()));
    return out;
}

OpenListings openListings(data::Connection& connection, const OpenScope& scope)
{
    return data::inTurns(connection, [&](data::Turn& turn) { return openListings(turn, scope); });
}

QString documentNumbers(const std::vector<std::string>& documents)
{
    QStringList numbers;
    for (const std::string& d : documents)
        numbers << data::fromBig5(d);
    return numbers.join(QStringLiteral("、"));
}

QString onOpenDocumentsNote(const std::vector<std::string>& documents)
{
    return QStringLiteral("已在盤點單 %1 中").arg(documentNumbers(documents));
}

QString otherOpenDocumentsNote(const std::vector<std::string>& documents)
{
    return QStringLiteral("另有未調整盤點單 %1").arg(documentNumbers(documents));
}

} // namespace varnok::documents
