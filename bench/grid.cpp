/*
 * Times single inserts into a data set while a grid bound to it is shown. The loaded rows and the
 * inserted ones both come from makeLine() under different line numbers, and both are built before
 * the clock starts. The measured time covers insert, field values and post for each row, and the
 * settle() after the last one.
 */
#include "bench/grid.h"

#include "bench/databases.h"
#include "bench/support.h"
#include "bench/window.h"

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "documents/core/records.h"
#include "platform/dbgrid.h"

#include <QVBoxLayout>
#include <QWidget>

namespace varnok::bench {

double measureGridInserts(int lines, int inserts)
{
    data::ClientDataSet ds(QStringLiteral("CDS_PTSUB"));
    documents::defineFields(ds, documents::kLineRecord);
    std::vector<std::vector<data::Value>> rows;
    rows.reserve(static_cast<std::size_t>(lines));
    for (int i = 1; i <= lines; ++i)
        rows.push_back(makeLine(kLinesBill, i));
    ds.loadData(ds.fieldDefs(), std::move(rows));
    data::DataSource source(QStringLiteral("DS_PTSUB"));
    source.setDataSet(&ds);

    QWidget window;
    window.resize(900, 500);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new platform::DBGrid(QStringLiteral("DBGrid1"));
    layout->addWidget(grid);
    // The count window's columns.
    grid->bind(&source, {{QStringLiteral("PROD_ID"), 98}, {QStringLiteral("PROD_NAME"), 218},
                         {QStringLiteral("PROD_SCALE"), 102}, {QStringLiteral("NOW_QTY"), 0},
                         {QStringLiteral("UNITNAME"), 0}, {QStringLiteral("PUT_IT"), 0},
                         {QStringLiteral("PT_QTY"), 0}, {QStringLiteral("PT_CLASS"), 0}});
    window.show();
    ds.moveTo(lines / 2);
    settle();

    // Looked up once, in the order of lineColumns(), so fields[i] belongs to line[i] and no search
    // by name falls into the measured time.
    std::vector<data::Field*> fields;
    for (const std::string& c : lineColumns())
        fields.push_back(&ds.fieldByName(QString::fromStdString(c)));
    std::vector<std::vector<data::Value>> added;
    added.reserve(static_cast<std::size_t>(inserts));
    for (int i = 1; i <= inserts; ++i)
        added.push_back(makeLine(kLinesBill, lines + i));

    Stopwatch w;
    for (const auto& line : added) {
        ds.insert();
        for (std::size_t i = 0; i < line.size(); ++i)
            if (!line[i].isNull())
                fields[i]->setValue(line[i]);
        ds.post();
    }
    settle();
    const double t = w.seconds();
    // Checked after the clock is read, so the check adds nothing to the figure. A grid that missed
    // an insert would otherwise pass for a fast one.
    check(grid->model()->rowCount() == lines + inserts,
          "the grid shows " + std::to_string(grid->model()->rowCount()) + " lines");
    return t;
}

} // namespace varnok::bench
