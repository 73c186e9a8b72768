/*
 * Loads the two reports of the count results and lays out the difference report on a printer or in
 * a PDF file. The recount sheet is an ordinary count sheet whose titles and lines are replaced, so
 * the count sheet's own code can paint it. The difference report reads the document's header, its
 * adjustment record and its lines, keeps the counted lines that differ and sorts them by value.
 * Its painter works in millimetres and scales to the printer's resolution, and takes paper and
 * margins from the printer, which has to be set up first. The page count it returns is also the
 * success signal, with 0 meaning nothing was painted.
 */
#include "report/resultsheets.h"

#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "documents/core/document.h"
#include "documents/core/lines.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace varnok::report {

namespace {

using data::Value;
using documents::results::ResultLine;

// Compared with the length after conversion to Big5, in bytes and not characters: ten two-byte
// characters fill it.
constexpr std::size_t kNumberBytes = 20;

// A value that is not text, such as a null, becomes an empty string, so a missing column prints as
// a blank.
QString text(const Value& v) { return v.isText() ? data::fromBig5(v.bytes()) : QString(); }

QString amount(double v)
{
    static const QLocale english(QLocale::English);
    return english.toString(v, 'f', 2);
}

// Rounds to three decimals and strips what carries nothing: 12.500 becomes 12.5 and 12.000 becomes
// 12. The loop stops once the point is gone, or 1,200.000 would lose the zeros of its whole part
// too.
QString quantity(double q)
{
    static const QLocale english(QLocale::English);
    QString s = english.toString(q, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Builds the parameter list for the queries. When fits is false the callers return without asking
// the server.
std::vector<Value> keyOf(const QString& number, bool& fits)
{
    std::string bytes = data::toBig5(number);
    fits = bytes.size() <= kNumberBytes;
    return {Value::fromBytes(bytes)};
}

} // namespace

std::optional<CountSheet> loadRecountSheet(data::Connection& connection, const QString& number)
{
    bool fits = false;
    const std::vector<Value> key = keyOf(number, fits);
    if (!fits)
        return std::nullopt;
    std::optional<CountSheet> sheet = loadCountSheet(connection, number);
    if (!sheet)
        return std::nullopt;
    sheet->title = QStringLiteral("複盤單");
    sheet->subtitle = QStringLiteral("複盤（請依實際點數重新填寫）");
    sheet->noLines = QStringLiteral("（本單據沒有標記複盤的明細）");
    // Drops the full list that came with the header; the marked lines are read afresh below.
    sheet->lines.clear();
    // The marked lines by their key, the quantities not even read.
    const QString location = QString::fromStdString(documents::countedLocationSql("s"));
    // The exists test yields a line once even if several recount rows match it. A product stored
    // in two places is marked separately for each, since warehouse and location are compared as
    // well. Both SQL fragments go in through one arg() call, so a percent sign within one is not
    // taken for a placeholder.
    data::SqlProvider lines(
        connection,
        QStringLiteral("select s.PROD_ID, s.PROD_NAME, s.PROD_SCALE, s.UNITNAME, %1, s.KEYINTIME from PT_SUB s "
                       "where s.MASTERBILLID = ? and exists (select 1 from PT_RECOUNT r where "
                       "r.MASTERBILLID = s.MASTERBILLID and r.PROD_ID = s.PROD_ID and "
                       "r.STOCK_ID = %2 and r.PUT_ID = %1)")
            .arg(location, QString::fromStdString(documents::keyWarehouseSql("s"))),
        false, QStringLiteral("SQL_PTSUB"));
    // The indexes follow the order of the select list, so a column added there must go at the end
    // or shift these. onHand stays unset, as no quantity is selected.
    for (const std::vector<Value>& row : lines.fetch({}, key).rows) {
        CountLine l;
        l.productId = text(row[0]);
        l.name = text(row[1]);
        l.specification = text(row[2]);
        l.unit = text(row[3]);
        l.location = text(row[4]);
        l.keyInTime = text(row[5]);
        sheet->lines.push_back(std::move(l));
    }
    sortLines(sheet->lines);
    return sheet;
}

void sortDifferences(std::vector<ResultLine>& lines)
{
    // Orders by the size of the value whatever its sign: -500, 120 and a line without a value come
    // out in that order, the last counting as 0. Equal values go by product id, compared as
    // decoded text, and lines that tie there too keep the order they were loaded in.
    std::stable_sort(lines.begin(), lines.end(), [](const ResultLine& a, const ResultLine& b) {
        const double va = std::fabs(a.differenceValue().value_or(0)), vb = std::fabs(b.differenceValue().value_or(0));
        if (va != vb)
            return va > vb;
        return data::fromBig5(a.product) < data::fromBig5(b.product);
    });
}

std::optional<DifferenceReport> loadDifferenceReport(data::Connection& connection, const QString& number)
{
    bool fits = false;
    const std::vector<Value> key = keyOf(number, fits);
    if (!fits)
        return std::nullopt;
    data::SqlQuery master(connection, QStringLiteral("SQL_PTMaster"));
    master.setSql(QStringLiteral("select MASTERBILLID, BILL_DATE, STOCK_ID from PT_MASTER where MASTERBILLID = ?"), key);
    master.open();
    if (master.isEmpty())
        return std::nullopt;
    DifferenceReport r;
    r.number = master.fieldAsString(QStringLiteral("MASTERBILLID"));
    r.date = master.fieldAsString(QStringLiteral("BILL_DATE"));
    r.stockId = master.fieldAsString(QStringLiteral("STOCK_ID"));
    const std::string document(key.front().bytes());
    // trimmed() leaves the date alone when the user is blank. Without an adjustment record the
    // text stays empty, and the painter then leaves that part out of the heading.
    if (std::optional<documents::AdjustmentRecord> applied = documents::adjustmentOf(connection, document))
        r.adjusted = (data::fromBig5(applied->date) + QLatin1Char(' ') + data::fromBig5(applied->user)).trimmed();

    // The lines as the results window reads them, and its totals.
    documents::results::ResultLines lines;
    lines.load(connection, document);
    // Taken over all lines, before the filter below, so the footer can give uncounted lines that
    // the table does not list.
    r.totals = documents::results::totals(lines);
    for (const documents::results::LineView l : lines)
        if (l.counted() && l.erQty() && *l.erQty() != 0)
            r.lines.push_back(l.line());
    sortDifferences(r.lines);
    return r;
}

void setUpDifferencePrinter(QPrinter& printer, const DifferenceReport& report)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 10, 12, 10),
                                      QPageLayout::Millimeter));
    // Puts the painter's origin at the corner of the margins, which the painter's coordinates from
    // 0,0 rely on.
    printer.setFullPage(false);
    // ReportWindow also builds the suggested name of an exported PDF from this.
    printer.setDocName(QStringLiteral("盤點差異報表 ") + report.number);
    printer.setCreator(QStringLiteral("RptDlg"));
}

namespace {

struct Col {
    const char* title;
    double mm;
    Qt::Alignment align;
};

// The widths add up to 265 mm, within the 273 mm that A4 landscape leaves between its margins. The
// order must match the cells array in paintDifferenceReport(), which is read by the same index.
const Col kCols[] = {
    {"項次", 12, Qt::AlignCenter},
    {"商品編號", 28, Qt::AlignLeft | Qt::AlignVCenter},
    {"商品名稱", 52, Qt::AlignLeft | Qt::AlignVCenter},
    {"盤點儲位", 22, Qt::AlignLeft | Qt::AlignVCenter},
    {"單位", 12, Qt::AlignCenter},
    {"現有數量", 22, Qt::AlignRight | Qt::AlignVCenter},
    {"盤點數", 22, Qt::AlignRight | Qt::AlignVCenter},
    {"差異數", 22, Qt::AlignRight | Qt::AlignVCenter},
    {"單位成本", 20, Qt::AlignRight | Qt::AlignVCenter},
    {"差異金額", 23, Qt::AlignRight | Qt::AlignVCenter},
    {"盤點中異動", 30, Qt::AlignCenter},
};

constexpr double kRowMm = 6.5;
constexpr double kTopMm = 30;
constexpr double kFooterMm = 24;

} // namespace

int paintDifferenceReport(QPrinter& printer, const DifferenceReport& report)
{
    // The same area in millimetres and in device pixels; their ratio u turns the millimetre layout
    // into painter units.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const QRect px = printer.pageLayout().paintRectPixels(printer.resolution());
    if (area.width() <= 0 || px.width() <= 0)
        return 0;
    const double u = px.width() / area.width();
    // Every page is filled to its foot but the last, which keeps room for the totals.
    const int perPage = std::max(1, static_cast<int>((area.height() - kTopMm) / kRowMm) - 1);
    // With 190 mm of height a full page takes 23 rows: 160 / 6.5 gives 24, less one. The last page
    // takes 19: 136 / 6.5 gives 20, less one.
    const int perLastPage = std::max(1, static_cast<int>((area.height() - kTopMm - kFooterMm) / kRowMm) - 1);
    const int rows = static_cast<int>(report.lines.size());
    // Rows beyond the last page's share are divided over full pages, rounded up. 19 rows take one
    // page, 42 take two (23 and 19) and 43 take three. With 20 rows all fit on the first page, and
    // the second carries just the totals.
    const int pages = 1 + (rows > perLastPage ? (rows - perLastPage + perPage - 1) / perPage : 0);
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    auto rect = [u](double x, double y, double w, double h) { return QRectF(x * u, y * u, w * u, h * u); };
    auto font = [](double pt, bool bold = false) {
        QFont f;
        f.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC")});
        f.setPointSizeF(pt);
        f.setBold(bold);
        return f;
    };
    const double width = area.width();
    for (int page = 0; page < pages; ++page) {
        // The printer starts on a page of its own, so a break before the first would leave a blank
        // sheet.
        if (page > 0)
            printer.newPage();
        p.setFont(font(18, true));
        p.drawText(rect(0, 0, width, 10), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("盤點差異報表"));
        p.setFont(font(10));
        QString info = QStringLiteral("盤點單號 %1　單據日期 %2　分倉代號 %3").arg(report.number, report.date, report.stockId);
        if (!report.adjusted.isEmpty())
            info += QStringLiteral("　已調整庫存 %1").arg(report.adjusted);
        p.drawText(rect(0, 13, width, 7), Qt::AlignLeft | Qt::AlignVCenter, info);
        p.drawText(rect(0, 13, width, 7), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("第 %1 / %2 頁").arg(page + 1).arg(pages));
        double x = 0;
        const double headY = kTopMm - kRowMm - 1;
        p.setFont(font(9.5, true));
        for (const Col& c : kCols) {
            // Each cell keeps 1 mm free on both sides, so texts of neighbouring columns do not
            // touch.
            p.drawText(rect(x + 1, headY, c.mm - 2, kRowMm), c.align, QString::fromUtf8(c.title));
            x += c.mm;
        }
        p.drawLine(rect(0, kTopMm - 1, width, 0).topLeft(), rect(0, kTopMm - 1, width, 0).topRight());
        p.setFont(font(9.5));
        const int first = page * perPage;
        // Where the rows end before the last page, first lies beyond rows and the loop below draws
        // nothing.
        const int last = std::min(first + perPage, rows);
        double y = kTopMm;
        if (report.lines.empty())
            p.drawText(rect(0, y, width, kRowMm), Qt::AlignCenter, QStringLiteral("沒有盤點差異"));
        for (int i = first; i < last; ++i, y += kRowMm) {
            const ResultLine& l = report.lines[static_cast<std::size_t>(i)];
            const QString cells[] = {QString::number(i + 1),
                                     data::fromBig5(l.product),
                                     data::fromBig5(l.name),
                                     data::fromBig5(l.key().location),
                                     data::fromBig5(l.unit),
                                     l.nowQty ? quantity(*l.nowQty) : QString(),
                                     quantity(l.ptQty.value_or(0)),
                                     quantity(l.erQty.value_or(0)),
                                     amount(l.unitCost()),
                                     amount(l.differenceValue().value_or(0)),
                                     l.bookChanged ? QStringLiteral("庫存於盤點中異動") : QString()};
            x = 0;
            for (std::size_t c = 0; c < std::size(kCols); ++c) {
                p.drawText(rect(x + 1, y, kCols[c].mm - 2, kRowMm), kCols[c].align, cells[c]);
                x += kCols[c].mm;
            }
        }
        if (page == pages - 1) {
            // Measured from the foot of the page, so the totals stand at 168 mm on a height of 190
            // however few rows there are.
            const double ty = area.height() - kFooterMm + 2;
            p.drawLine(rect(0, ty, width, 0).topLeft(), rect(0, ty, width, 0).topRight());
            p.setFont(font(10, true));
            p.drawText(rect(0, ty + 1, width, 7), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("合計　已盤 %1 筆　未盤 %2 筆　差異 %3 筆　差異數量 %4")
                           .arg(report.totals.counted)
                           .arg(report.totals.uncounted)
                           .arg(report.lines.size())
                           .arg(quantity(report.totals.differenceQty)));
            // The net amount is the gain less the loss: 300.00 and 120.00 give 180.00.
            p.drawText(rect(0, ty + 8, width, 7), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("盤盈金額 %1　盤虧金額 %2　差異金額 %3")
                           .arg(amount(report.totals.gainValue), amount(report.totals.lossValue),
                                amount(report.totals.gainValue - report.totals.lossValue)));
        }
    }
    // Finishes the output, so writeDifferencePdf() can check the size of the file straight after.
    p.end();
    return pages;
}

bool writeDifferencePdf(const DifferenceReport& report, const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpDifferencePrinter(printer, report);
    // A page count of 0 means that painting could not start. The size test catches a file that is
    // missing or empty although pages were painted, as QFileInfo gives 0 for both.
    if (paintDifferenceReport(printer, report) == 0 || QFileInfo(path).size() == 0) {
        if (error)
            *error = QCoreApplication::translate("varnok::report::Pdf", "cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace varnok::report
