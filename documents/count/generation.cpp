// Filling a document with one line per stocked product that meets the header's condition.
#include "documents/count/countdocuments.h"

#include "data/textcodec.h"
#include "documents/core/records.h"

#include <QElapsedTimer>
#include <QStringList>

namespace varnok::documents {
namespace {

data::Value big5(const char* utf8)
{
    return data::Value::fromBytes(data::toBig5(QString::fromUtf8(utf8)));
}

// The cycles a document's cycle covers, the longer taking in the shorter; none: no condition.
std::vector<const char*> coveredCycles(const QString& cycle)
{
    if (cycle == QStringLiteral("日"))
        return {"日"};
    if (cycle == QStringLiteral("週"))
        return {"週", "日"};
    if (cycle == QStringLiteral("月"))
        return {"月", "週", "日"};
    return {};
}

// "A.PROD_ID" is read as PROD_ID.
QString resultName(const char* source)
{
    QString s = QString::fromLatin1(source);
    return s.mid(s.indexOf(QLatin1Char('.')) + 1);
}

} // namespace

Generation CountDocuments::generateLines(int way, const Progress& progress)
{
    return generate(way, nullptr, progress);
}

Generation CountDocuments::generateLinesOf(const std::vector<std::string>& products, const Progress& progress,
                                           const Within& within)
{
    const std::unordered_set<std::string> kept(products.begin(), products.end());
    return generate(-1, &kept, progress, within);
}

Generation CountDocuments::generate(int way, const std::unordered_set<std::string>* products,
                                    const Progress& progress, const Within& within)
{
    auto text = [this](const char* field) { return CDS_PTMaster.fieldByName(QString::fromLatin1(field)).asString(); };
    if (text("STOCK_ID").isEmpty())
        return Generation::NoWarehouse;

    QStringList selected;
    for (const Column& c : kLineRecord.columns)
        if (c.generatedFrom)
            selected << QString::fromLatin1(c.generatedFrom);
    QString sql = QStringLiteral("select %1 "
                                 "from PRODUCT A left outer join STORE_QTY B on B.PROD_ID = A.PROD_ID and B.STOCK_ID = ? "
                                 "where A.FLAG = ? and A.STOCK_QTY = ?")
                      .arg(selected.join(QStringLiteral(", ")));
    std::vector<data::Value> params{CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).value(), big5("商品"),
                                    big5("Y")};
    switch (way) {
    case 0:
        if (!text("PD_ITEMID").isEmpty()) {
            sql += QStringLiteral(" and A.PD_ITEMID = ?");
            params.push_back(CDS_PTMaster.fieldByName(QStringLiteral("PD_ITEMID")).value());
        }
        break;
    case 1:
        // The location pick list is made of PUT_ID; the line takes the product's PUT_IT.
        if (!text("PUT_IT").isEmpty()) {
            sql += QStringLiteral(" and A.PUT_ID = ?");
            params.push_back(CDS_PTMaster.fieldByName(QStringLiteral("PUT_IT")).value());
        }
        break;
    case 2: {
        std::vector<const char*> cycles = coveredCycles(text("PT_CLASS"));
        if (!cycles.empty()) {
            QStringList marks;
            for (const char* c : cycles) {
                marks << QStringLiteral("?");
                params.push_back(big5(c));
            }
            sql += QStringLiteral(" and A.PT_CLASS in (%1)").arg(marks.join(QStringLiteral(", ")));
        }
        break;
    }
    default:
        break;
    }
    // A few products of a large master: what the caller knows of where they lie is left to the
    // server, so that the rest of the master is not read to be thrown away here.
    for (const auto& [column, codes] : {std::pair{"A.PD_ITEMID", &within.subclasses}, {"A.PUT_ID", &within.locations}}) {
        if (codes->empty())
            continue;
        QStringList marks;
        for (const std::string& code : *codes) {
            marks << QStringLiteral("?");
            params.push_back(data::Value::fromBytes(code));
        }
        sql += QStringLiteral(" and %1 in (%2)").arg(QLatin1String(column), marks.join(QStringLiteral(", ")));
    }

    CDS_Query.close();
    CDS_Query.setCommandText(sql, std::move(params));
    {
        // A large master takes seconds to fetch: the window shows frames meanwhile.
        struct Told {
            data::ClientDataSet& query;
            ~Told() { query.onFetchProgress = nullptr; }
        } told{CDS_Query};
        if (progress.fetching)
            CDS_Query.onFetchProgress = [&progress](std::size_t) { progress.fetching(); };
        CDS_Query.open();
    }
    // Of a list of products, the rows of those alone, in the order the query gives them.
    std::vector<int> chosen;
    if (products) {
        const int product = CDS_Query.fieldByName(QStringLiteral("PROD_ID")).index();
        for (int row = 0; row < CDS_Query.recordCount(); ++row)
            if (products->count(std::string(CDS_Query.cell(row, product).bytes())))
                chosen.push_back(row);
    }
    if (CDS_Query.isEmpty() || (products && chosen.empty()))
        return Generation::NothingFound;

    const int rows = products ? static_cast<int>(chosen.size()) : CDS_Query.recordCount();
    if (progress.started)
        progress.started(rows);

    // The platform refuses to fetch anew while changes are pending: undo them first. The lines
    // are those of this document's number as it stands, none for one being inserted: a post
    // of another workstation under the number offered to it would otherwise come along, and
    // go with it to the number it is stored under.
    CDS_PTSUB.cancelUpdates();
    loadLines();

    struct Copy {
        data::Field* line;
        int column;
    };
    std::vector<Copy> copies;
    for (const Column& c : kLineRecord.columns)
        if (c.generatedFrom)
            copies.push_back({&CDS_PTSUB.fieldByName(QString::fromLatin1(c.name)),
                              CDS_Query.fieldByName(resultName(c.generatedFrom)).index()});

    // The lines are shown once per display frame: the grid is told then, which shows the same
    // progress as after every line without the view's work for each one.
    data::ControlsDisabled held(CDS_PTSUB);
    // The rows taken are counted each before its line is made, and told at every frame and when
    // the run ends, however.
    int taken = 0;
    struct AtEnd {
        const Progress& progress;
        const int& taken;
        ~AtEnd()
        {
            if (progress.taken)
                progress.taken(taken, false);
        }
    } atEnd{progress, taken};
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    for (int row = 0; row < rows; ++row) {
        ++taken;
        // The product's row is read in one pass, and each of its cells moved into the line.
        std::vector<data::Value> product = CDS_Query.rowValues(products ? chosen[static_cast<std::size_t>(row)] : row);
        CDS_PTSUB.insert();
        for (const Copy& c : copies)
            c.line->setValue(std::move(product[static_cast<std::size_t>(c.column)]));
        // The clock is read every few lines: a frame is worth hundreds of them.
        if ((row % 32 == 0 && sinceFrame.elapsed() >= 16) || row + 1 == rows) {
            held.show();
            if (progress.taken)
                progress.taken(taken, true);
            sinceFrame.restart();
        }
    }
    return Generation::Made;
}

} // namespace varnok::documents
