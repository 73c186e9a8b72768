// The large run: a million products and documents of a million lines, the size of a
// distribution centre's full count. Every step is set against the raw client and against
// itself at a tenth of the size, side by side in one run.
#include "bench/large.h"

#include "bench/databases.h"
#include "bench/posts.h"
#include "bench/rawclient.h"
#include "bench/results.h"
#include "bench/window.h"

#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/textcodec.h"
#include "documents/core/lines.h"
#include "forms/results/formptresult.h"
#include "report/resultsheets.h"
#include "schema/schema.h"
#include "settings/namedconnection.h"
#include "settings/sidefiles.h"
#include "tools/hostkit/hostkit.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok::bench {

namespace fs = std::filesystem;
namespace results = documents::results;

// These are the names runLarge() asks `picked` about, in the order it runs them. A new measure
// needs its name both here and there.
const std::vector<std::string>& largeMeasures()
{
    static const std::vector<std::string> names{"generate", "post",    "document", "process", "memory", "results-memory",
                                                "results",  "adjust", "report",   "posts"};
    return names;
}

namespace {

// --- the databases ------------------------------------------------------------------------------

// Made on the server side, one EXECUTE BLOCK each: a million rows in seconds, where a million
// statements from the client take minutes. The texts are ASCII of the widths real ones have.
const char* const kProductsBlock =
    "EXECUTE BLOCK (FIRST_N INTEGER = ?, N INTEGER = ?, GOODS VARCHAR(10) = ?) AS "
    "DECLARE I INTEGER; DECLARE R INTEGER; DECLARE ID VARCHAR(20); DECLARE COST DOUBLE PRECISION; "
    "DECLARE LOC VARCHAR(10); "
    "BEGIN "
    "  I = FIRST_N; "
    "  WHILE (I < FIRST_N + N) DO BEGIN "
    "    R = MOD(I * 7919, 1000003); "
    "    ID = 'G' || LPAD(I, 7, '0'); "
    "    COST = ROUND(5 + MOD(R, 50000) / 100.0, 2); "
    "    LOC = 'G' || LPAD(MOD(R, 40) + 1, 2, '0') || '-' || LPAD(MOD(R / 40, 8) + 1, 2, '0'); "
    "    INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, UNITNAME, PUT_IT, PT_CLASS, "
    "      STD_COST, AVG_COST, FLAG, STOCK_QTY, PD_ITEMID, PUT_ID) "
    "      VALUES (:ID, 'Oolong tea 600ml #' || :I, (MOD(:R, 900) + 50) || 'g', '472' || LPAD(:I, 10, '0'), "
    "      'pack', :LOC, 'M', :COST, ROUND(:COST * 1.02, 2), :GOODS, 'Y', 'A01', :LOC); "
    "    INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (:ID, 'W01', MOD(:R, 500)); "
    "    I = I + 1; "
    "  END "
    "END";

// Lines as makeLine() has them: product G0000001..., no count yet.
const char* const kLinesBlock =
    "EXECUTE BLOCK (BILL VARCHAR(20) = ?, FIRST_N INTEGER = ?, N INTEGER = ?) AS "
    "DECLARE I INTEGER; DECLARE R INTEGER; DECLARE COST DOUBLE PRECISION; DECLARE SHELF VARCHAR(10); "
    "BEGIN "
    "  I = FIRST_N; "
    "  WHILE (I < FIRST_N + N) DO BEGIN "
    "    R = MOD(I * 7919, 1000003); "
    "    COST = ROUND(5 + MOD(R, 50000) / 100.0, 2); "
    "    SHELF = 'G' || LPAD(MOD(R, 40) + 1, 2, '0'); "
    "    INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, NOW_QTY, UNITNAME, "
    "      PUT_IT, PT_CLASS, STOCK_ID, STORE_ID, STD_COST, CHG_DATE, CHG_USER, AVG_COST, KEYINTIME, PUT_ID) "
    "      VALUES (:BILL, 'G' || LPAD(:I, 7, '0'), 'Oolong tea 600ml #' || :I, (MOD(:R, 900) + 50) || 'g', "
    "      '471' || LPAD(:I, 10, '0'), MOD(:R, 500), 'pack', :SHELF || '-' || LPAD(MOD(:R / 40, 8) + 1, 2, '0'), "
    "      'M', 'W01', 'S01', :COST, '2024/01/15', 'U01', ROUND(:COST * 1.02, 2), '20240115-10000005', :SHELF); "
    "    I = I + 1; "
    "  END "
    "END";

// Says what else the databases hold: a kept database with another text here is made again.
const char* const kFillings = "products all counted; differences of one over the line's NOW_QTY";

data::Value text(const std::string& s) { return data::Value::fromBytes(s); }

// Fills PRODUCT and STORE_QTY for products 1 to count, in one transaction with their warehouse
// W01. Product 1 has R = 7919, hence a scale of 769g (7919 mod 900 is 719, plus 50) and 419 on
// hand (7919 mod 500).
void addProducts(fb::Attachment& db, int count)
{
    fb::Transaction t(db);
    fb::Statement(db, t, "INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('W01', 'Main')").execute(t, {});
    // The values bind by position to FIRST_N, N and GOODS. GOODS ends up in FLAG and is passed as
    // Big5 bytes.
    fb::Statement(db, t, kProductsBlock)
        .execute(t, {data::Value::fromInt(1), data::Value::fromInt(count), text(data::toBig5(QStringLiteral("商品")))});
    t.commit();
}

// Adds the header and lines first to first + count - 1 in one transaction. With a count of 0 the
// block's loop never runs and only the header is stored, which is what empty() relies on.
void addLines(fb::Attachment& db, const std::string& bill, int first, int count)
{
    fb::Transaction t(db);
    addHeader(db, t, bill);
    fb::Statement(db, t, kLinesBlock).execute(t, {text(bill), data::Value::fromInt(first), data::Value::fromInt(count)});
    t.commit();
}

// A document whose every line differs: each product has a quantity row of its line's quantity
// on hand and is counted once at one more (the server stamps the book on each entry and
// derives the lines).
void addDifferences(fb::Attachment& db, int lines)
{
    // The lines come first, as the products and stock rows below are selected from them. Each of
    // the three steps commits its own transaction, so a failure in a later step leaves the earlier
    // ones stored; made() keeps such a file from being used.
    addLines(db, kLinesBill, 1, lines);
    const data::Value bill = text(kLinesBill);
    fb::Transaction t(db);
    fb::Statement(db, t, "INSERT INTO PRODUCT (PROD_ID) SELECT PROD_ID FROM PT_SUB WHERE MASTERBILLID = ?")
        .execute(t, {bill});
    // The stock is copied from the line itself, so book and line agree before the count. Product 1
    // has 419 on hand and is then counted at 420.
    fb::Statement(db, t,
                  "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) SELECT PROD_ID, 'W01', NOW_QTY FROM PT_SUB "
                  "WHERE MASTERBILLID = ?")
        .execute(t, {bill});
    t.commit();
    countEveryLine(db, kLinesBill, "NOW_QTY + 1");
}

// The databases of the run, each made when first asked for. With a cache folder they are kept
// there between runs, under a name that changes with our tables and with how they are filled.
class Databases {
public:
    // Keeps a reference to `work`, so the temporary folder has to outlive this object.
    explicit Databases(const TempFolder& work)
        : work_(work)
    {
        // Unset or empty means no cache: folder_ stays empty and made() puts the databases into
        // the run's temporary folder.
        const char* cache = std::getenv("VARNOK_BENCH_CACHE");
        if (cache && *cache) {
            // The key is a hash over the schema texts, the two fill blocks and kFillings, so a
            // change to one of them leads to a new folder. A change in the C++ code that fills a
            // database is not seen here; kFillings has to be changed along with it.
            const std::string made = std::string(schema::suiteSql()) + std::string(schema::resultsSql()) +
                                     std::string(schema::planSql()) + kProductsBlock + kLinesBlock + kFillings;
            char key[32];
            std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(made));
            // What else lies in the cache folder is deleted below with all its contents, so the
            // variable has to name a folder used for nothing but this. The exists() test comes
            // first because iterating over a missing folder throws.
            folder_ = fs::path(cache) / key;
            // Databases of other tables or fillings are of no more use.
            if (fs::exists(cache))
                for (const fs::directory_entry& e : fs::directory_iterator(cache))
                    if (e.path() != folder_)
                        fs::remove_all(e.path());
            fs::create_directories(folder_);
        }
    }

    std::string products(int n)
    {
        // The size is part of the name, so the full size and its tenth lie side by side in one
        // folder.
        return made("products-" + std::to_string(n) + ".fdb", [&](fb::Attachment& db) { addProducts(db, n); });
    }
    /// Two documents of n lines each: kLinesBill and kNextLinesBill.
    std::string documents(int n)
    {
        return made("documents-" + std::to_string(n) + ".fdb", [&](fb::Attachment& db) {
            addLines(db, kLinesBill, 1, n);
            addLines(db, kNextLinesBill, n + 1, n);
        });
    }
    /// One document without lines.
    std::string empty()
    {
        return made("empty.fdb", [&](fb::Attachment& db) { addLines(db, kLinesBill, 1, 0); });
    }
    std::string differences(int n)
    {
        return made("differences-" + std::to_string(n) + ".fdb", [&](fb::Attachment& db) { addDifferences(db, n); });
    }
    /// The product master of the default run's posts, by the project's own generator.
    std::string generated(int n)
    {
        return made("generated-" + std::to_string(n) + ".fdb",
                    [&](fb::Attachment& db) { schema::generateProducts(db, n, 1); });
    }

private:
    // Returns the path of a ready database. One already there is reused if current() accepts it;
    // otherwise it is removed and filled anew. The time this takes is reported as progress and is
    // not part of a measure, as callers have the path before their clocks start.
    std::string made(const std::string& name, const std::function<void(fb::Attachment&)>& fill)
    {
        const fs::path path = (folder_.empty() ? work_.path() : folder_) / name;
        if (fs::exists(path) && current(path.string()))
            return path.string();
        fs::remove(path);
        // Filled under another name and renamed only when complete. A run stopped halfway leaves a
        // .part file, which the next run removes, and never a half-filled database under the final
        // name.
        const std::string part = path.string() + ".part";
        fs::remove(part);
        Stopwatch w;
        {
            // The scope ends the attachment before the rename, so the file is not moved while it
            // is still open here.
            fb::Attachment db = createDatabase(part);
            fill(db);
            db.detach();
        }
        fs::rename(part, path);
        progress("made " + name + " in " + std::to_string(static_cast<int>(w.seconds())) + " s");
        return path.string();
    }

    // A kept database lacking an addition of ours is made again.
    static bool current(const std::string& path)
    {
        // An empty result from upgradeSchema() counts as up to date. A non-empty one, or an
        // exception such as a file that cannot be attached, makes made() delete the file and fill
        // it again.
        try {
            fb::ConnectParams p;
            p.database = path;
            fb::Attachment db = fb::Attachment::connect(p);
            const bool same = schema::upgradeSchema(db).empty();
            db.detach();
            return same;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Where the databases go when there is no cache folder. Not owned.
    const TempFolder& work_;
    // The cache subfolder named by the key, or empty without a cache.
    fs::path folder_;
};

// --- processes ----------------------------------------------------------------------------------

// Runs `args` (args[0] a program on PATH) with its output thrown away; the seconds it took.
double timeProcess(const std::vector<std::string>& args, const std::string& what)
{
    // A copy, because posix_spawnp takes pointers to non-const characters. `cargs` points into
    // these strings, so they must not be changed or moved until the child is started.
    std::vector<std::string> all = args;
    std::vector<char*> cargs;
    for (std::string& a : all)
        cargs.push_back(a.data());
    // The argument list has to end with a null pointer.
    cargs.push_back(nullptr);
    posix_spawn_file_actions_t out;
    posix_spawn_file_actions_init(&out);
    // Only standard output is redirected; errors the program writes to standard error still
    // appear.
    posix_spawn_file_actions_addopen(&out, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Started after the arguments and redirections are prepared and read after endedWell(), so it
    // covers the start of the child and the wait for its end.
    Stopwatch w;
    pid_t child = 0;
    // Returns an error number, not -1 with errno, so 0 is the one value that means started.
    const int started = posix_spawnp(&child, cargs[0], &out, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&out);
    check(started == 0, "cannot start " + what);
    check(endedWell(child), what + " failed");
    return w.seconds();
}

// --- the measures -------------------------------------------------------------------------------

struct Sizes {
    // The full sizes. runLarge() divides the counts by ten for a quick run, so they should stay
    // multiples of a hundred for the tenths to come out even.
    int lines = 1000000;
    int runs = 3;
    int postRuns = 5;          // the concurrent posts: the median of these
    int postedLines = 18000;   // each of two workstations
    int scans = 10000;
    int savedCounts = 100000;
    int reported = 100000;     // differences of the larger report
    int tenth() const { return lines / 10; }
};

// Seconds throughout. The return of measureGeneratedPost() fills the members by position, so their
// order matters.
struct PostFigures {
    double post = 0, quietPost = 0, raw = 0, generation = 0, generationGap = 0, postGap = 0;
};

// A new document generated from every product and posted (F8), while something asks for a
// paint every frame; every other run without the post's progress. The raw OO API then inserts
// the rows the post stored into a fresh copy.
PostFigures measureGeneratedPost(const TempFolder& work, const std::string& templ, int runs, RecordingMessages& boxes)
{
    std::vector<double> posts, quiet, raw, generations, genGaps, postGaps;
    const std::string file = work.file("post.fdb");
    // Even rounds are shown, odd ones silent, which spreads slow moments of the machine over both.
    // With runs = 3 there are six rounds: 0, 2 and 4 give the post, its gaps and the raw insert,
    // while 1, 3 and 5 give only the quiet post.
    for (int run = 0; run < 2 * runs; ++run) {
        const bool silent = run % 2 == 1;
        fs::remove(file);
        // Each round starts from a fresh copy of the template, so no post meets the documents of
        // an earlier one and the template itself stays unchanged.
        copyDatabase(templ, file);
        std::string bill;
        {
            Host host(file);
            auto f = host.open();
            f->CDS_PTMaster.insert();
            f->CDS_PTMaster.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("3"));
            settle();
            {
                // Lives only for this scope, so the gap measured for the generation does not run
                // on into the checks and the post that follow.
                PaintClock paints(f.get());
                Stopwatch w;
                f->bsSkinButton1->click();
                settle();
                // Taken in silent rounds too, as the progress is switched off only after the
                // generation. With runs = 3 the best generation is therefore picked from six.
                generations.push_back(w.seconds());
                if (!silent)
                    genGaps.push_back(paints.longestGap());
            }
            boxes.expectNone("line generation");
            // A post of no lines would look very fast, so an empty generation ends the run here.
            check(f->CDS_PTSUB.recordCount() > 0, "the window generated no lines");
            if (silent)
                f->CDS_PTSUB.onApplyProgress = nullptr;
            {
                // A new clock for the post alone; its gaps are kept apart from those of the
                // generation.
                PaintClock paints(f.get());
                Stopwatch w;
                f->dbSBtnSave->click();
                settle();
                (silent ? quiet : posts).push_back(w.seconds());
                if (!silent)
                    postGaps.push_back(paints.longestGap());
            }
            boxes.expectNone("the post");
            // A data set still inserting or editing would mean the click stored nothing and the
            // time is worthless.
            check(f->CDS_PTMaster.state() == data::DataSetState::Browse, "the document was not posted");
            // Copied into a string of our own while the window still exists; the raw client finds
            // the stored rows by it.
            bill = std::string(f->CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).value().bytes());
            // The window goes before the host, and both before the file is read by the raw client
            // and removed.
            f.reset();
            settle();
        }
        if (silent)
            continue;
        // Names the columns in the order of lineColumns(), so the rows read back have the same
        // layout as those of makeLine().
        std::string columns;
        for (const std::string& c : lineColumns())
            columns += (columns.empty() ? "" : ", ") + c;
        std::vector<std::vector<data::Value>> stored;
        {
            // Read in a scope of its own, so this connection is gone before the file is removed
            // and replaced.
            raw::Database db(file);
            stored = db.rows("select " + columns + " from PT_SUB where MASTERBILLID = ?", {bill});
        }
        fs::remove(file);
        // The raw insert also starts from the template, without the document just posted.
        // Otherwise the same rows would be stored a second time, next to the first.
        copyDatabase(templ, file);
        {
            raw::Database db(file);
            // Started after the connection is open, so only the insert is timed.
            Stopwatch w;
            const std::uint64_t n = db.applyLines({}, 0, stored);
            raw.push_back(w.seconds());
            check(n == stored.size(), "the raw client inserted " + std::to_string(n));
        }
    }
    fs::remove(file);
    // Times take the best run, as the one least disturbed. Gaps take the median, so that one lucky
    // or unlucky run does not decide them.
    return {best(posts), best(quiet), best(raw), best(generations), median(genGaps), median(postGaps)};
}

// The count-results window opened on the first document, shown and painted, and closed, against
// the raw fetch of its lines; every other open without telling the window the lines read,
// while something asks for a paint every frame.
struct ResultsOpen {
    // Both members hold the same best shown time: `open` sets it against the raw fetch, `alive`
    // against the quiet open and the paint gap.
    OpenResult open;
    AliveResult alive;
};
ResultsOpen measureResultsOpen(const std::string& db, int lines, int runs)
{
    Host host(db);
    hostkit::writePermissionTable(host.folder().file(settings::kPermissionTableFile),
                                  {{"FormPtResult"}, {forms::TFormPtResult::kManagerRow}});
    // One connection serves all rounds and is opened here, outside the timing of the raw fetch.
    raw::Database rawDb(db);
    std::vector<double> shown, quiet, gaps, tRaw;
    // The first run warms the engine's cache and is not counted.
    for (int run = 0; run <= 2 * runs; ++run) {
        // Here the even rounds are the silent ones, as round 0 is thrown away. With runs = 3,
        // rounds 1, 3 and 5 are shown and 2, 4 and 6 silent, three of each.
        const bool silent = run % 2 == 0;
        Stopwatch w;
        double gap = 0;
        {
            auto f = forms::TFormBaseData::create<forms::TFormPtResult>();
            // Cleared before show(), so a silent round runs without the callback from the start.
            if (silent)
                f->onReading() = nullptr;
            // Exists in shown rounds only. Declared after the window, it is destroyed before it
            // and does not outlive the widget it was given.
            std::optional<PaintClock> paints;
            if (!silent)
                paints.emplace(f.get());
            f->show();
            settle();
            f->repaint();
            if (paints)
                gap = paints->longestGap();
            check(f->lines().size() == lines, "the results window shows " + std::to_string(f->lines().size()));
        }
        settle();
        // Read after the inner scope, so the time includes destroying the window and the settle()
        // after it, not just the opening.
        const double t = w.seconds();
        if (run == 0)
            continue;
        (silent ? quiet : shown).push_back(t);
        if (silent)
            continue;
        gaps.push_back(gap);
        // The raw fetch follows a shown open of the same round, so both read the database in a
        // similar state of the cache.
        Stopwatch r;
        const std::uint64_t n = rawDb.fetchAll(linesSql(), {kLinesBill});
        tRaw.push_back(r.seconds());
        check(n == static_cast<std::uint64_t>(lines), "raw fetch read " + std::to_string(n));
    }
    return {{best(shown), best(tRaw)}, {best(shown), best(quiet), median(gaps)}};
}

// The difference report of the database's document written to a PDF, read and painted.
double measureReport(const TempFolder& work, const std::string& db, int differences, int runs)
{
    // Every run opens its own connection, before the clock starts. The time covers loading the
    // report from the database and writing the PDF, together with the two cheap checks between
    // them.
    std::vector<double> t;
    for (int run = 0; run < runs; ++run) {
        data::Connection c;
        const std::string ini = work.file("report-connections.ini");
        hostkit::writeConnections(ini, db);
        // Left set: the report's lines open a second connection from the same entry.
        setenv("VARNOK_CONNECTIONS", ini.c_str(), 1);
        c.open(settings::namedConnection("Tolmar"));
        const QString pdf = QString::fromStdString(work.file("differences.pdf"));
        Stopwatch w;
        auto report = report::loadDifferenceReport(c, QString::fromLatin1(kLinesBill));
        check(report.has_value(), "no difference report");
        // The caller passes how many differences the database was made with, so a report that
        // drops lines fails instead of looking fast.
        check(static_cast<int>(report->lines.size()) == differences,
              "the report lists " + std::to_string(report->lines.size()) + " differences");
        QString error;
        check(report::writeDifferencePdf(*report, pdf, &error), "the PDF: " + error.toStdString());
        t.push_back(w.seconds());
        c.close();
        // Removed so that each run writes a new file and does not overwrite the last one.
        fs::remove(pdf.toStdString());
    }
    return best(t);
}

// Binary megabytes, so the limit of 300 MB in the memory rows is 314572800 bytes.
double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The two sizes differ by a factor of ten, so work that grows evenly with the lines gives about
// 10. The limit of 11 leaves a tenth for noise: 10.5 s against 1.0 s passes, 12 s does not.
Row growthRow(const std::string& what, double big, double small, int runs)
{
    return ratioRow(what, "whole", big, "tenth", small, 11, "<= 11", runs);
}

// Both times come in as seconds and are shown in milliseconds. A gap of 0.08 gives 80 ms, a ratio
// of 0.8 and a pass; 0.12 gives 120 ms, 1.2 and a failure. The step is the whole operation's time,
// shown for comparison only.
Row gapRow(const std::string& what, double gap, double step, int runs)
{
    return Row{"longest time between two paints " + what + " / 100 ms", "gap", gap * 1000, "step", step * 1000,
               gap / 0.1, "<= 1", gap <= 0.1, runs, "ms"};
}

} // namespace

// The child's side of the "process" measure, which starts this program with --open-worker, the
// database and the number of lines. It opens the window once, paints, checks and closes; the
// parent does the timing.
int openWorker(int argc, char** argv)
{
    if (argc != 4)
        throw std::runtime_error("usage: varnok-bench --open-worker DATABASE LINES");
    // Has to exist before the first widget and outlive the last, so it is declared ahead of the
    // host and the window.
    QApplication app(argc, argv);
    RecordingMessages boxes;
    Host host(argv[2]);
    auto f = host.open();
    f->repaint();
    boxes.expectNone("opening the window");
    // A count that is not a number reads as 0 and so fails against a document with lines.
    check(f->CDS_PTSUB.recordCount() == std::atoi(argv[3]),
          "the window shows " + std::to_string(f->CDS_PTSUB.recordCount()) + " lines");
    // Closing the window is part of what the parent times, so it is done here in order and not
    // left to the end of the process.
    f.reset();
    settle();
    return 0;
}

// Runs the measures that `picked` accepts and returns their rows in the order of largeMeasures().
// Most take two sizes: the larger is set against a raw client, and against the smaller for growth.
// The check() calls between them guard against a step that did less work than the row claims.
std::vector<Row> runLarge(const std::function<bool(const char*)>& picked, bool quick, int runs,
                          const TempFolder& work, RecordingMessages& boxes)
{
    Sizes s;
    // A tenth of everything and a single run, so quick rows still compare two sizes a factor of
    // ten apart: 100000 lines and 10000.
    if (quick) {
        s.lines /= 10;
        s.postedLines /= 10;
        s.scans /= 10;
        s.savedCounts /= 10;
        s.reported /= 10;
        s.postRuns = 1;
        s.runs = 1;
    }
    // Applied after the quick settings, so a given number of runs wins over them. It leaves
    // postRuns alone: quick with runs = 4 repeats the measures four times but the concurrent posts
    // once.
    if (runs > 0)
        s.runs = runs;
    const int big = s.lines, small = s.tenth();
    const std::string nBig = grouped(big), nSmall = grouped(small);
    // Makes nothing yet. A database is filled when a picked measure first asks for it, so leaving
    // out a measure saves its preparation too.
    Databases dbs(work);
    std::vector<Row> rows;

    if (picked("generate")) {
        progress("generation from " + nBig + " and " + nSmall + " products, " + std::to_string(s.runs) + " runs");
        // The database path is an argument, so it is ready before measureGeneration() begins and
        // its making is not timed there.
        GenerationResult b = measureGeneration(dbs.products(big), s.runs, boxes);
        GenerationResult t = measureGeneration(dbs.products(small), s.runs, boxes);
        // Every product should give one line; fewer would make the comparison with the raw fetch
        // meaningless.
        check(b.lines == big, "the generation made " + std::to_string(b.lines) + " lines");
        rows.push_back(ratioRow("generate " + nBig + " lines: window / raw fetch of its query", "window", b.window,
                                "raw", b.raw, 1.30, "<= 1.30", s.runs));
        rows.push_back(growthRow("  generation growth: " + nBig + " / " + nSmall + " lines", b.window, t.window, s.runs));
    }

    if (picked("post")) {
        progress("post of " + nBig + " and " + nSmall + " generated lines, " + std::to_string(s.runs) +
                 " runs with and without the progress");
        // The databases passed here serve as templates. The posts go into copies in the work
        // folder, so the same files can be used again by other measures and later runs.
        PostFigures b = measureGeneratedPost(work, dbs.products(big), s.runs, boxes);
        PostFigures t = measureGeneratedPost(work, dbs.products(small), s.runs, boxes);
        rows.push_back(ratioRow("post " + nBig + " generated lines (F8) / raw OO API insert of the same rows", "window",
                                b.post, "raw", b.raw, 1.15, "<= 1.15", s.runs));
        rows.push_back(growthRow("  post growth: " + nBig + " / " + nSmall + " lines", b.post, t.post, s.runs));
        // Showing progress may cost at most a twentieth: if the quiet post takes 20 s, the shown
        // one may take 21 s.
        rows.push_back(ratioRow("  the post of " + nBig + " lines / the same without its progress", "shown", b.post,
                                "quiet", b.quietPost, 1.05, "<= 1.05", s.runs));
        rows.push_back(gapRow("while " + nBig + " lines are generated", b.generationGap, b.generation, s.runs));
        rows.push_back(gapRow("while " + nBig + " lines are posted", b.postGap, b.post, s.runs));
    }

    if (picked("document")) {
        // The first is the document the raw fetch reads; the second is there to move to and back
        // from.
        const std::string bills[2] = {kLinesBill, kNextLinesBill};
        // Used for both sizes, so the two figures of the growth row come from exactly the same
        // steps.
        auto open = [&](int n) {
            progress("document: the window opened on " + grouped(n) + " lines, " + std::to_string(s.runs) + " runs");
            return measureOpen(
                dbs.documents(n), true,
                [&](forms::TFormVarnok& f) {
                    check(f.CDS_PTSUB.recordCount() == n,
                          "the window shows " + std::to_string(f.CDS_PTSUB.recordCount()) + " lines");
                },
                linesSql(), {kLinesBill}, static_cast<std::uint64_t>(n), s.runs, boxes);
        };
        auto move = [&](int n) {
            progress("document: moving between two documents of " + grouped(n) + " lines, " +
                     std::to_string(s.runs) + " runs each way");
            // Both documents have n lines, so a move costs the same reading in either direction.
            return measureNavigation(dbs.documents(n), bills, n, s.runs, boxes);
        };
        OpenResult b = open(big), t = open(small);
        rows.push_back(ratioRow("open the window on " + nBig + " lines / raw fetch of its lines", "window", b.window,
                                "raw", b.raw, 1.40, "<= 1.40", s.runs));
        rows.push_back(growthRow("  open growth: " + nBig + " / " + nSmall + " lines", b.window, t.window, s.runs));
        // Each run moves there and back, so the rows of the moves count 2 * s.runs.
        OpenResult mb = move(big), mt = move(small);
        rows.push_back(growthRow("move to the next document and back: " + nBig + " / " + nSmall + " lines", mb.window,
                                 mt.window, 2 * s.runs));
        rows.push_back(ratioRow("  the move of " + nBig + " lines / raw fetch of its lines", "window", mb.window, "raw",
                                mb.raw, 0, "", 2 * s.runs));
        // The window alive: drawn while it reads the lines, and no slower for it.
        progress("document: the window opened on and moving between documents of " + nBig +
                 " lines, with and without their progress, " + std::to_string(s.runs) + " runs each");
        // These opens are measured apart from the ones above, as here every other one goes without
        // its progress; the earlier figures are not mixed in.
        const AliveResult opened = measureOpenAlive(dbs.documents(big), big, s.runs, boxes);
        const AliveResult moved = measureMoveAlive(dbs.documents(big), bills, big, s.runs, boxes);
        rows.push_back(gapRow("while the window opens on " + nBig + " lines", opened.gap, opened.shown, s.runs));
        rows.push_back(ratioRow("  the open of " + nBig + " lines / the same without its progress", "shown",
                                opened.shown, "quiet", opened.quiet, 1.05, "<= 1.05", s.runs));
        rows.push_back(gapRow("while it moves to the next document of " + nBig + " lines and back", moved.gap,
                              moved.shown, 2 * s.runs));
        rows.push_back(ratioRow("  the move of " + nBig + " lines / the same without its progress", "shown",
                                moved.shown, "quiet", moved.quiet, 1.05, "<= 1.05", 2 * s.runs));
    }

    if (picked("process")) {
        // The window as a whole process: started, shown with the lines, painted, closed and
        // ended; against isql-fb printing the same lines.
        const std::string db = dbs.documents(big);
        progress("process: " + nBig + " lines, " + std::to_string(s.runs) + " runs");
        // The statement goes through a file because isql-fb takes its input with -i. It selects by
        // the same bill that the window opens on.
        const std::string script = work.file("lines.sql");
        {
            std::ofstream out(script);
            out << "select * from PT_SUB where MASTERBILLID = '" << kLinesBill << "';\n";
        }
        std::vector<double> ours, isql;
        // One round more than asked for: round 0 finds the files and libraries cold and is dropped
        // below, so s.runs = 3 means four rounds and three figures.
        for (int run = 0; run <= s.runs; ++run) {
            Stopwatch w;
            // The whole life of the child is inside the clock, from its start to its end,
            // including loading the libraries.
            check(endedWell(startSelf({"--open-worker", db, std::to_string(big)}, "the window's process")),
                  "the window's process failed");
            const double t = w.seconds();
            // Run right after the window in the same round and on the same file, so both find the
            // system in a similar state.
            const double ti = timeProcess({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, db}, "isql-fb");
            if (run > 0) {
                ours.push_back(t);
                isql.push_back(ti);
            }
        }
        rows.push_back(ratioRow("the window on " + nBig + " lines as a whole process / isql-fb printing them",
                                "process", best(ours), "isql", best(isql), 1.40, "<= 1.40", s.runs));
    }

    if (picked("memory")) {
        // Resident memory of this process (Qt, the engine, the window) with the window on a
        // document without lines, and then on one of a million.
        progress("memory: the window on no lines and on " + nBig + " lines");
        // Both databases are asked for before the first probe, so filling them cannot fall between
        // a probe's start and its reading.
        const std::string none = dbs.empty(), full = dbs.documents(big);
        double empty = 0, all = 0, growth = 0;
        {
            // Qt, the engine and the window's first use loaded, as in the module.
            Host host(none);
            auto f = host.open();
            f->repaint();
            f.reset();
            settle();
        }
        {
            // The window again, now that Qt and the engine are loaded: its own cost.
            Host host(none);
            // Started after the host is set up and before the window is opened, so the growth is
            // that of the window with its data.
            MemoryProbe m;
            m.start();
            auto f = host.open();
            f->repaint();
            check(f->CDS_PTSUB.recordCount() == 0, "the empty document shows lines");
            // Read while the window still exists, after it has painted. This is the window's cost
            // without lines, shown next to the total for comparison.
            empty = megabytes(m.peakGrowth());
            f.reset();
            settle();
        }
        {
            Host host(full);
            MemoryProbe m;
            m.start();
            auto f = host.open();
            f->repaint();
            check(f->CDS_PTSUB.recordCount() == big, "the window shows " + std::to_string(f->CDS_PTSUB.recordCount()));
            // Kept in bytes, unlike `all`, because it is divided by the number of lines below: a
            // growth of 200000000 bytes over 1000000 lines is 200 B a line.
            growth = static_cast<double>(m.peakGrowth());
            all = megabytes(MemoryProbe::peakResident());
            f.reset();
            settle();
        }
        // The limit is on the whole process, not on the growth: 240 MB gives a ratio of 0.8 and
        // passes.
        rows.push_back(Row{"the window holding " + nBig + " lines: peak resident in all / 300 MB", "resident", all,
                           "no lines", empty, all / 300, "<= 1", all <= 300, 1, "MB"});
        // A figure for information: it has no second value, no limit and no verdict.
        rows.push_back(Row{"  of which per line", "line", growth / big, "", 0, 0, "", {}, 1, "B"});
    }

    if (picked("results-memory")) {
        // Resident memory of this process with the results window on a million lines, opened
        // once, as the count window's row measures it.
        progress("results-memory: the results window on " + nBig + " lines");
        Host host(dbs.documents(big));
        // Written before the window is created, for the same form and row as in
        // measureResultsOpen(), so both measures open it under the same permissions.
        hostkit::writePermissionTable(host.folder().file(settings::kPermissionTableFile),
                                      {{"FormPtResult"}, {forms::TFormPtResult::kManagerRow}});
        {
            auto f = forms::TFormBaseData::create<forms::TFormPtResult>();
            f->show();
            settle();
            f->repaint();
            check(f->lines().size() == big, "the results window shows " + std::to_string(f->lines().size()));
        }
        settle();
        // Read after the window is gone, so it relies on peakResident() giving the highest value
        // reached and not the present one.
        const double all = megabytes(MemoryProbe::peakResident());
        rows.push_back(Row{"the results window holding " + nBig + " lines: peak resident in all / 300 MB", "resident",
                           all, "", 0, all / 300, "<= 1", all <= 300, 1, "MB"});
    }

    if (picked("results")) {
        auto open = [&](int n) {
            progress("results: the window opened on " + grouped(n) + " lines, " + std::to_string(s.runs) + " runs");
            return measureResultsOpen(dbs.documents(n), n, s.runs);
        };
        // Kept whole, since the gap and progress rows below need its `alive` part. Of the smaller
        // size only the open times are used.
        const ResultsOpen opened = open(big);
        const OpenResult& b = opened.open;
        const OpenResult t = open(small).open;
        rows.push_back(ratioRow("open the results window on " + nBig + " lines / raw fetch of its lines", "results",
                                b.window, "raw", b.raw, 1.5, "<= 1.50", s.runs));
        rows.push_back(growthRow("  results window growth: " + nBig + " / " + nSmall + " lines", b.window, t.window,
                                 s.runs));
        rows.push_back(gapRow("while the results window opens on " + nBig + " lines", opened.alive.gap,
                              opened.alive.shown, s.runs));
        rows.push_back(ratioRow("  the open of " + nBig + " lines / the same without its progress", "shown",
                                opened.alive.shown, "quiet", opened.alive.quiet, 1.05, "<= 1.05", s.runs));
        progress("results: " + grouped(s.scans) + " scans into " + nBig + " and " + nSmall + " lines");
        // The number of scans is the same in both documents, unlike in the growth rows. A search
        // that walked through the lines would take about ten times as long in the larger one, so a
        // limit of 2 tells the two apart.
        ScanResult scans = measureScans(work, dbs.documents(big), dbs.documents(small), s.scans, s.runs);
        rows.push_back(ratioRow("scan " + grouped(s.scans) + " codes in " + nBig + " lines / in " + nSmall, "results",
                                scans.big, "tenth", scans.small, 2, "<= 2.00", s.runs));
        progress("results: saving " + grouped(s.savedCounts) + " counts in " + nBig + " lines");
        SaveResult saved = measureCountSave(work, dbs.documents(big), s.savedCounts, s.runs);
        // Counts and lines both shrink by ten, 10000 in 100000 against 100000 in 1000000, so the
        // growth row's limit of 11 fits here as well.
        SaveResult savedTenth = measureCountSave(work, dbs.documents(small), s.savedCounts / 10, s.runs);
        rows.push_back(ratioRow("save " + grouped(s.savedCounts) + " counts in " + nBig +
                                    " lines with their entries / raw OO API",
                                "results", saved.ours, "raw", saved.raw, 1.2, "<= 1.20", s.runs));
        rows.push_back(growthRow("  save growth: " + grouped(s.savedCounts) + " in " + nBig + " / " +
                                     grouped(s.savedCounts / 10) + " in " + nSmall,
                                 saved.ours, savedTenth.ours, s.runs));
    }

    if (picked("adjust")) {
        progress("adjust: " + nBig + " and " + nSmall + " differences, " + std::to_string(s.runs) + " runs");
        // Every line of these databases differs by one, so `big` lines are `big` adjustments.
        PairResult b = measureAdjustment(work, dbs.differences(big), s.runs);
        PairResult t = measureAdjustment(work, dbs.differences(small), s.runs);
        rows.push_back(ratioRow("adjust stock by " + nBig + " differences / raw client", "results", b.ours, "raw", b.raw,
                                1.5, "<= 1.50", s.runs));
        rows.push_back(growthRow("  adjustment growth: " + nBig + " / " + nSmall + " differences", b.ours, t.ours,
                                 s.runs));
    }

    if (picked("report")) {
        // With these sizes the larger report has as many differences as the smaller adjustment,
        // 100000, so both ask for the same database file and it is made only once.
        const int many = s.reported, few = s.reported / 10;
        progress("report: " + grouped(many) + " and " + grouped(few) + " differences to PDF");
        const double b = measureReport(work, dbs.differences(many), many, s.runs);
        const double t = measureReport(work, dbs.differences(few), few, s.runs);
        // The same limit as in growthRow(), written out because the sizes come from s.reported and
        // not from the number of lines.
        rows.push_back(ratioRow("difference report to PDF: " + grouped(many) + " / " + grouped(few) + " differences",
                                "report", b, "tenth", t, 11, "<= 11", s.runs));
    }

    // Takes its own number of runs, postRuns, and products from generated() instead of the
    // server-side block. It adds as many rows as twoPostsRows() returns.
    if (picked("posts")) {
        // The median of the runs, since one lucky quick run alone would decide the least.
        for (Row& r : twoPostsRows(work, dbs.generated(s.postedLines), s.postedLines, s.postRuns, true,
                                   "bench-large-posts"))
            rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace varnok::bench
