// The count-results window's reports: the recount sheet and the difference report, written to
// PDF by the report program on a demo database and read back with pdftotext.
#include "report/loadreport.h"
#include "report/resultsheets.h"
#include "settings/namedconnection.h"
#include "tests/report/reportfixture.h"

#include "data/sql/sqlprovider.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace varnok;
using test::pdfText;
using test::ReportHost;

namespace {

// The count document used throughout these tests. It goes into SQL as Big5 bytes through
// test::big5, but onto the report program's command line as plain text. Tests may rewrite its
// lines freely, because each ReportHost brings a demo database of its own.
const QString kDemo = QStringLiteral("202403010001");

// One line of the document as the tests need it to work out expected figures: the keys that
// PT_RECOUNT and PT_COUNT rows carry, the book quantity (NOW_QTY) and the unit cost (AVG_COST, or
// STD_COST where that is null).
struct DemoLine {
    QString product;
    QString warehouse;
    QString location;
    double onHand;
    double cost;
};

// The demo document's first lines with a quantity on hand and a cost, by product.
std::vector<DemoLine> demoLines(int n)
{
    // The name resolves through the connections file that ReportHost points this process at, so a
    // ReportHost must be alive before demoLines is called.
    data::Connection c;
    c.open(settings::namedConnection("Tolmar"));
    // Only products that stand once in the document are taken. The tests update lines by PROD_ID
    // alone and look for the product code in the PDF text, so a product on two lines would change
    // both and blur what was found. Quantity and cost must be above zero for a difference to have
    // a value.
    data::SqlProvider lines(c,
                            QStringLiteral("select first %1 PROD_ID, COALESCE(STOCK_ID, ''), COALESCE(NULLIF(PUT_ID, ''), "
                                           "PUT_IT, ''), NOW_QTY, COALESCE(AVG_COST, STD_COST, 0) from PT_SUB "
                                           "where MASTERBILLID = ? and NOW_QTY > 0 and COALESCE(AVG_COST, STD_COST, 0) > 0 "
                                           "and PROD_ID in (select PROD_ID from PT_SUB where MASTERBILLID = ? "
                                           "group by PROD_ID having count(*) = 1) order by PROD_ID")
                                .arg(n),
                            false);
    std::vector<DemoLine> out;
    // Columns are read by position, so this order must follow the select list. Both placeholders
    // take the document number, one for the lines and one for the subquery. The result may hold
    // fewer than n rows, which is why callers assert the size before they index.
    for (const std::vector<data::Value>& row : lines.fetch({}, {test::big5(kDemo), test::big5(kDemo)}).rows)
        out.push_back({data::fromBig5(row[0].bytes()), data::fromBig5(row[1].bytes()), data::fromBig5(row[2].bytes()),
                       row[3].toDouble(), row[4].toDouble()});
    return out;
}

// Records a counted quantity straight on the document line, with no ledger entry. ER_QTY is
// counted less on hand, a null on hand taken as 0: counting 11 where the book says 12 stores -1.
// The row is found by product alone, which holds for lines from demoLines.
void count(ReportHost& host, const DemoLine& l, double counted)
{
    host.exec(QStringLiteral("update PT_SUB set PT_QTY = ?, ER_QTY = ? - COALESCE(NOW_QTY, 0) where MASTERBILLID = ? "
                             "and PROD_ID = ?"),
              {data::Value::fromDouble(counted), data::Value::fromDouble(counted), test::big5(kDemo),
               test::big5(l.product)});
}

TEST(ResultsReports, TheRecountSheetListsOnlyTheMarkedLinesAndNoQuantities)
{
    ReportHost host;
    const std::vector<DemoLine> lines = demoLines(4);
    ASSERT_EQ(lines.size(), 4u);
    // Before any mark the sheet says that no line is marked, not that the document has none.
    const QString unmarked = host.file("unmarked.pdf");
    // This run has to come before the inserts below, while PT_RECOUNT holds no mark made by the
    // test.
    ASSERT_EQ(host.run({QStringLiteral("FormPtResult"), kDemo, QStringLiteral("--recount"), QStringLiteral("--pdf"), unmarked})
                  .exitCode,
              0);
    const QString unmarkedText = pdfText(unmarked);
    EXPECT_TRUE(unmarkedText.contains(QStringLiteral("沒有標記複盤的明細"))) << unmarkedText.toStdString();
    EXPECT_FALSE(unmarkedText.contains(QStringLiteral("本單據沒有盤點明細")));
    // The second and fourth lines are marked, so marked and unmarked ones alternate by product. A
    // sheet that simply took the first two lines would fail the checks below.
    for (const DemoLine& l : {lines[1], lines[3]})
        host.exec(QStringLiteral("insert into PT_RECOUNT (MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, MARKED_AT) "
                                 "values (?, ?, ?, ?, CURRENT_TIMESTAMP)"),
                  {test::big5(kDemo), test::big5(l.product), test::big5(l.warehouse), test::big5(l.location)});
    const QString pdf = host.file("recount.pdf");
    // Asked for a sheet that shows quantities, it is blind all the same.
    const test::RunResult r = host.run({QStringLiteral("FormPtResult"), kDemo, QStringLiteral("--recount"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("複盤單"))) << text.toStdString();
    // The heading for the counted quantity must be there for the clerk to fill in, while the
    // heading for the quantity on hand must be absent.
    EXPECT_TRUE(text.contains(QStringLiteral("實盤數量")));
    EXPECT_FALSE(text.contains(QStringLiteral("現有數量")));
    EXPECT_TRUE(text.contains(lines[1].product));
    EXPECT_TRUE(text.contains(lines[3].product));
    EXPECT_FALSE(text.contains(lines[0].product));
    EXPECT_FALSE(text.contains(lines[2].product));
    // The item total has to follow the marks, 2, and not the number of lines in the document.
    EXPECT_TRUE(text.contains(QStringLiteral("共 2 項"))) << text.toStdString();
}

TEST(ResultsReports, TheDifferenceReportOrdersByTheValueOfTheDifferenceWithTotals)
{
    ReportHost host;
    const std::vector<DemoLine> lines = demoLines(3);
    ASSERT_EQ(lines.size(), 3u);
    // Clears every count the demo document comes with, so the totals checked below rest on the
    // three lines counted here and nothing else.
    host.exec(QStringLiteral("update PT_SUB set PT_QTY = null, ER_QTY = null where MASTERBILLID = ?"), {test::big5(kDemo)});
    // A small loss, a large gain, and one counted right.
    count(host, lines[0], lines[0].onHand - 1);
    // This gain is worth ten times the line's cost and the loss above just one unit's cost. The
    // gain's product also sorts after the loss's, so an order by product code would put them the
    // other way round.
    count(host, lines[1], lines[1].onHand + 10);
    count(host, lines[2], lines[2].onHand);
    const QString pdf = host.file("differences.pdf");
    const test::RunResult r =
        host.run({QStringLiteral("FormPtResult"), kDemo, QStringLiteral("--differences"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("盤點差異報表"))) << text.toStdString();
    // Place in the extracted text stands for place on the page. Both positions are asserted first,
    // because a missing product gives -1 and could pass the comparison as the earlier one.
    const qsizetype gain = text.indexOf(lines[1].product);
    const qsizetype loss = text.indexOf(lines[0].product);
    ASSERT_GE(gain, 0);
    ASSERT_GE(loss, 0);
    // A condition on the demo data and not on the report: the order proves something only if the
    // gain is worth more. With costs of 5 and 30, for example, it is 50 against 30.
    ASSERT_GT(10 * lines[1].cost, lines[0].cost);
    EXPECT_LT(gain, loss) << "the larger value first";
    EXPECT_FALSE(text.contains(lines[2].product)) << "a line counted right has no difference";
    // The line counted right is among the 3 counted but not among the 2 that differ.
    EXPECT_TRUE(text.contains(QStringLiteral("已盤 3 筆"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("差異 2 筆")));
    // Amounts are expected with English digit grouping and two decimals, so 1250 reads 1,250.00.
    // The loss is looked for as a plain amount directly after its label, without a minus sign.
    const QLocale english(QLocale::English);
    EXPECT_TRUE(text.contains(QStringLiteral("盤盈金額 ") + english.toString(10 * lines[1].cost, 'f', 2)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("盤虧金額 ") + english.toString(lines[0].cost, 'f', 2)));
}

// Pages before the last are filled to their foot; the last keeps room for the totals (A4
// landscape: 23 lines on a page, 19 on the one with the totals).
TEST(ResultsReports, TheDifferenceReportFillsItsPagesAndEndsWithTheTotals)
{
    // The cases sit on both sides of each page limit. 19 lines still share one page with the
    // totals and 20 do not; 42 is 23 + 19, the most that two pages hold, and 43 needs a third. An
    // empty report still makes one page.
    struct Case {
        int lines;
        int pages;
    };
    test::TempDir dir("varnok-differences");
    for (const Case& c : {Case{0, 1}, Case{19, 1}, Case{20, 2}, Case{42, 2}, Case{43, 3}}) {
        // The report is built in memory and written by this process, so the line count can be set
        // exactly and neither a database nor the report program is needed.
        report::DifferenceReport r;
        r.number = kDemo;
        for (int i = 0; i < c.lines; ++i) {
            documents::results::ResultLine l;
            // Codes are padded to four digits so that none is the beginning of another: P0001 is
            // found once, whereas P1 would also be found in P10.
            l.product = data::toBig5(QStringLiteral("P%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            l.name = data::toBig5(QStringLiteral("商品"));
            // The figures agree with each other as a stored line's would: 9 counted against 10 on
            // hand is -1. Each line is thus a real difference.
            l.nowQty = 10.0;
            l.ptQty = 9;
            l.erQty = -1;
            l.avgCost = 2;
            r.lines.push_back(l);
        }
        const QString pdf = QString::fromStdString((dir / ("differences-" + std::to_string(c.lines) + ".pdf")).string());
        QString error;
        ASSERT_TRUE(report::writeDifferencePdf(r, pdf, &error)) << error.toStdString();
        const QString text = pdfText(pdf);
        // Both places of %1 take the same number, so two pages give 第 2 / 2 頁, which is looked for
        // as the mark of the last page.
        const QString last = QStringLiteral("第 %1 / %1 頁").arg(c.pages);
        EXPECT_TRUE(text.contains(last)) << c.lines << " lines:\n" << text.toStdString();
        // Every line once, and the totals after the last one, on the last page.
        const qsizetype totals = text.indexOf(QStringLiteral("合計"));
        // The page number comes before the totals in the extracted text, so totals found after the
        // last page's number are on that page.
        EXPECT_GT(totals, text.indexOf(last)) << c.lines << " lines";
        if (c.lines > 0) {
            EXPECT_LT(text.indexOf(data::fromBig5(r.lines.back().product)), totals) << c.lines << " lines";
            // A line repeated across a page break would raise this count.
            EXPECT_EQ(text.count(QStringLiteral("P0001")), 1) << c.lines << " lines";
        }
    }
}

// A product whose book moved during its count is flagged on the report, read from the ledger.
TEST(ResultsReports, TheDifferenceReportFlagsABookThatMovedDuringTheCount)
{
    ReportHost host;
    const std::vector<DemoLine> lines = demoLines(2);
    ASSERT_EQ(lines.size(), 2u);
    host.exec(QStringLiteral("update PT_SUB set PT_QTY = null, ER_QTY = null where MASTERBILLID = ?"), {test::big5(kDemo)});
    // Adds one entry to the count ledger instead of setting the line's quantity as count() does.
    // The generator gives each entry a fresh number, so a product can be entered more than once.
    auto entry = [&](const DemoLine& l, double qty) {
        host.exec(QStringLiteral("insert into PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, "
                                 "ENTERED_AT) values (GEN_ID(GEN_PT_COUNT, 1), ?, ?, ?, ?, ?, 'T', CURRENT_TIMESTAMP)"),
                  {test::big5(kDemo), test::big5(l.product), test::big5(l.warehouse), test::big5(l.location),
                   data::Value::fromDouble(qty)});
    };
    entry(lines[0], lines[0].onHand - 2);
    entry(lines[1], lines[1].onHand + 3);
    // The book has to move between two entries of the same product, so this update must stay
    // between the first entry and the one below. The second product is entered once and its stock
    // is left alone.
    host.exec(QStringLiteral("update STORE_QTY set NOW_QTY = NOW_QTY - 1 where PROD_ID = ?"), {test::big5(lines[0].product)});
    entry(lines[0], 1);
    const QString pdf = host.file("moved.pdf");
    const test::RunResult r =
        host.run({QStringLiteral("FormPtResult"), kDemo, QStringLiteral("--differences"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    // Exactly one flag: the second product differs too, but its book stood still.
    EXPECT_EQ(text.count(QStringLiteral("庫存於盤點中異動")), 1) << text.toStdString();
    const qsizetype flag = text.indexOf(QStringLiteral("庫存於盤點中異動"));
    EXPECT_GT(flag, text.indexOf(lines[0].product)) << text.toStdString();
}

TEST(ResultsReports, TheCountWindowHasNoResultReports)
{
    ReportHost host;
    const QString pdf = host.file("never.pdf");
    const test::RunResult r =
        host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--differences"), QStringLiteral("--pdf"), pdf});
    // Exit code 1 is the program's own refusal. RunResult keeps -1 for a run that crashed or timed
    // out, so neither can pass for one.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace

// The report program reads the workstation's rights as the windows do: the difference report
// shows every quantity on hand and is a manager's (S_BROWSE of FormPtResultMgr); the recount
// sheet, blind, is for anyone who may print from the results window (S_PRINT of FormPtResult).
TEST(ResultsReports, TheDifferenceReportIsPrintedOnlyForAManager)
{
    struct Case {
        const char* what;
        std::vector<hostkit::PermissionRow> rows;
        const char* report;
        bool printed;
        const char* said;
    };
    const hostkit::PermissionRow manager{"FormPtResultMgr"};
    // All six rights are withdrawn here, while noPrint below withdraws just the last, the one the
    // program reports as S_PRINT.
    const hostkit::PermissionRow blind{"FormPtResultMgr", 0, 0, 0, 0, 0, 0};
    const hostkit::PermissionRow clerk{"FormPtResult"};
    const hostkit::PermissionRow noPrint{"FormPtResult", 1, 1, 1, 1, 1, 0};
    // Each report is tried with the other's right present: differences refused to a clerk who may
    // print, and a recount sheet refused although the manager's row is there.
    const Case cases[] = {
        {"a manager's differences", {clerk, manager}, "--differences", true, ""},
        {"a blind clerk's differences", {clerk, blind}, "--differences", false, "S_BROWSE of FormPtResultMgr"},
        {"no manager's row", {clerk}, "--differences", false, "S_BROWSE of FormPtResultMgr"},
        {"a blind clerk's recount sheet", {clerk, blind}, "--recount", true, ""},
        {"a recount sheet without S_PRINT", {noPrint, manager}, "--recount", false, "S_PRINT of FormPtResult"},
    };
    // One host serves all the cases. Each run starts the program anew, so it meets the permission
    // table written just before it.
    ReportHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.rights(c.rows);
        const QString pdf = host.file("rights.pdf");
        // The cases share one file name, so a PDF left by the case before would make a refusal
        // look printed. Removing a file that is not there does no harm.
        std::filesystem::remove(pdf.toStdString());
        const test::RunResult r =
            host.run({QStringLiteral("FormPtResult"), kDemo, QString::fromLatin1(c.report), QStringLiteral("--pdf"), pdf});
        EXPECT_EQ(r.exitCode, c.printed ? 0 : 1) << r.err.toStdString();
        EXPECT_EQ(std::filesystem::exists(pdf.toStdString()), c.printed);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.said))) << r.err.toStdString();
    }
    // Without a permission table nothing that needs a right is printed.
    std::filesystem::remove(host.dir() / "Power.dat");
    const test::RunResult r = host.run({QStringLiteral("FormPtResult"), kDemo, QStringLiteral("--differences"),
                                        QStringLiteral("--pdf"), host.file("none.pdf")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Power.dat"))) << r.err.toStdString();
}

// The window's refusal is in the clerk's words.
TEST(ResultsReports, ABlindClerkIsToldTheDifferenceReportIsAManagers)
{
    ReportHost host;
    host.rights({{"FormPtResult"}, {"FormPtResultMgr", 0, 0, 0, 0, 0, 0}});
    // loadReport runs in this process, and ReportHost passes VARNOK_HOME only to the programs it
    // starts, so the test sets it here itself. It is unset before the checks because the host's
    // destructor does not clear it, and later tests would inherit a folder that is gone.
    setenv("VARNOK_HOME", host.dir().withSeparator().c_str(), 1);
    const report::ReportContent c =
        report::loadReport(QStringLiteral("FormPtResult"), kDemo, report::ReportKind::Differences);
    unsetenv("VARNOK_HOME");
    EXPECT_FALSE(c.found());
    EXPECT_EQ(c.shown, QStringLiteral("權限不足...!\n差異報表列有現有數量，只有主管可以列印。"));
}
