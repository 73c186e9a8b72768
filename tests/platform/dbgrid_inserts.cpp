// Not a test: times line generation's pattern against a shown grid, to see that the cost of
// one insert does not grow with the rows already there.
//
//   dbgrid_inserts [rows...]      (default 10000 100000)
//
// For each count: insert that many rows one at a time in front of the current row, set eleven
// fields of each, and repaint the window after each row (as generation does) or not at all.

#include "data/textcodec.h"
#include "platform/dbcontrols.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace varnok;

namespace {

// Returns only the milliseconds spent in the insert loop: the dataset, grid and window are built
// before the clock starts and torn down after it is read. Each call makes its own set, so no rows
// carry over from one count to the next.
double run(int count, bool repaintEach)
{
    std::vector<data::FieldDef> defs;
    const char* names[] = {"MASTERBILLID", "PROD_ID", "PROD_NAME", "PROD_SCALE", "PROD_BARCODE", "NOW_QTY",
                           "UNITNAME", "PUT_IT", "PT_QTY", "PT_CLASS", "ER_QTY", "REMARK", "STOCK_ID",
                           "STORE_ID", "STD_COST", "CHG_DATE", "CHG_USER", "AVG_COST", "KEYINTIME", "PUT_ID"};
    for (const char* n : names) {
        QString name = QString::fromLatin1(n);
        // The ending decides the type: NOW_QTY and STD_COST become numbers, while CHG_DATE and the
        // rest become texts of width 20.
        bool number = name.endsWith("QTY") || name.endsWith("COST");
        defs.push_back(number ? data::FieldDef::number(name) : data::FieldDef::text(name, 20));
    }
    data::ClientDataSet lines("CDS_PTSUB");
    lines.loadData(defs, {});
    data::DataSource source("DS_PTSUB");
    source.setDataSet(&lines);
    // The loop below sets PUT_IT again, so a row ends with B-02 whatever this handler put there.
    lines.onNewRecord = [](data::ClientDataSet& ds) {
        ds.fieldByName("MASTERBILLID").setAsString("202401050001");
        ds.fieldByName("KEYINTIME").setAsString("20240105-101010123");
        ds.fieldByName("PUT_IT").setAsString("A-01");
    };

    // Declared outside the block because the block's end destroys the window, and with it the grid
    // and gauge, while the source and dataset they use still exist.
    double ms = 0;
    {
        QWidget window;
        window.resize(900, 500);
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new platform::DBGrid("grid");
        auto* gauge = new platform::Gauge("gauge");
        layout->addWidget(grid);
        layout->addWidget(gauge);
        grid->bind(&source, {{"PROD_ID", 98}, {"PROD_NAME", 218}, {"PROD_SCALE", 102}, {"NOW_QTY", 0},
                             {"UNITNAME", 0}, {"PT_CLASS", 0}, {"STOCK_ID", 0}, {"REMARK", 0}});
        window.show();
        // Lets the window show and lay itself out before the clock starts, so that this cost does
        // not fall on the first row.
        QCoreApplication::processEvents();
        gauge->setMaxValue(count);

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            gauge->setProgress(gauge->progress() + 1);
            // No post() follows the fields, so each further insert() begins while the row before
            // it is still unposted.
            lines.insert();
            QString id = QString::number(i);
            lines.fieldByName("PROD_ID").setAsString("P" + id);
            lines.fieldByName("PROD_NAME").setAsString("商品" + id);
            lines.fieldByName("PROD_SCALE").setAsString("12x30");
            lines.fieldByName("UNITNAME").setAsString("個");
            lines.fieldByName("NOW_QTY").setAsFloat(i % 97);
            lines.fieldByName("STOCK_ID").setAsString("W1");
            lines.fieldByName("PUT_IT").setAsString("B-02");
            lines.fieldByName("PT_CLASS").setAsString("月");
            lines.fieldByName("PROD_BARCODE").setAsString("471" + id);
            lines.fieldByName("STD_COST").setAsFloat(10.5);
            lines.fieldByName("AVG_COST").setAsFloat(10.25);
            // repaint() paints at once, where update() would let Qt merge several requests into
            // one, so the cost of painting is really paid for each row.
            if (repaintEach)
                window.repaint();
        }
        ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // A grid that missed rows would make the timing meaningless. The mismatch is only
        // reported, and the time is returned all the same.
        if (grid->model()->rowCount() != count)
            std::fprintf(stderr, "grid shows %d rows, not %d\n", grid->model()->rowCount(), count);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 100000};
    // DBGRID_INSERTS=repaint or =quiet runs one of the two only.
    QByteArray only = qgetenv("DBGRID_INSERTS");
    for (bool repaintEach : {false, true}) {
        if ((only == "repaint" && !repaintEach) || (only == "quiet" && repaintEach))
            continue;
        double first = 0;
        for (int n : counts) {
            double ms = run(n, repaintEach);
            // The first count of each mode is the yardstick for the later ones. If 10000 rows take
            // 500 ms, first is 0.05; 100000 rows in 6000 ms then give 0.06 per row, printed as
            // x1.20. A factor near 1 means the cost of an insert does not grow.
            if (first == 0)
                first = ms / n;
            std::printf("%-18s %7d rows: %9.0f ms  %6.1f us/row  (x%.2f per row of the first)\n",
                        repaintEach ? "repaint each row" : "no repaint", n, ms, 1000 * ms / n, ms / n / first);
            std::fflush(stdout);
        }
    }
    return 0;
}
