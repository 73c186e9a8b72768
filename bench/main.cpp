// varnok-bench: the count module's data layer and window against the raw Firebird client and
// against Qt's own table model, side by side in one process. Prints one table of ratios and
// the times they come from (the least of several runs each: other work on the machine only
// ever adds to a run).
//
//   varnok-bench [--large] [--runs N] [--quick]
//
// --quick divides every size by ten (a trial of the benchmark itself, not a measurement).
// --large runs the measures of a million lines instead (large.cpp).
#include "bench/databases.h"
#include "bench/grid.h"
#include "bench/large.h"
#include "bench/measures.h"
#include "bench/plan.h"
#include "bench/posts.h"
#include "bench/qtmodel.h"
#include "bench/rawclient.h"
#include "bench/results.h"
#include "bench/support.h"
#include "bench/window.h"

#include "data/clientdataset.h"
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/textcodec.h"
#include "documents/core/records.h"
#include "schema/schema.h"
#include "settings/namedconnection.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <unistd.h>
#include <optional>
#include <sstream>

using namespace varnok;
using namespace varnok::bench;

// In the benchmark's namespace, not an unnamed one: large.cpp runs the same measures.
namespace varnok::bench {

struct Sizes {
    int lines = 100000;         // the document fetched, and the one the terminal import adds to
    int inserted = 100000;      // lines inserted by the apply
    int modified = 10000;       // lines changed by the apply: every line of a document
    int products = 100000;      // the product master of line generation
    int records = 50000;        // terminal records imported
    int documents = 10000;      // documents the window opens on
    int linesPerDocument = 3;
    int postedLines = 18000;    // lines of each document two workstations post at once
    int postRuns = 5;           // runs of the two posts, summed up by their medians
    int runs = 5;               // runs of the quick measures
    int slowRuns = 3;           // runs of the measures that take seconds
    int applyRuns = 3;          // runs of the apply with changed lines
};

void progress(const std::string& what)
{
    static const Stopwatch since;
    char at[32];
    std::snprintf(at, sizeof at, "%7.1f s", since.seconds());
    std::cerr << "[bench " << at << "] " << what << std::endl;
}

std::string grouped(long long n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// --- the table ----------------------------------------------------------------------------------

std::string seconds(double s, const std::string& unit)
{
    char buf[32];
    if (unit == "s")
        std::snprintf(buf, sizeof buf, s < 10 ? "%.3f s" : "%.2f s", s);
    else
        std::snprintf(buf, sizeof buf, "%.0f %s", s, unit.c_str());
    return buf;
}

void printTable(const std::vector<Row>& rows)
{
    std::size_t wWhat = 7, wOurs = 8, wRef = 9;
    auto cellOurs = [](const Row& r) { return r.oursLabel + " " + seconds(r.ours, r.unit); };
    auto cellRef = [](const Row& r) {
        return r.referenceLabel.empty() ? std::string("-") : r.referenceLabel + " " + seconds(r.reference, r.unit);
    };
    for (const Row& r : rows) {
        wWhat = std::max(wWhat, r.what.size());
        wOurs = std::max(wOurs, cellOurs(r).size());
        wRef = std::max(wRef, cellRef(r).size());
    }
    auto pad = [](std::string s, std::size_t w) {
        s.resize(std::max(w, s.size()), ' ');
        return s;
    };
    std::ostringstream out;
    out << pad("measure", wWhat) << "  " << pad("measured", wOurs) << "  " << pad("against", wRef) << "  "
        << pad("ratio", 7) << "  " << pad("aim", 8) << "  " << pad("met", 3) << "  runs\n";
    out << std::string(wWhat + wOurs + wRef + 7 + 8 + 3 + 16, '-') << "\n";
    for (const Row& r : rows) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", r.ratio);
        out << pad(r.what, wWhat) << "  " << pad(cellOurs(r), wOurs) << "  " << pad(cellRef(r), wRef) << "  "
            << pad(ratio, 7) << "  " << pad(r.aim.empty() ? "-" : r.aim, 8) << "  "
            << pad(r.met ? (*r.met ? "yes" : "NO") : "-", 3) << "  " << r.runs << "\n";
    }
    std::cout << out.str() << std::flush;
}

// One row per line, its fields apart by tabs (no field holds a tab or a line break).
void writeRows(const std::vector<Row>& rows, const std::string& path)
{
    std::ofstream out(path, std::ios::trunc);
    out.precision(17);
    for (const Row& r : rows)
        out << r.what << '\t' << r.oursLabel << '\t' << r.ours << '\t' << r.referenceLabel << '\t' << r.reference
            << '\t' << r.ratio << '\t' << r.aim << '\t' << (r.met ? (*r.met ? "1" : "0") : "-") << '\t' << r.runs
            << '\t' << r.unit << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::vector<Row> readRows(const std::string& path)
{
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string v; std::getline(fields, v, '\t');)
            f.push_back(v);
        if (f.size() == 9)
            f.emplace_back(); // an empty unit at the end
        if (f.size() != 10)
            throw std::runtime_error("a broken row in " + path + ": " + line);
        Row r{f[0], f[1], std::stod(f[2]), f[3], std::stod(f[4]), std::stod(f[5]), f[6], {}, std::stoi(f[8]), f[9]};
        if (f[7] != "-")
            r.met = f[7] == "1";
        rows.push_back(r);
    }
    return rows;
}

// --- helpers ------------------------------------------------------------------------------------

std::string linesSql() { return "select * from PT_SUB where MASTERBILLID = ?"; }

// Our provider and client dataset on PT_SUB as the count window has them.
struct OurLines {
    data::Connection connection{QStringLiteral("SQLConnection1")};
    data::SqlProvider provider{connection, QStringLiteral("select * from PT_SUB"), true, QStringLiteral("DSP_PTSUB")};
    data::ClientDataSet lines{QStringLiteral("CDS_PTSUB")};

    OurLines(const std::string& database, const std::string& connectionsFile)
    {
        hostkit::writeConnections(connectionsFile, database);
        setenv("VARNOK_CONNECTIONS", connectionsFile.c_str(), 1);
        connection.open(settings::namedConnection("Tolmar"));
        unsetenv("VARNOK_CONNECTIONS");
        provider.setTableName(QStringLiteral("PT_SUB"));
        documents::defineFields(lines, documents::kLineRecord);
        lines.setProvider(&provider);
        lines.setCommandText(QString::fromStdString(linesSql()), {data::Value::fromBytes(kLinesBill)});
    }
};

struct Medians {
    std::vector<double> a, b, c;
};

// The generation's statement for "盤點機" (no condition besides the product kind), as the
// window sends it.
const char* const kProductSql =
    "select A.PROD_ID, A.PROD_NAME, A.PROD_SCALE, A.PROD_BARCODE, A.UNITNAME, A.PUT_IT, A.PT_CLASS, "
    "A.STD_COST, A.AVG_COST, B.NOW_QTY, B.STOCK_ID "
    "from PRODUCT A left outer join STORE_QTY B on B.PROD_ID = A.PROD_ID and B.STOCK_ID = ? "
    "where A.FLAG = ? and A.STOCK_QTY = ?";

std::vector<std::string> productParams()
{
    return {"W01", data::toBig5(QStringLiteral("商品")), "Y"};
}

// --- the measures -------------------------------------------------------------------------------

struct FetchResult {
    double ours, raw, qt;
    double peakPerLine, heapPerLine, qtPeakPerLine;
};

FetchResult measureFetch(const Sizes& s, const TempFolder& work, const std::string& db)
{
    progress("fetch: " + grouped(s.lines) + " lines, " + std::to_string(s.runs) + " runs");
    OurLines ours(db, work.file("fetch.ini"));
    raw::Database rawDb(db);
    qt::Database qtDb(db);
    std::vector<double> tOurs, tRaw, tQt, peak, heap, qtPeak;
    for (int run = 0; run <= s.runs; ++run) {
        const bool warmUp = run == 0;
        {
            MemoryProbe m;
            m.start();
            Stopwatch w;
            ours.lines.open();
            const double t = w.seconds();
            check(ours.lines.recordCount() == s.lines, "ClientDataSet fetched " + std::to_string(ours.lines.recordCount()));
            if (!warmUp) {
                tOurs.push_back(t);
                peak.push_back(static_cast<double>(m.peakGrowth()) / s.lines);
                heap.push_back(static_cast<double>(m.heapGrowth()) / s.lines);
            }
            ours.lines.close();
        }
        {
            Stopwatch w;
            const std::uint64_t n = rawDb.fetchAll(linesSql(), {kLinesBill});
            const double t = w.seconds();
            check(n == static_cast<std::uint64_t>(s.lines), "raw fetch read " + std::to_string(n));
            if (!warmUp)
                tRaw.push_back(t);
        }
        {
            MemoryProbe m;
            m.start();
            Stopwatch w;
            const std::uint64_t n = qtDb.fetchLines(kLinesBill);
            const double t = w.seconds();
            check(n == static_cast<std::uint64_t>(s.lines), "QSqlTableModel read " + std::to_string(n));
            if (!warmUp) {
                tQt.push_back(t);
                qtPeak.push_back(static_cast<double>(m.peakGrowth()) / s.lines);
            }
        }
    }
    return {best(tOurs), best(tRaw), best(tQt), median(peak), median(heap), median(qtPeak)};
}

struct ApplyResult {
    double ours, raw, qt;
};

// Every line of the template's document gets a count, and `inserted` new lines follow.
// qtRuns: how many of the runs Qt's model takes part in (0: none).
ApplyResult measureApply(const TempFolder& work, const std::string& templ, int modified, int inserted, int runs,
                         int qtRuns)
{
    progress("apply: " + grouped(inserted) + " inserted and " + grouped(modified) + " changed lines, " +
             std::to_string(runs) + " runs");
    const double counted = 7;
    std::vector<std::vector<data::Value>> insertedLines;
    insertedLines.reserve(static_cast<std::size_t>(inserted));
    for (int i = 0; i < inserted; ++i)
        insertedLines.push_back(makeLine(kLinesBill, modified + 1 + i));
    const std::string file = work.file("apply.fdb");

    auto verify = [&](const char* who) {
        raw::Database check_(file);
        auto all = check_.rows("select count(*) from PT_SUB where MASTERBILLID = ?", {kLinesBill});
        auto counts = check_.rows("select count(*) from PT_SUB where PT_QTY = 7", {});
        check(all.at(0).at(0).toInt() == modified + inserted && counts.at(0).at(0).toInt() == modified,
              std::string(who) + " did not store every change: " + std::to_string(all.at(0).at(0).toInt()) +
                  " lines, " + std::to_string(counts.at(0).at(0).toInt()) + " counted");
    };
    auto fresh = [&] {
        std::filesystem::remove(file);
        copyDatabase(templ, file);
    };

    std::vector<double> tOurs, tRaw, tQt;
    for (int run = 0; run < runs; ++run) {
        fresh();
        {
            OurLines ours(file, work.file("apply.ini"));
            data::ClientDataSet& ds = ours.lines;
            ds.open();
            check(ds.recordCount() == modified, "the template holds " + std::to_string(ds.recordCount()) + " lines");
            data::Field& qty = ds.fieldByName(QStringLiteral("PT_QTY"));
            ds.first();
            while (!ds.eof()) {
                ds.edit();
                qty.setAsFloat(counted);
                ds.post();
                ds.next();
            }
            std::vector<data::Field*> fields;
            for (const std::string& c : lineColumns())
                fields.push_back(&ds.fieldByName(QString::fromStdString(c)));
            for (const auto& line : insertedLines) {
                ds.append();
                for (std::size_t i = 0; i < line.size(); ++i)
                    fields[i]->setValue(line[i]);
                ds.post();
            }
            Stopwatch w;
            const int refused = ds.applyUpdates(0);
            tOurs.push_back(w.seconds());
            check(refused == 0, "applyUpdates refused " + std::to_string(refused));
        }
        verify("ClientDataSet::applyUpdates");

        fresh();
        {
            raw::Database db(file);
            auto read = db.rows("select " + [] {
                std::string cols;
                for (const std::string& c : lineColumns())
                    cols += (cols.empty() ? "" : ", ") + c;
                return cols;
            }() + " from PT_SUB where MASTERBILLID = ?", {kLinesBill});
            Stopwatch w;
            const std::uint64_t n = db.applyLines(read, counted, insertedLines);
            tRaw.push_back(w.seconds());
            check(n == static_cast<std::uint64_t>(modified + inserted), "raw apply changed " + std::to_string(n));
        }
        verify("the raw client");

        if (run >= qtRuns)
            continue;
        fresh();
        {
            qt::Database db(file);
            db.prepareApply(kLinesBill, counted, insertedLines);
            Stopwatch w;
            db.submit();
            tQt.push_back(w.seconds());
        }
        verify("QSqlTableModel::submitAll");
    }
    std::filesystem::remove(file);
    return {best(tOurs), best(tRaw), tQt.empty() ? 0 : best(tQt)};
}

GenerationResult measureGeneration(const std::string& db, int runs, RecordingMessages& boxes)
{
    raw::Database rawDb(db);
    const auto expected = static_cast<int>(rawDb.fetchAll(kProductSql, productParams()));
    progress("generation: " + grouped(expected) + " lines, " + std::to_string(runs) + " runs");
    Host host(db);
    std::vector<double> tWindow, tRaw;
    for (int run = 0; run < runs; ++run) {
        auto f = host.open();
        f->CDS_PTMaster.insert();
        f->CDS_PTMaster.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("3"));
        settle();
        Stopwatch w;
        f->bsSkinButton1->click();
        settle();
        tWindow.push_back(w.seconds());
        boxes.expectNone("line generation");
        check(f->CDS_PTSUB.recordCount() == expected,
              "the window generated " + std::to_string(f->CDS_PTSUB.recordCount()) + " lines");
        f->CDS_PTMaster.cancel();
        f.reset();
        settle();

        Stopwatch r;
        const std::uint64_t n = rawDb.fetchAll(kProductSql, productParams());
        tRaw.push_back(r.seconds());
        check(n == static_cast<std::uint64_t>(expected), "raw product fetch read " + std::to_string(n));
    }
    return {best(tWindow), best(tRaw), expected};
}

double measureImport(const std::string& db, int lines, int records, int runs, RecordingMessages& boxes)
{
    progress("import: " + grouped(records) + " records into " + grouped(lines) + " lines, " + std::to_string(runs) +
             " runs");
    Host host(db);
    // Every other record is a product the document lists already.
    const int half = records / 2;
    const int step = std::max(1, lines / std::max(1, half));
    std::vector<std::string> products;
    for (int j = 0; j < half; ++j) {
        products.push_back(productId(1 + (j * step) % lines));
        products.push_back(productId(lines + 1 + j));
    }
    writeTerminalRecords(host.folder().file("temppdt.dat"), products, "G01-01");
    std::vector<double> t;
    for (int run = 0; run < runs; ++run) {
        auto f = host.open();
        check(f->CDS_PTSUB.recordCount() == lines, "the document shows " + std::to_string(f->CDS_PTSUB.recordCount()));
        f->CDS_PTMaster.edit();
        settle();
        Stopwatch w;
        f->bsSkinButton2->click();
        settle();
        t.push_back(w.seconds());
        boxes.expectNone("terminal import");
        check(f->CDS_PTSUB.recordCount() == lines + half,
              "the import left " + std::to_string(f->CDS_PTSUB.recordCount()) + " lines");
        f->CDS_PTMaster.cancel();
        f.reset();
        settle();
    }
    return best(t);
}

// Opening the window as the module does, against the raw fetch of what it shows. `painted`: the
// time runs on until the window is shown and painted with it, and closed again.
OpenResult measureOpen(const std::string& db, bool painted, const std::function<void(forms::TFormVarnok&)>& verify,
                       const std::string& rawSql, const std::vector<std::string>& rawParams, std::uint64_t rawRows,
                       int runs, RecordingMessages& boxes)
{
    Host host(db);
    raw::Database rawDb(db);
    std::vector<double> tWindow, tRaw;
    for (int run = 0; run <= runs; ++run) {
        Stopwatch w;
        double t = 0;
        {
            auto f = forms::TFormBaseData::create<forms::TFormVarnok>();
            if (painted) {
                f->show();
                settle();
                f->repaint();
            } else {
                t = w.seconds();
            }
            boxes.expectNone("opening the window");
            verify(*f);
        }
        settle();
        if (painted)
            t = w.seconds();
        Stopwatch r;
        const std::uint64_t n = rawDb.fetchAll(rawSql, rawParams);
        const double tr = r.seconds();
        check(n == rawRows, "raw fetch read " + std::to_string(n));
        if (run > 0) {
            tWindow.push_back(t);
            tRaw.push_back(tr);
        }
    }
    return {best(tWindow), best(tRaw)};
}

// A clerk moving from one document to the next and back, each of `lines` lines: the time from
// the navigation button to the other document shown with its lines and painted, against the
// raw fetch of those lines.
OpenResult measureNavigation(const std::string& db, const std::string (&bills)[2], int lines, int runs,
                             RecordingMessages& boxes)
{
    Host host(db);
    raw::Database rawDb(db);
    auto f = host.open();
    check(f->CDS_PTMaster.locate(QStringLiteral("MASTERBILLID"), data::Value::fromBytes(bills[0])),
          "no document " + bills[0]);
    settle();
    std::vector<double> tWindow, tRaw;
    for (int run = 0; run <= 2 * runs; ++run) {
        const std::string& to = bills[(run + 1) % 2];
        Stopwatch w;
        (run % 2 ? f->dbSBtnPrior : f->dbSBtnNext)->click();
        settle();
        f->repaint();
        const double t = w.seconds();
        boxes.expectNone("moving to another document");
        check(f->CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).value() == data::Value::fromBytes(to),
              "the window did not move to " + to);
        check(f->CDS_PTSUB.recordCount() == lines, "the window shows " + std::to_string(f->CDS_PTSUB.recordCount()));
        Stopwatch r;
        const std::uint64_t n = rawDb.fetchAll(linesSql(), {to});
        const double tr = r.seconds();
        check(n == static_cast<std::uint64_t>(lines), "raw fetch read " + std::to_string(n));
        if (run > 0) {
            tWindow.push_back(t);
            tRaw.push_back(tr);
        }
    }
    return {best(tWindow), best(tRaw)};
}

// Opening the window on a document of `lines` lines while something asks for a paint every
// frame; every other run without telling the window the lines fetched, so without its frames.
AliveResult measureOpenAlive(const std::string& db, int lines, int runs, RecordingMessages& boxes)
{
    Host host(db);
    std::vector<double> shown, quiet, gaps;
    // The first run warms the engine's cache and is not counted.
    for (int run = 0; run <= 2 * runs; ++run) {
        const bool silent = run % 2 == 0;
        Stopwatch w;
        double gap = 0;
        {
            auto f = forms::TFormBaseData::create<forms::TFormVarnok>();
            if (silent)
                f->CDS_PTSUB.onFetchProgress = nullptr;
            std::optional<PaintClock> paints;
            if (!silent)
                paints.emplace(f.get());
            f->show();
            settle();
            f->repaint();
            if (paints)
                gap = paints->longestGap();
            paints.reset();
            boxes.expectNone("opening the window");
            check(f->CDS_PTSUB.recordCount() == lines,
                  "the window shows " + std::to_string(f->CDS_PTSUB.recordCount()) + " lines");
        }
        settle();
        const double t = w.seconds();
        if (run == 0)
            continue;
        (silent ? quiet : shown).push_back(t);
        if (!silent)
            gaps.push_back(gap);
    }
    return {best(shown), best(quiet), median(gaps)};
}

// Moving from one document to the other and back while something asks for a paint every frame;
// every other pair of moves without telling the window the lines fetched.
AliveResult measureMoveAlive(const std::string& db, const std::string (&bills)[2], int lines, int runs,
                             RecordingMessages& boxes)
{
    Host host(db);
    auto f = host.open();
    check(f->CDS_PTMaster.locate(QStringLiteral("MASTERBILLID"), data::Value::fromBytes(bills[0])),
          "no document " + bills[0]);
    settle();
    const auto told = f->CDS_PTSUB.onFetchProgress;
    std::vector<double> shown, quiet, gaps;
    for (int run = 0; run <= 4 * runs; ++run) {
        const std::string& to = bills[(run + 1) % 2];
        // Both ways in both kinds of run; the first move warms the cache and is not counted.
        const bool silent = ((run + 1) / 2) % 2 == 1;
        f->CDS_PTSUB.onFetchProgress = silent ? nullptr : told;
        std::optional<PaintClock> paints;
        if (!silent)
            paints.emplace(f.get());
        Stopwatch w;
        (run % 2 ? f->dbSBtnPrior : f->dbSBtnNext)->click();
        settle();
        f->repaint();
        const double t = w.seconds();
        const double gap = paints ? paints->longestGap() : 0;
        paints.reset();
        boxes.expectNone("moving to another document");
        check(f->CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).value() == data::Value::fromBytes(to),
              "the window did not move to " + to);
        check(f->CDS_PTSUB.recordCount() == lines, "the window shows " + std::to_string(f->CDS_PTSUB.recordCount()));
        if (run == 0)
            continue;
        (silent ? quiet : shown).push_back(t);
        if (!silent)
            gaps.push_back(gap);
    }
    f->CDS_PTSUB.onFetchProgress = told;
    return {best(shown), best(quiet), median(gaps)};
}

// The longest time the window goes without a paint while it posts a new document of `lines`
// lines, with a timer asking for a paint every 16 ms as a running gauge or cursor would; and
// the same post with the window told nothing of its progress, run for run beside it.
PaintGaps measurePaintGaps(const std::string& db, int lines, int runs, RecordingMessages& boxes)
{
    progress("paints: a post of " + grouped(lines) + " lines, " + std::to_string(runs) + " runs");
    std::vector<double> longest, posts, quietPosts;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool quiet = run % 2 == 1;
        const std::string file = db + ".paints.fdb";
        std::filesystem::remove(file);
        copyDatabase(db, file);
        Host host(file);
        auto f = host.open();
        f->CDS_PTMaster.insert();
        {
            data::ControlsDisabled held(f->CDS_PTSUB);
            data::Field& product = f->CDS_PTSUB.fieldByName(QStringLiteral("PROD_ID"));
            for (int i = 1; i <= lines; ++i) {
                f->CDS_PTSUB.append();
                product.setAsString(QString::fromStdString(productId(i)));
            }
            f->CDS_PTSUB.post();
        }
        settle();
        if (quiet)
            f->CDS_PTSUB.onApplyProgress = nullptr;
        PaintClock paints(f.get());
        Stopwatch w;
        f->dbSBtnSave->click();
        settle();
        (quiet ? quietPosts : posts).push_back(w.seconds());
        if (!quiet)
            longest.push_back(paints.longestGap());
        boxes.expectNone("the post of " + grouped(lines) + " lines");
        check(f->CDS_PTMaster.state() == data::DataSetState::Browse, "the document was not posted");
        f.reset();
        settle();
        std::filesystem::remove(file);
    }
    return {median(longest), best(posts), best(quietPosts)};
}

Row ratioRow(std::string what, std::string oursLabel, double ours, std::string refLabel, double ref, double limit,
             const std::string& aim, int runs)
{
    Row r{std::move(what), std::move(oursLabel), ours, std::move(refLabel), ref, ref > 0 ? ours / ref : 0, aim, {}, runs};
    if (limit > 0)
        r.met = r.ratio <= limit;
    return r;
}

int run(int argc, char** argv, const TempFolder& work)
{
    Sizes s;
    std::string only;     // measures picked by name, for working on one of them
    std::string rowsFile; // a child of runSeparately(): the rows go there, not to a table
    bool large = false, quick = false;
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--large")) {
            large = true;
        } else if (!std::strcmp(argv[i], "--quick")) {
            quick = true;
            s.lines /= 10;
            s.inserted /= 10;
            s.modified /= 10;
            s.products /= 10;
            s.records /= 10;
            s.documents /= 10;
            s.postedLines /= 10;
            s.runs = s.slowRuns = s.applyRuns = s.postRuns = 1;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            s.runs = runs = std::max(1, std::atoi(argv[++i]));
            s.slowRuns = std::min(s.runs, s.slowRuns);
            s.applyRuns = std::min(s.runs, s.applyRuns);
            s.postRuns = std::min(s.runs, s.postRuns);
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = std::string(",") + argv[++i] + ",";
        } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
            rowsFile = argv[++i];
        } else {
            std::cerr << "usage: varnok-bench [--large] [--runs N] [--quick] [--only fetch,apply,insert,generate,import,grid,posts,document,paints,open,counts,adjust,plan]\n";
            return 2;
        }
    }
    auto picked = [&](const char* name) { return only.empty() || only.find(std::string(",") + name + ",") != std::string::npos; };

    RecordingMessages boxes;
    if (large) {
        std::vector<Row> rows = runLarge(picked, quick, runs, work, boxes);
        rowsFile.empty() ? printTable(rows) : writeRows(rows, rowsFile);
        return 0;
    }

    // Databases made by the project's own generator and by direct inserts, each when first needed.
    auto made = [&](const std::string& name, const std::function<void(fb::Attachment&)>& fill) {
        const std::string path = work.file(name);
        if (std::filesystem::exists(path))
            return path;
        Stopwatch w;
        fb::Attachment db = createDatabase(path);
        fill(db);
        db.detach();
        progress("made " + name + " in " + seconds(w.seconds(), "s"));
        return path;
    };
    auto linesDb = [&](int lines) {
        return made("lines-" + std::to_string(lines) + ".fdb",
                    [&](fb::Attachment& db) { addDocument(db, kLinesBill, 1, lines); });
    };
    auto productsDb = [&](int products) {
        return made("products-" + std::to_string(products) + ".fdb",
                    [&](fb::Attachment& db) { schema::generateProducts(db, products, 1); });
    };

    std::vector<Row> rows;
    const std::string nLines = grouped(s.lines);
    std::optional<FetchResult> fetch;

    if (picked("fetch")) {
        fetch = measureFetch(s, work, linesDb(s.lines));
        rows.push_back(ratioRow("fetch " + nLines + " lines: ClientDataSet / raw OO API", "CDS", fetch->ours, "raw",
                                fetch->raw, 1.15, "<= 1.15", s.runs));
        rows.push_back(ratioRow("fetch " + nLines + " lines: ClientDataSet / QSqlTableModel", "CDS", fetch->ours, "Qt",
                                fetch->qt, 1.0, "< 1", s.runs));
    }

    if (picked("apply")) {
        const int tenthModified = s.modified / 10, tenthInserted = s.inserted / 10;
        const std::string applied = grouped(s.inserted) + " new + " + grouped(s.modified) + " changed lines";
        // Qt's model takes minutes over the changed lines (see README): it runs once there.
        ApplyResult apply = measureApply(work, linesDb(s.modified), s.modified, s.inserted, s.applyRuns, 1);
        rows.push_back(ratioRow("apply " + applied + ": applyUpdates / raw OO API", "CDS", apply.ours, "raw",
                                apply.raw, 1.5, "<= 1.50", s.applyRuns));
        rows.push_back(ratioRow("apply " + applied + ": applyUpdates / QSqlTableModel", "CDS", apply.ours, "Qt",
                                apply.qt, 1.0, "< 1", 1));
        ApplyResult tenth = measureApply(work, linesDb(tenthModified), tenthModified, tenthInserted, s.runs, 0);
        rows.push_back(ratioRow("apply growth: " + applied + " / a tenth of them", "CDS", apply.ours, "tenth",
                                tenth.ours, 11, "<= 11", s.applyRuns));
        rows.push_back(ratioRow("  the same growth through the raw OO API", "raw", apply.raw, "tenth", tenth.raw, 0, "",
                                s.applyRuns));
    }

    if (picked("insert")) {
        // The new lines alone: what the client side costs without the server's search for
        // each changed line.
        const int tenthInserted = s.inserted / 10;
        // A second each: as many runs as the quick measures (Qt's takes five).
        const std::string newOnly = grouped(s.inserted) + " new lines";
        ApplyResult inserts = measureApply(work, linesDb(0), 0, s.inserted, s.runs, s.slowRuns);
        rows.push_back(ratioRow("apply " + newOnly + ": applyUpdates / raw OO API", "CDS", inserts.ours, "raw",
                                inserts.raw, 1.10, "<= 1.10", s.runs));
        rows.push_back(ratioRow("apply " + newOnly + ": applyUpdates / QSqlTableModel", "CDS", inserts.ours, "Qt",
                                inserts.qt, 1.0, "< 1", s.slowRuns));
        ApplyResult insertsTenth = measureApply(work, linesDb(0), 0, tenthInserted, s.runs, 0);
        rows.push_back(ratioRow("apply growth: " + newOnly + " / a tenth of them", "CDS", inserts.ours, "tenth",
                                insertsTenth.ours, 11, "<= 11", s.runs));
        rows.push_back(ratioRow("  the same growth through the raw OO API", "raw", inserts.raw, "tenth",
                                insertsTenth.raw, 0, "", s.runs));
    }

    if (picked("generate")) {
        // Under a second each now: as many runs as the quick measures.
        GenerationResult big = measureGeneration(productsDb(s.products), s.runs, boxes);
        GenerationResult small = measureGeneration(productsDb(s.products / 10), s.runs, boxes);
        rows.push_back(ratioRow("generate " + grouped(big.lines) + " lines (" + grouped(s.products) +
                                    " products): window / raw fetch",
                                "window", big.window, "raw", big.raw, 1.30, "<= 1.30", s.runs));
        rows.push_back(ratioRow("generate " + grouped(small.lines) + " lines (" + grouped(s.products / 10) +
                                    " products): window / raw fetch",
                                "window", small.window, "raw", small.raw, 2, "<= 2.00", s.runs));
        rows.push_back(ratioRow("generation growth: " + grouped(s.products) + " / " + grouped(s.products / 10) +
                                    " products",
                                "window", big.window, "tenth", small.window, 11, "<= 11", s.runs));
        rows.push_back(ratioRow("  the same growth of the raw fetch", "raw", big.raw, "tenth", small.raw, 0, "", s.runs));
    }

    if (picked("import")) {
        // A tenth of a second each now: as many runs as the other quick measures, or one slow
        // spell of the machine among three decides the row.
        const double big = measureImport(linesDb(s.lines), s.lines, s.records, s.runs, boxes);
        const double small = measureImport(linesDb(s.lines / 10), s.lines / 10, s.records / 10, s.runs, boxes);
        rows.push_back(ratioRow("import " + grouped(s.records) + " records into " + nLines + " lines / a tenth of both",
                                "window", big, "tenth", small, 11, "<= 11", s.runs));
    }

    if (picked("grid")) {
        // The grid told of every single insert: the cost of one may not grow with the lines.
        const int lines = s.lines, inserts = s.lines / 10;
        progress("grid: " + grouped(inserts) + " single inserts into " + grouped(lines) + " lines, " +
                 std::to_string(s.runs) + " runs");
        std::vector<double> big, small;
        for (int run = 0; run < s.runs; ++run) {
            big.push_back(measureGridInserts(lines, inserts));
            small.push_back(measureGridInserts(lines / 10, inserts / 10));
        }
        rows.push_back(ratioRow("grid told of " + grouped(inserts) + " single inserts into " + nLines +
                                    " lines / a tenth of both",
                                "grid", best(big), "tenth", best(small), 11, "<= 11", s.runs));
    }

    if (picked("posts")) {
        // The median of five runs, as in the large run: one lucky quick post alone would decide
        // the least.
        for (Row& r : twoPostsRows(work, productsDb(s.postedLines), s.postedLines, s.postRuns, true, "bench-posts"))
            rows.push_back(std::move(r));
    }

    if (picked("document")) {
        // The window opened on one document of many lines: shown with its lines, painted, closed.
        const std::string db = linesDb(s.lines);
        progress("document: " + nLines + " lines, " + std::to_string(s.runs) + " runs");
        OpenResult open = measureOpen(
            db, true,
            [&](forms::TFormVarnok& f) {
                check(f.CDS_PTSUB.recordCount() == s.lines,
                      "the window shows " + std::to_string(f.CDS_PTSUB.recordCount()) + " lines");
            },
            linesSql(), {kLinesBill}, static_cast<std::uint64_t>(s.lines), s.runs, boxes);
        rows.push_back(ratioRow("open the window on a document of " + nLines + " lines / raw fetch of its lines",
                                "window", open.window, "raw", open.raw, 1.40, "<= 1.40", s.runs));

        // The next document of as many lines, and back: each move fetches the other's lines.
        const std::string bills[2] = {kLinesBill, kNextLinesBill};
        const std::string twoDb = made("two-documents-" + std::to_string(s.lines) + ".fdb", [&](fb::Attachment& a) {
            addDocument(a, bills[0], 1, s.lines);
            addDocument(a, bills[1], s.lines + 1, s.lines);
        });
        progress("document: moving between two documents of " + nLines + " lines, " + std::to_string(s.runs) +
                 " runs each way");
        OpenResult moved = measureNavigation(twoDb, bills, s.lines, s.runs, boxes);
        rows.push_back(ratioRow("move to the next document of " + nLines + " lines / raw fetch of its lines",
                                "window", moved.window, "raw", moved.raw, 0, "", 2 * s.runs));
    }

    if (picked("paints")) {
        // A new document of many lines posted while something asks for a paint every frame.
        const int lines = 2 * s.lines;
        // Five pairs, not three: a frame costs a few per cent of the post, about the spread of
        // the post itself from run to run.
        PaintGaps gaps = measurePaintGaps(linesDb(0), lines, s.runs, boxes);
        rows.push_back(Row{"longest time between two paints while " + grouped(lines) + " lines are posted / 100 ms",
                           "gap", gaps.longest * 1000, "post", gaps.post * 1000, gaps.longest / 0.1, "<= 1",
                           gaps.longest <= 0.1, s.runs, "ms"});
        rows.push_back(ratioRow("the post of " + grouped(lines) + " lines / the same post without the progress",
                                "shown", gaps.post, "quiet", gaps.quietPost, 1.05, "<= 1.05", s.runs));
    }

    if (picked("open")) {
        const std::string db =
            made("documents.fdb", [&](fb::Attachment& a) { addDocuments(a, s.documents, s.linesPerDocument); });
        progress("open: " + grouped(s.documents) + " documents, " + std::to_string(s.runs) + " runs");
        OpenResult open = measureOpen(
            db, false,
            [&](forms::TFormVarnok& f) {
                check(f.CDS_PTMaster.recordCount() == s.documents,
                      "the window read " + std::to_string(f.CDS_PTMaster.recordCount()) + " documents");
            },
            "select * from PT_MASTER", {}, static_cast<std::uint64_t>(s.documents), s.runs, boxes);
        rows.push_back(ratioRow("open the window on " + grouped(s.documents) + " documents / raw fetch of PT_MASTER",
                                "window", open.window, "raw", open.raw, 0, "", s.runs));
    }

    if (picked("counts")) {
        // The count-results window: scans in documents of two sizes, then a save of counts.
        const int scans = s.modified;
        bench::ScanResult found = measureScans(work, linesDb(s.lines), linesDb(s.lines / 10), scans, s.runs);
        rows.push_back(ratioRow("scan " + grouped(scans) + " codes in " + nLines + " lines / in a tenth of them",
                                "results", found.big, "tenth", found.small, 2, "<= 2.00", s.runs));
        SaveResult saved = measureCountSave(work, linesDb(s.lines), s.modified, s.runs);
        rows.push_back(ratioRow("save " + grouped(s.modified) + " changed counts with their entries / raw OO API",
                                "results", saved.ours, "raw", saved.raw, 1.2, "<= 1.20", s.runs));
        rows.push_back(ratioRow("  the same counts / raw OO API setting the lines alone, no entries", "results",
                                saved.ours, "raw", saved.linesOnly, 0, "", s.runs));
    }

    if (picked("adjust")) {
        // A document whose every line differs, each product with a quantity row.
        const std::string templ = work.file("adjust-" + std::to_string(s.lines) + ".fdb");
        fillAdjustment(templ, s.lines);
        progress("made the adjustment's database");
        PairResult adjusted = measureAdjustment(work, templ, s.slowRuns);
        rows.push_back(ratioRow("adjust stock by " + grouped(s.lines) + " differences / raw client", "results",
                                adjusted.ours, "raw", adjusted.raw, 1.5, "<= 1.50", s.slowRuns));
    }

    if (picked("plan")) {
        // The planner over the product master of generation, bare and with ten past counts each.
        const std::string bare = productsDb(s.products), counted = work.file("plan.fdb");
        fillPlan(counted, s.products, 10 * s.products);
        progress("plan: " + grouped(s.products) + " products, " + grouped(10 * s.products) + " past counts");
        const PlanPair classes = measureStockValues(work, bare, s.runs), last = measureStockValues(work, counted, s.runs);
        const PlanPair due = measureDueList(work, counted, s.runs);
        const PlanPair all = measureMaking(work, bare, "", s.slowRuns), some = measureMaking(work, bare, "A01", s.runs);
        const std::string of = " of " + grouped(s.products) + " products", past = " over " + grouped(10 * s.products) +
                                                                                     " past counts";
        rows.push_back(ratioRow("plan: value classes" + of + " / raw fetch", "plan", classes.ours, "raw", classes.raw,
                                1.5, "<= 1.50", s.runs));
        rows.push_back(ratioRow("plan: last counted" + of + past + " / raw fetch", "plan", last.ours, "raw", last.raw,
                                1.5, "<= 1.50", s.runs));
        rows.push_back(ratioRow("plan: due list (" + grouped(due.rows) + ")" + of + past + " / raw fetch", "plan",
                                due.ours, "raw", due.raw, 1.5, "<= 1.50", s.runs));
        rows.push_back(ratioRow("plan: documents of " + grouped(all.rows) + " lines / generation of them, posted",
                                "plan", all.ours, "window", all.raw, 1.3, "<= 1.30", s.slowRuns));
        rows.push_back(ratioRow("plan: documents of " + grouped(some.rows) + " lines (a subclass) / generation of them",
                                "plan", some.ours, "window", some.raw, 1.3, "<= 1.30", s.runs));
    }

    if (fetch) {
        Row peak{"peak memory per fetched line (" + nLines + " lines) / 300 B", "CDS", fetch->peakPerLine, "Qt",
                 fetch->qtPeakPerLine, fetch->peakPerLine / 300, "<= 1", fetch->peakPerLine <= 300, s.runs, "B"};
        rows.push_back(peak);
        Row kept{"heap still held per line after the fetch / 1 KiB", "CDS", fetch->heapPerLine, "", 0,
                 fetch->heapPerLine / 1024, "", {}, s.runs, "B"};
        rows.push_back(kept);
    }

    if (!rowsFile.empty())
        writeRows(rows, rowsFile);
    else
        printTable(rows);
    return 0;
}

const char* const kMeasures[] = {"fetch", "apply", "insert", "generate", "import", "grid", "posts", "document", "paints", "open", "counts", "adjust", "plan"};

// Each measure in a process of its own, one after another: what one leaves behind (a heap grown
// by Qt's model, the engine's caches and threads) would otherwise weigh on the next, and the
// peak memory of the fetch is its own.
int runSeparately(int argc, char** argv)
{
    TempFolder work("varnok-bench-rows");
    std::vector<Row> rows;
    const bool large = std::any_of(argv + 1, argv + argc, [](const char* a) { return !std::strcmp(a, "--large"); });
    const std::vector<std::string> measures =
        large ? largeMeasures() : std::vector<std::string>(std::begin(kMeasures), std::end(kMeasures));
    for (const std::string& measure : measures) {
        const std::string file = work.file(measure + ".rows");
        std::vector<std::string> args(argv + 1, argv + argc);
        for (const char* a : {"--only", measure.c_str(), "--rows", file.c_str()})
            args.emplace_back(a);
        if (!endedWell(startSelf(args, std::string("the measure ") + measure)))
            throw std::runtime_error(std::string("the measure ") + measure + " failed");
        std::vector<Row> part = readRows(file);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // The memory rows last, as in a run of one process.
    std::stable_partition(rows.begin(), rows.end(), [](const Row& r) { return r.unit != "B"; });
    printTable(rows);
    return 0;
}

bool picksMeasures(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--only") || !std::strcmp(argv[i], "--rows"))
            return true;
    return false;
}

} // namespace varnok::bench

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        if (argc > 1 && !std::strcmp(argv[1], "--post-worker")) {
            fb::prepareClientEnvironment();
            return postWorker(argc, argv);
        }
        if (argc > 1 && !std::strcmp(argv[1], "--open-worker")) {
            fb::prepareClientEnvironment();
            return openWorker(argc, argv);
        }
        if (!picksMeasures(argc, argv))
            return runSeparately(argc, argv);
        TempFolder work("varnok-bench");
        // Embedded Classic engines of every process that shares a lock folder share one lock
        // table and look after each other's locks: a test run beside us would take its share of
        // every figure. Our own lock folder keeps them apart; the private root (Classic, as the
        // module runs) stays the usual one.
        const std::string locks = work.file("lock");
        std::filesystem::create_directory(locks);
        std::filesystem::permissions(locks, std::filesystem::perms::owner_all);
        setenv("FIREBIRD_LOCK", locks.c_str(), 1);
        // FIREBIRD and FIREBIRD_LOCK must be in place before Qt's driver loads the client library.
        fb::prepareClientEnvironment();
        QApplication app(argc, argv);
        return run(argc, argv, work);
    } catch (const std::exception& e) {
        std::cerr << "varnok-bench: " << e.what() << std::endl;
        return 1;
    }
}
