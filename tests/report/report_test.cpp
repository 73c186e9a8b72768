// The report program as the count window and scripts run it: a real process on a real
// database, its PDF read back with pdftotext and pdftoppm.
#include "settings/namedconnection.h"
#include "tests/report/reportfixture.h"
#include "tests/support/qtgtest.h"

#include "data/sql/sqlprovider.h"
#include "platform/os.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zint.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <thread>

using namespace varnok;
using test::pdfText;
using test::ReportHost;

namespace {

// A document of the demo database. Its lines are compared with the table rather than with a fixed
// list, but the first test does expect its sheet to fill two pages.
const QString kDemo = QStringLiteral("202403010001");

// One printed line of the sheet. The location is empty when the line has none, and rest holds
// everything after the product, trimmed.
struct Row {
    int index;
    QString location;
    QString product;
    QString rest;
};

// The body rows of the sheet's text, page after page.
std::vector<Row> rowsOf(const QString& text)
{
    // "3  A01-02  A010005  name 12" gives index 3, location "A01-02", product "A010005" and rest
    // "name 12". The location may be absent; a product is never taken for one, because a location
    // needs a hyphen. Headings and totals do not match, since a row must begin with a number
    // followed by a product, with or without a location between.
    static const QRegularExpression row(QStringLiteral(R"(^\s*(\d+)\s+(?:([A-Z][0-9A-Z]*-\d+)\s+)?([A-Z]\d{6})\s+(.*)$)"));
    std::vector<Row> out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            out.push_back({m.captured(1).toInt(), m.captured(2), m.captured(3), m.captured(4).trimmed()});
    }
    return out;
}

// The products the table holds for a document, read without the report program, so they can serve
// as the expected answer. A product on two lines is listed twice.
QStringList productsOf(const QString& number)
{
    data::Connection c;
    c.open(settings::namedConnection("Tolmar"));
    // The number is bound as a parameter, in Big5 bytes, and the products come back as Big5 bytes
    // to be converted.
    data::SqlProvider lines(c, QStringLiteral("select PROD_ID from PT_SUB where MASTERBILLID = ? order by PROD_ID"), false);
    QStringList out;
    for (const std::vector<data::Value>& row : lines.fetch({}, {test::big5(number)}).rows)
        out << data::fromBig5(row[0].bytes());
    return out;
}

} // namespace

TEST(ReportProgram, ThePdfOfADemoDocumentListsItsLinesByLocationThenProduct)
{
    ReportHost host;
    const QString pdf = host.file("sheet.pdf");
    const test::RunResult r = host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);

    // Besides fields and headings, the two page texts show that the sheet runs to exactly two
    // pages, so the row checks below also cover a page break.
    for (const QString& expected : {kDemo, QStringLiteral("統一肉燥麵 85g"), QStringLiteral("2024/03/01"),
                                    QStringLiteral("W01 總倉"), QStringLiteral("E001 陳志明"), QStringLiteral("現有數量"),
                                    QStringLiteral("實盤數量"), QStringLiteral("盤點人"), QStringLiteral("覆核人"),
                                    QStringLiteral("第 1 / 2 頁"), QStringLiteral("第 2 / 2 頁")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    const std::vector<Row> rows = rowsOf(text);
    QStringList products;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The printed index starts at 1 and runs on over the page break, so a row lost or printed
        // twice shows here.
        EXPECT_EQ(rows[i].index, static_cast<int>(i + 1));
        products << rows[i].product;
        if (i == 0)
            continue;
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        // Equal products at one location are allowed, hence the <= on the product but a strict <
        // on the location.
        EXPECT_TRUE(a.location < b.location || (a.location == b.location && a.product <= b.product))
            << a.location.toStdString() << " " << a.product.toStdString() << " before " << b.location.toStdString()
            << " " << b.product.toStdString();
        // Every row ends with its quantity on hand.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\s\d[\d,]*$)")).match(b.rest).hasMatch()) << b.rest.toStdString();
    }
    // The sheet is in location order and productsOf in product order. Sorting makes them
    // comparable, and comparing whole lists also catches missing and repeated lines.
    products.sort();
    EXPECT_EQ(products, productsOf(kDemo));
    EXPECT_TRUE(text.contains(QStringLiteral("共 %1 項").arg(rows.size())));
}

TEST(ReportProgram, ABlindSheetLeavesTheQuantitiesOut)
{
    ReportHost host;
    const QString pdf = host.file("blind.pdf");
    const test::RunResult r =
        host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--blind"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("實盤數量")));
    EXPECT_FALSE(text.contains(QStringLiteral("現有數量")));
    const std::vector<Row> rows = rowsOf(text);
    // With no rows found, the loop below would pass without checking anything.
    ASSERT_FALSE(rows.empty());
    // No row may end in a number standing by itself. A row ending in "85g" does not match, because
    // the letter follows the digits.
    for (const Row& row : rows)
        EXPECT_FALSE(QRegularExpression(QStringLiteral(R"(\s\d[\d,.]*$)")).match(row.rest).hasMatch()) << row.rest.toStdString();
    // The totals row counts the lines and nothing else.
    const QRegularExpression totals(QStringLiteral(R"(共 \d+ 項\s*$)"), QRegularExpression::MultilineOption);
    // The multiline option lets $ match at the end of each line, so the count must be the last
    // thing on its line, with no quantity after it.
    EXPECT_TRUE(totals.match(text).hasMatch()) << text.toStdString();
}

TEST(ReportProgram, TheSameDocumentPrintsTheSameSheet)
{
    ReportHost host;
    QString texts[2];
    for (int i = 0; i < 2; ++i) {
        const QString pdf = host.file("run" + std::to_string(i) + ".pdf");
        ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--pdf"), pdf}).exitCode, 0);
        // The extracted text is compared and not the files, since a PDF can carry metadata such as
        // its creation time.
        texts[i] = pdfText(pdf);
        if (i == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a clock on the sheet would show
    }
    // Two empty texts would be equal as well.
    ASSERT_FALSE(texts[0].isEmpty());
    EXPECT_EQ(texts[0].toUtf8(), texts[1].toUtf8());
}

TEST(ReportProgram, TheBarCodeCarriesTheDocumentNumber)
{
    ReportHost host;
    const QString pdf = host.file("sheet.pdf");
    ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--pdf"), pdf}).exitCode, 0);

    // The top right corner of page 1 at 600 dpi, cut through the middle of the bars.
    const int dpi = 600;
    // Millimetres to whole pixels, cut off and not rounded: 140 mm is 140 * 600 / 25.4 = 3307
    // pixels, 16 mm is 377 and 70 mm is 1653.
    auto px = [&](double mm) { return QString::number(static_cast<int>(mm * dpi / 25.4)); };
    QProcess render;
    // Renders a strip 70 mm wide and one pixel high from page 1. With -singlefile no page number
    // is added to the name, so the result is exactly bars.png.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-x"), px(140), QStringLiteral("-y"), px(16), QStringLiteral("-W"), px(70),
                  QStringLiteral("-H"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, host.file("bars")});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage line(host.file("bars.png"));
    ASSERT_FALSE(line.isNull());

    int first = -1, last = -1;
    // Finds the outermost dark pixels, with mid-grey as the limit. A Code 128 symbol begins and
    // ends with a bar, so these two are the edges of the symbol without its quiet zones. Anything
    // else dark in this strip would shift them and spoil the measurement below.
    for (int x = 0; x < line.width(); ++x) {
        if (qGray(line.pixel(x, 0)) < 128) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << "no bars";

    // The same data encoded anew: module by module, the bars must match.
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE128;
    const QByteArray data = kDemo.toLatin1();
    // Warnings have codes below ZINT_ERROR and are let through; only real errors stop the test.
    ASSERT_LT(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size())),
              ZINT_ERROR);
    const int modules = symbol->width;
    // Pixels per module, as a fraction. Both end pixels belong to the symbol, hence the + 1.
    const double module = static_cast<double>(last - first + 1) / modules;
    // Back from pixels to millimetres: the limit of 0.25 mm is about 5.9 pixels at 600 dpi.
    EXPECT_GE(module / dpi * 25.4, 0.25) << "bars too thin to scan";
    int wrong = 0;
    for (int m = 0; m < modules; ++m) {
        // zint packs eight modules into a byte, lowest bit first: module 10 is bit 2 of byte 1.
        const bool bar = (symbol->encoded_data[0][m >> 3] >> (m & 7)) & 1;
        // Samples the middle of the module, away from blurred edges. With 8 pixels per module,
        // module 0 is read at first + 4 and module 1 at first + 12.
        const int x = first + static_cast<int>((m + 0.5) * module);
        // Counts a bar where a space belongs as well as a space where a bar belongs.
        wrong += bar != (qGray(line.pixel(x, 0)) < 128);
    }
    ZBarcode_Delete(symbol);
    EXPECT_EQ(wrong, 0);
}

TEST(ReportProgram, ADocumentOfItsOwnLinesOrderTotalsAndBig5Text)
{
    ReportHost host;
    const QString number = QStringLiteral("202412240001");
    host.exec(QStringLiteral("insert into PT_MASTER (MASTERBILLID, BILL_DATE, PT_CLASS, PUT_IT, EMPLOYEE_ID, EMPLOYEE_NAME,"
                             " STOCK_ID, STOCK_NAME) values (?, ?, ?, ?, ?, ?, ?, ?)"),
              {test::big5(number), test::big5(QStringLiteral("2024/12/24")), test::big5(QStringLiteral("年")),
               test::big5(QStringLiteral("B-2")), test::big5(QStringLiteral("E007")),
               test::big5(QStringLiteral("吳家豪")), test::big5(QStringLiteral("W03")),
               test::big5(QStringLiteral("台中門市"))});
    const struct {
        const char* product;
        const char* location;
        const char* name;
        // nullopt stands for a line without a quantity, which is not the same as the 0 in the last
        // line.
        std::optional<double> qty;
    } lines[] = {
        {"C010009", "B-2", "自動鉛筆", 2.5},  {"C010002", "", "原子筆藍", 1},      {"C010001", "B-2", "橡皮擦", std::nullopt},
        {"C010005", "A-1", "筆記本", 1000},   {"C010003", "", "立可帶", 0},
    };
    // The lines go in ordered neither by location nor by product, so the order on the sheet cannot
    // come from the order of insertion. An empty location and a missing quantity are passed as
    // default Values, not as an empty string or 0.
    for (const auto& l : lines)
        host.exec(QStringLiteral("insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PUT_IT, NOW_QTY, UNITNAME)"
                                 " values (?, ?, ?, ?, ?, ?)"),
                  {test::big5(number), test::big5(QString::fromUtf8(l.product)), test::big5(QString::fromUtf8(l.name)),
                   *l.location ? test::big5(QString::fromUtf8(l.location)) : data::Value(),
                   l.qty ? data::Value::fromDouble(*l.qty) : data::Value(), test::big5(QStringLiteral("支"))});
    const QString pdf = host.file("own.pdf");
    ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), number, QStringLiteral("--pdf"), pdf}).exitCode, 0);
    const QString text = pdfText(pdf);

    QStringList order;
    for (const Row& r : rowsOf(text))
        order << r.product;
    // By location, those without one last; within one location by product.
    EXPECT_EQ(order, QStringList({QStringLiteral("C010005"), QStringLiteral("C010001"), QStringLiteral("C010009"),
                                  QStringLiteral("C010002"), QStringLiteral("C010003")}));
    // The total is 2.5 + 1 + 1000 + 0 = 1003.5, printed with a thousands separator. The line
    // without a quantity adds nothing to it but is still one of the five lines counted.
    for (const char* s : {"自動鉛筆", "吳家豪", "台中門市", "共 5 項", "1,003.5", "第 1 / 1 頁"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;

    // A document without lines still prints, saying so.
    host.exec(QStringLiteral("insert into PT_MASTER (MASTERBILLID) values ('202412240002')"));
    const QString empty = host.file("empty.pdf");
    ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), QStringLiteral("202412240002"), QStringLiteral("--pdf"), empty}).exitCode, 0);
    const QString emptyText = pdfText(empty);
    EXPECT_TRUE(emptyText.contains(QStringLiteral("本單據沒有盤點明細")));
    // The number of lines is printed even when it is zero.
    EXPECT_TRUE(emptyText.contains(QStringLiteral("共 0 項")));
}

TEST(ReportProgram, FailuresExitNonZeroWithAMessage)
{
    ReportHost host;
    QProcessEnvironment noDisplay = host.environment();
    // QT_QPA_PLATFORM goes as well: a platform chosen there, such as offscreen, could start
    // without any display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));
    QProcessEnvironment noConnections = host.environment();
    // Names a file that is never created, which is a different case from leaving the variable
    // unset.
    noConnections.insert(QStringLiteral("VARNOK_CONNECTIONS"), host.file("missing.ini"));
    // One path for all cases that ask for a PDF. It is checked after each of them, so no failing
    // run may leave a file there, not even an empty one.
    const QString pdf = host.file("never.pdf");
    const struct {
        const char* what;
        QStringList args;
        const QProcessEnvironment* env;
        // In these cases 1 means that the request was understood but could not be met, and 2 that
        // the arguments are wrong or there is no display to open the preview on.
        int exitCode;
        const char* message;
    } cases[] = {
        {"unknown number", {"FormVarnok", "209912310001", "--pdf", pdf}, nullptr, 1, "找不到盤點單號「209912310001」的單據"},
        {"empty number", {"FormVarnok", "", "--pdf", pdf}, nullptr, 1, "沒有指定盤點單號"},
        {"other window", {"FormOther", kDemo, "--pdf", pdf}, nullptr, 1, "沒有「FormOther」的報表"},
        {"no connections file", {"FormVarnok", kDemo, "--pdf", pdf}, &noConnections, 1,
         "沒有連線設定：VARNOK_CONNECTIONS 指定的連線設定檔"},
        {"no arguments", {}, nullptr, 2, "usage: RptDlg"},
        {"too many", {"FormVarnok", kDemo, "x"}, nullptr, 2, "usage: RptDlg"},
        {"no display", {"FormVarnok", kDemo}, &noDisplay, 2, "there is no display"},
    };
    // The case without a display passes no --pdf, because only the preview needs one.
    for (const auto& c : cases) {
        const test::RunResult r = host.run(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.what;
    }
}

TEST(ReportProgram, ANumberCarryingSqlIsOnlyANumberThatIsNotFound)
{
    ReportHost host;
    // Three counts in one string, such as "5/120/90": the documents, their lines and the relations
    // in the database. A row added or deleted, or a table dropped, changes it. A changed value
    // does not, which is why the demo sheet is compared as well.
    const QString counts = QStringLiteral("select (select count(*) from PT_MASTER) || '/' || (select count(*) from PT_SUB)"
                                          " || '/' || (select count(*) from RDB$RELATIONS) as V from RDB$DATABASE");
    const QString before = host.scalar(counts);
    const QString sheet = host.file("before.pdf");
    ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--pdf"), sheet}).exitCode, 0);

    // Several of these begin with or would match the demo number, so a number pasted into the
    // statement, cut short or used as a pattern would find that document and exit with 0. Others
    // aim at a quoted identifier, a union and a shell; the last is 300 quotes long.
    const QString numbers[] = {
        kDemo + QStringLiteral("' OR '1'='1"),
        QStringLiteral("' OR 1=1 --"),
        kDemo + QStringLiteral("'; DELETE FROM PT_SUB; --"),
        kDemo + QStringLiteral("; DROP TABLE PT_MASTER"),
        QStringLiteral("\" OR \"\"=\""),
        QStringLiteral("%"),
        QStringLiteral("2024030100%"),
        QStringLiteral("x' UNION SELECT * FROM EMPLOYEE --"),
        QStringLiteral("$(rm -rf ~)"),
        QString(300, QLatin1Char('\'')),
    };
    for (const QString& number : numbers) {
        // The number travels as one argument of the process, with no shell in between that could
        // change it.
        const test::RunResult r = host.run({QStringLiteral("FormVarnok"), number, QStringLiteral("--pdf"), host.file("x.pdf")});
        EXPECT_EQ(r.exitCode, 1) << number.toStdString();
        // The message has to repeat the number unchanged, which shows that it was taken whole.
        EXPECT_TRUE(r.err.contains(QStringLiteral("找不到盤點單號「%1」的單據").arg(number))) << r.err.toStdString();
    }
    EXPECT_EQ(host.scalar(counts), before);
    const QString again = host.file("after.pdf");
    ASSERT_EQ(host.run({QStringLiteral("FormVarnok"), kDemo, QStringLiteral("--pdf"), again}).exitCode, 0);
    // The same document printed before and after all the attempts, so a change to its printed
    // values would show here.
    EXPECT_EQ(pdfText(again).toUtf8(), pdfText(sheet).toUtf8());
}

// The count window puts "--" before the number, as any caller may: what follows is no option.
TEST(ReportProgram, ANumberAfterTheEndOfTheOptionsIsANumberWhateverItLooksLike)
{
    ReportHost host;
    const QString pdf = host.file("sheet.pdf");
    // Here the options come first and the number after "--", the reverse of the other tests'
    // order.
    ASSERT_EQ(host.run({QStringLiteral("--pdf"), pdf, QStringLiteral("FormVarnok"), QStringLiteral("--"), kDemo}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(pdf));
    // Each of these would be an option or a separator without the "--" before it. Exit code 1 with
    // the message for an unknown number tells that case apart from the help, which exits with 0,
    // and from a usage error, which exits with 2. The last one shows that only the first "--" is a
    // separator.
    for (const char* number : {"--blind", "--pdf", "--help", "-h", "--"}) {
        const test::RunResult r =
            host.run({QStringLiteral("--pdf"), host.file("x.pdf"), QStringLiteral("FormVarnok"), QStringLiteral("--"),
                      QString::fromLatin1(number)});
        EXPECT_EQ(r.exitCode, 1) << number << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("找不到盤點單號「%1」的單據").arg(QString::fromLatin1(number))))
            << number << ": " << r.err.toStdString();
    }
}

TEST(ReportProgram, ItsWindowIsRegisteredWhileItRuns)
{
    ReportHost host;
    // A document that exists and one that does not: the title has to be registered in both cases.
    for (const QString& number : {kDemo, QStringLiteral("209912310001")}) {
        QProcessEnvironment env = host.environment();
        // Without --pdf the program opens its window; the offscreen platform lets it do so on a
        // machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VARNOK_RPTDLG), {QStringLiteral("FormVarnok"), number});
        ASSERT_TRUE(p.waitForStarted());
        bool open = false;
        // Waits at most 600 * 50 ms = 30 seconds, and gives up at once when the program has ended
        // by itself.
        for (int i = 0; i < 600 && !open && p.state() == QProcess::Running; ++i) {
            open = platform::isWindowTitleOpen(QStringLiteral("tformrptdlg"));
            if (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(open) << number.toStdString() << ": " << p.readAllStandardError().toStdString();
        // Ended as a session ends its programs, with SIGTERM.
        p.terminate();
        EXPECT_TRUE(p.waitForFinished(10000)) << "SIGTERM did not end it";
        // Only matters if SIGTERM had no effect: the process must not outlive the test, and the
        // title is checked after it has gone. On a process that has ended it does nothing.
        p.kill();
        p.waitForFinished();
        // The title must be free again although the program was ended by a signal and not by
        // closing its window.
        EXPECT_FALSE(platform::isWindowTitleOpen(QStringLiteral("TFormRptDlg"))) << number.toStdString();
    }
}

// Started by hand, without the workstation folder the windows pass on, it says where it looked
// and why there; a file it may not read is never called missing.
TEST(ReportProgram, WithoutItsConnectionsItSaysWhereItLookedAndWhy)
{
    ReportHost host;
    test::TempDir programs{"varnok programs"};
    // Without VARNOK_HOME the program looks in the folder it lies in. A copy in an empty folder
    // makes sure that no connections file lies beside it.
    std::filesystem::copy_file(VARNOK_RPTDLG, programs / "RptDlg");
    test::TempDir station{"varnok station"};
    // The copy, run by `prefix` (a program and its arguments) when one is given.
    const auto run = [&](QStringList prefix, const QProcessEnvironment& env) {
        QStringList command = prefix << QString::fromStdString((programs / "RptDlg").string()) << QStringLiteral("FormVarnok")
                                     << kDemo << QStringLiteral("--pdf") << host.file("never.pdf");
        QProcess p;
        p.setProcessEnvironment(env);
        // With an empty prefix the first element is the copy itself; with setpriv in front,
        // setpriv is started and the copy is among its arguments. start takes the list by
        // reference, so it sees the list after takeFirst whichever argument is evaluated first.
        p.start(command.takeFirst(), command);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        return QString::fromUtf8(p.readAllStandardError());
    };
    QProcessEnvironment bare = host.environment();
    // Both variables have to go, since either would send the program to another place than its own
    // folder.
    bare.remove(QStringLiteral("VARNOK_CONNECTIONS"));
    bare.remove(QStringLiteral("VARNOK_HOME"));
    const QString beside = QString::fromStdString((programs / "dbxconnections.ini").string());
    const QString err = run({}, bare);
    EXPECT_TRUE(err.contains(QStringLiteral("沒有連線設定：連線設定檔 %1 不存在（沒有設定 VARNOK_HOME，所以工作站資料夾就是程式本身所在的資料夾").arg(beside)))
        << err.toStdString();

    QProcessEnvironment home = bare;
    // The program has not moved, but the path it reports must now lie in the station folder, and
    // the reason given must change with it.
    home.insert(QStringLiteral("VARNOK_HOME"), QString::fromStdString(station.path().string()));
    const QString inStation = run({}, home);
    EXPECT_TRUE(inStation.contains(QStringLiteral("連線設定檔 %1/dbxconnections.ini 不存在（工作站資料夾是 VARNOK_HOME 指定的資料夾")
                                       .arg(QString::fromStdString(station.path().string()))))
        << inStation.toStdString();

    // The checks above need no rights and have already run; for other accounts the test ends here
    // without failing.
    if (geteuid() != 0) {
        std::cout << "[  SKIPPED ] a connections file another account may not read: only root can run as another account\n";
        return;
    }
    // The connections file lies in this test's folder, closed to other accounts.
    QProcessEnvironment clerk = host.environment();
    for (const char* own : {"FIREBIRD", "FIREBIRD_LOCK", "XDG_RUNTIME_DIR"})
        clerk.remove(QString::fromLatin1(own));
    // The other account must be able to enter this folder and run the copy. The mode is replaced,
    // not added to, and becomes 0705; the group gets nothing, which does not matter since setpriv
    // drops all groups.
    std::filesystem::permissions(programs.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    // setpriv changes the account and then becomes the given program, so the exit code and error
    // text that run reads are those of the copy.
    const QString refused = run({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups")},
                                clerk);
    // VARNOK_CONNECTIONS is still set here, so the path named is the host's file. The reason must
    // be the missing permission, not a missing file.
    EXPECT_TRUE(refused.contains(QStringLiteral("沒有連線設定：無法讀取連線設定檔 %1：沒有存取權限")
                                     .arg(QString::fromStdString(host.connections()))))
        << refused.toStdString();
}

TEST(ReportProgram, HelpNamesItsFormsOptionsAndWhereItReads)
{
    ReportHost host;
    const test::RunResult r = host.run({QStringLiteral("--help")});
    // Help that was asked for is a success and is read from standard output; the failures above
    // are read from standard error.
    EXPECT_EQ(r.exitCode, 0);
    for (const char* word : {"FormVarnok NUMBER", "FormPtResult NUMBER", "--pdf FILE", "--blind", "--recount",
                             "--differences", "VARNOK_HOME", "VARNOK_CONNECTIONS", "[Tolmar]",
                             "Without --pdf it opens a print preview"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(word))) << word << "\n" << r.out.toStdString();
}
