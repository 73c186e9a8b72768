/*
 * Reads one stock count document from the database and lays it out as a count sheet on a printer
 * or in a PDF. Loading fetches the head row and its lines and sorts the lines by storage location.
 * Painting works out how many rows fit a page, then a renderer draws page after page through a
 * small painter wrapper that turns millimetres into device pixels. The page count and the table
 * drawing use the same row rule, the lines plus a totals row, so both must change together. The
 * printer has to be set up before painting, because the layout is taken from its page.
 */
#include "report/countsheet.h"

#include "data/provider.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/sql/sqlquery.h"
#include "data/textcodec.h"
#include "data/value.h"
#include "documents/core/records.h"
#include "report/barcode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace varnok::report {
namespace {

using data::Value;

// MASTERBILLID's width.
std::size_t numberBytes()
{
    // Taken from the record's description, so the length check in loadCountSheet follows the
    // column when its width changes.
    return static_cast<std::size_t>(documents::findColumn(documents::kMasterRecord, "MASTERBILLID")->width);
}

// Decodes a Big5 database value; one that holds no text becomes an empty string, which leaves its
// cell blank.
QString text(const Value& v)
{
    return v.isText() ? data::fromBig5(v.bytes()) : QString();
}

// Whole quantities with thousands separators; parts of a unit with the digits they need.
QString formatQuantity(double q)
{
    // A fixed locale keeps the comma as thousands separator and the point as decimal sign,
    // whatever the machine is set to.
    static const QLocale english(QLocale::English);
    // The bound keeps the cast within qlonglong's range, and isfinite keeps infinities and NaN
    // away from it.
    if (std::isfinite(q) && std::fabs(q) < 1e15 && q == std::trunc(q))
        return english.toString(static_cast<qlonglong>(q));
    // Three decimals at most, then the trailing zeros go: 1234.5 becomes "1,234.500" and ends as
    // "1,234.5".
    QString s = english.toString(q, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    // The loop above stops at the decimal point, so zeros of the whole part are never cut: 0.0004
    // becomes "0.000", then "0.", and here "0".
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// --- Page layout, in millimetres of the printable area ---------------------------------------

constexpr double kTitleBandMm = 22;
constexpr double kInfoTopMm = 24;
constexpr double kInfoRowMm = 8;
// The info block ends at 24 + 2 * 8 = 40 mm, which leaves a gap of 4 mm above the table. Changing
// a height above means moving this too.
constexpr double kTableTopMm = 44;
constexpr double kHeadRowMm = 9;
constexpr double kRowMm = 7.5; // room for a handwritten figure
// Height kept free at the foot of the page; paintFooter places its boxes and its last line inside
// it, and layoutFor takes it off the room for rows.
constexpr double kFooterMm = 27;
constexpr double kThinMm = 0.2;
constexpr double kGroupMm = 0.3;
constexpr double kFrameMm = 0.4;

// A4 with these margins is the paper the sheet is laid out for.
constexpr double kMarginSideMm = 12;
constexpr double kMarginTopMm = 10;
constexpr double kMarginBottomMm = 10;

enum class Col { Index, Location, Product, Name, Specification, Unit, OnHand, Counted };

// One table column. The share is a weight, not a fixed width: SheetRenderer scales the shares to
// the page it gets.
struct Column {
    Col kind;
    const char* title;
    double share; // of the printable width, per 186 mm of A4 portrait
    Qt::Alignment align;
};

// Picks the columns, left to right. Counted must stay last in both sets: the shading leaves out
// the last width, and paintTotals stops at OnHand or Counted. The blind set has no OnHand, so the
// counter cannot see the expected figure.
std::vector<Column> columnsFor(bool blind)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    if (blind)
        return {{Col::Index, "項次", 10, centre},       {Col::Location, "儲位", 19, left},
                {Col::Product, "商品編號", 22, left},   {Col::Name, "商品名稱", 66, left},
                {Col::Specification, "規格", 26, left}, {Col::Unit, "單位", 11, centre},
                {Col::Counted, "實盤數量", 32, right}};
    // Both sets add up to 186, so on A4 a share is its width in millimetres. The 19 for OnHand
    // comes from narrower name, specification, unit and counted columns.
    return {{Col::Index, "項次", 10, centre},       {Col::Location, "儲位", 19, left},
            {Col::Product, "商品編號", 22, left},   {Col::Name, "商品名稱", 56, left},
            {Col::Specification, "規格", 23, left}, {Col::Unit, "單位", 10, centre},
            {Col::OnHand, "現有數量", 19, right},   {Col::Counted, "實盤數量", 27, right}};
}

struct Layout {
    QSizeF area;       // printable area, mm
    int rowsPerPage;   // body rows between the column titles and the footer
    int pages;
};

// Splits the rows over pages. Its row count must match the one in paintTable, or rows would be
// lost or a page left without any.
Layout layoutFor(QSizeF area, std::size_t lines)
{
    Layout l;
    l.area = area;
    const double body = area.height() - kFooterMm - kTableTopMm - kHeadRowMm;
    // On A4 the body is 277 - 27 - 44 - 9 = 197 mm, and 197 / 7.5 = 26.27 gives 26 rows. The small
    // addend keeps an exact fit from being rounded down a row by floating-point error; the minimum
    // of 1 avoids a division by zero below on very low paper.
    l.rowsPerPage = std::max(1, static_cast<int>(std::floor(body / kRowMm + 1e-9)));
    // The lines, or one row saying there are none, then the totals row.
    const std::size_t rows = std::max<std::size_t>(lines, 1) + 1;
    // Division rounded up. With 26 rows a page, 25 lines and the totals make 26 rows and one page;
    // 26 lines make 27 rows and two pages, the second holding just the totals.
    l.pages = static_cast<int>((rows + static_cast<std::size_t>(l.rowsPerPage) - 1) /
                               static_cast<std::size_t>(l.rowsPerPage));
    return l;
}

// 186 by 277 mm, for counting pages when there is no printer to ask.
QSizeF a4Area()
{
    return {210 - 2 * kMarginSideMm, 297 - kMarginTopMm - kMarginBottomMm};
}

// --- Painting ---------------------------------------------------------------------------------

const QColor kInk(0, 0, 0);
const QColor kMuted(90, 90, 90);
const QColor kShade(232, 232, 232);
const QColor kStripe(246, 246, 246);

// Draws in millimetres from the top left corner of the printable area, scaling both axes by one
// factor. It borrows the painter, which must outlive it. Calls leave their pen, font and brush set
// on the painter, so each drawing method sets what it needs first.
class PagePainter {
public:
    PagePainter(QPainter& p, double pxPerMm)
        : p_(p)
        , u_(pxPerMm)
    {
    }

    QRectF r(double x, double y, double w, double h) const { return {x * u_, y * u_, w * u_, h * u_}; }

    // Sizes are in points, which Qt scales by the device's resolution itself, so they must not be
    // multiplied by the millimetre factor. The style hint guides the substitute when the face is
    // missing.
    QFont font(double points, bool bold = false) const
    {
        QFont f(QStringLiteral("AR PL UMing TW"));
        f.setStyleHint(QFont::Serif);
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    void fill(double x, double y, double w, double h, const QColor& c) { p_.fillRect(r(x, y, w, h), c); }

    void line(double x1, double y1, double x2, double y2, double widthMm = kThinMm)
    {
        // Flat caps end a rule exactly at its end points, so it does not stick out past the row or
        // column it meets.
        p_.setPen(QPen(kInk, widthMm * u_, Qt::SolidLine, Qt::FlatCap));
        p_.drawLine(QPointF(x1 * u_, y1 * u_), QPointF(x2 * u_, y2 * u_));
    }

    void frame(double x, double y, double w, double h, double widthMm = kThinMm)
    {
        p_.setPen(QPen(kInk, widthMm * u_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(r(x, y, w, h));
    }

    void text(double x, double y, double w, double h, const QString& s, const QFont& f,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, const QColor& colour = kInk)
    {
        p_.setFont(f);
        p_.setPen(colour);
        p_.drawText(r(x, y, w, h), static_cast<int>(align), s);
    }

    // A cell's text at its size when it fits on one line; else on two lines, smaller; else cut.
    void fitted(double x, double y, double w, double h, const QString& s, double points,
                Qt::Alignment align)
    {
        // Space left free on each side, so the text does not touch the column rules.
        const double pad = 1.2;
        const QRectF box = r(x + pad, y, w - 2 * pad, h);
        QFont f = font(points);
        p_.setFont(f);
        // The metrics come from the painter, not from the font alone, so they are in the device's
        // pixels like the box. The font must therefore be set on the painter before measuring.
        if (p_.fontMetrics().horizontalAdvance(s) <= box.width() || s.isEmpty()) {
            text(x + pad, y, w - 2 * pad, h, s, f, align);
            return;
        }
        // Shrinks by half a point at a time with word wrap: 9.5 is followed by 9, 8.5 and so on
        // down to 6.5, the smallest size tried.
        for (double pt = points - 0.5; pt >= 6.5; pt -= 0.5) {
            f = font(pt);
            p_.setFont(f);
            const int flags = static_cast<int>(align) | Qt::TextWordWrap;
            const QRectF need = p_.boundingRect(box, flags, s);
            // The height is what limits the number of lines; half a pixel of extra width is let
            // through for rounding.
            if (need.height() <= box.height() && need.width() <= box.width() + 0.5) {
                p_.setPen(kInk);
                p_.drawText(box, flags, s);
                return;
            }
        }
        // Nothing fitted, so the text goes back to full size on one line and ends in an ellipsis.
        f = font(points);
        p_.setFont(f);
        text(x + pad, y, w - 2 * pad, h, p_.fontMetrics().elidedText(s, Qt::ElideRight, static_cast<int>(box.width())), f,
             align);
    }

    QPainter& painter() { return p_; }

private:
    QPainter& p_;
    double u_;
};

// Draws the pages of one sheet. It keeps a reference to the sheet, which must outlive it, but
// copies the options and the layout. The layout must have been made for the same number of lines.
class SheetRenderer {
public:
    SheetRenderer(const CountSheet& sheet, const SheetOptions& options, const Layout& layout)
        : sheet_(sheet)
        , options_(options)
        , layout_(layout)
        , columns_(columnsFor(options.blind))
    {
        // Scales the shares so the columns fill the page exactly: on a width of 200 mm, a share of
        // 66 becomes 66 / 186 * 200, about 71 mm.
        double total = 0;
        for (const Column& c : columns_)
            total += c.share;
        for (const Column& c : columns_)
            widths_.push_back(c.share / total * layout_.area.width());
    }

    void paintPage(PagePainter& pp, int page)
    {
        paintTitle(pp);
        paintInfo(pp);
        paintTable(pp, page);
        paintFooter(pp, page);
    }

private:
    double W() const { return layout_.area.width(); }
    double H() const { return layout_.area.height(); }

    void paintTitle(PagePainter& pp)
    {
        pp.text(0, 1, W(), 11, sheet_.title, pp.font(20, true), Qt::AlignHCenter | Qt::AlignVCenter);
        // The sheet's own subtitle wins; the blind or ordinary wording is used just when it is
        // empty.
        const QString sub = !sheet_.subtitle.isEmpty() ? sheet_.subtitle
                            : options_.blind         ? QStringLiteral("盲盤（請依實際點數填寫）")
                                                     : QStringLiteral("依儲位順序盤點");
        pp.text(0, 12.5, W(), 6, sub, pp.font(9.5), Qt::AlignHCenter | Qt::AlignVCenter, kMuted);
        if (!sheet_.storeId.isEmpty())
            pp.text(0, 12.5, 60, 6, QStringLiteral("分店 ") + sheet_.storeId, pp.font(9), Qt::AlignLeft | Qt::AlignVCenter,
                    kMuted);

        // The number as a bar code for the scanner at the counter, at about 0.33 mm a module.
        const QByteArray data = sheet_.number.toLatin1();
        const int modules = code128Modules(data);
        // toLatin1 replaces characters it cannot hold, so the number is converted back and
        // compared: a bar code for a changed number would lead the scanner to another document.
        // Without a match the bar code and the number under it are left out; the number still
        // stands in the info block and the footer.
        if (modules > 0 && sheet_.number == QString::fromLatin1(data)) {
            // Kept between 30 and 56 mm: 120 modules take 39.6 mm, 80 are widened from 26.4 to 30,
            // and 200 are squeezed from 66 to 56, or 0.28 mm a module.
            const double width = std::min(56.0, std::max(30.0, modules * 0.33));
            const double x = W() - width;
            paintCode128(pp.painter(), pp.r(x, 0.5, width, 12), data);
            pp.text(x, 13, width, 5, sheet_.number, pp.font(9), Qt::AlignHCenter | Qt::AlignVCenter);
        }
        pp.line(0, kTitleBandMm, W(), kTitleBandMm, kFrameMm);
    }

    void paintInfo(PagePainter& pp)
    {
        // Trimming drops the joining blank when the number or the name is empty.
        const QString employee = (sheet_.employeeId + QLatin1Char(' ') + sheet_.employeeName).trimmed();
        const QString stock = (sheet_.stockId + QLatin1Char(' ') + sheet_.stockName).trimmed();
        const QString cells[2][4][2] = {
            {{QStringLiteral("盤點單號"), sheet_.number},
             {QStringLiteral("單據日期"), sheet_.date},
             {QStringLiteral("盤點週期"), sheet_.cycle},
             {QStringLiteral("分倉"), stock}},
            {{QStringLiteral("儲位"), sheet_.location},
             {QStringLiteral("盤點人員"), employee},
             {QStringLiteral("明細筆數"), QString::number(sheet_.lines.size())},
             {QStringLiteral("頁數"), QString::number(layout_.pages)}},
        };
        const double cellW = W() / 4;
        const double labelW = 17;
        for (int row = 0; row < 2; ++row) {
            const double y = kInfoTopMm + row * kInfoRowMm;
            for (int col = 0; col < 4; ++col) {
                const double x = col * cellW;
                pp.fill(x, y, labelW, kInfoRowMm, kShade);
                pp.text(x, y, labelW, kInfoRowMm, cells[row][col][0], pp.font(9), Qt::AlignCenter);
                pp.fitted(x + labelW, y, cellW - labelW, kInfoRowMm, cells[row][col][1], 10,
                          Qt::AlignLeft | Qt::AlignVCenter);
                pp.line(x + labelW, y, x + labelW, y + kInfoRowMm);
                if (col > 0)
                    pp.line(x, y, x, y + kInfoRowMm);
            }
        }
        pp.line(0, kInfoTopMm + kInfoRowMm, W(), kInfoTopMm + kInfoRowMm);
        pp.frame(0, kInfoTopMm, W(), 2 * kInfoRowMm, kFrameMm);
    }

    QString cell(const CountLine& line, std::size_t index, Col kind) const
    {
        switch (kind) {
        case Col::Index: return QString::number(index + 1);
        case Col::Location: return line.location;
        case Col::Product: return line.productId;
        case Col::Name: return line.name;
        case Col::Specification: return line.specification;
        case Col::Unit: return line.unit;
        // A line without a quantity on hand stays blank, so that it is not read as a stock of
        // zero.
        case Col::OnHand: return line.onHand ? formatQuantity(*line.onHand) : QString();
        case Col::Counted: return {};
        }
        return {};
    }

    void paintTable(PagePainter& pp, int page)
    {
        const double top = kTableTopMm;
        double x = 0;
        pp.fill(0, top, W(), kHeadRowMm, kShade);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            pp.text(x, top, widths_[c], kHeadRowMm, QString::fromUtf8(columns_[c].title), pp.font(9.5, true),
                    Qt::AlignCenter);
            x += widths_[c];
        }

        const std::size_t lines = sheet_.lines.size();
        const std::size_t rows = std::max<std::size_t>(lines, 1) + 1; // with the totals row
        // Row numbers run through the whole sheet, not per page: with 26 rows a page, page 1 (the
        // second) starts at row 26.
        const std::size_t first = static_cast<std::size_t>(page) * static_cast<std::size_t>(layout_.rowsPerPage);
        const std::size_t last = std::min(rows, first + static_cast<std::size_t>(layout_.rowsPerPage));
        const double body = top + kHeadRowMm;
        // Also valid for i equal to last, where it gives the lower edge of the page's last row. It
        // must not be called below first, as the unsigned difference would wrap.
        auto rowTop = [&](std::size_t i) { return body + static_cast<double>(i - first) * kRowMm; };

        // Shading first, so no fill covers a rule. The counted column stays white to write in.
        for (std::size_t i = first; i < last; ++i) {
            // The last row of the sheet is the totals row. The stripes go by the sheet's row
            // number, so they carry on across pages.
            if (i + 1 == rows)
                pp.fill(0, rowTop(i), W() - widths_.back(), kRowMm, kShade);
            else if (lines > 0 && i % 2 == 1)
                pp.fill(0, rowTop(i), W() - widths_.back(), kRowMm, kStripe);
        }
        for (std::size_t i = first; i < last; ++i) {
            const double y = rowTop(i);
            if (i + 1 == rows) {
                paintTotals(pp, y);
            } else if (lines == 0) {
                pp.text(0, y, W() - widths_.back(), kRowMm, sheet_.noLines, pp.font(9.5),
                        Qt::AlignCenter, kMuted);
            } else {
                x = 0;
                for (std::size_t c = 0; c < columns_.size(); ++c) {
                    pp.fitted(x, y, widths_[c], kRowMm, cell(sheet_.lines[i], i, columns_[c].kind), 9.5,
                              columns_[c].align);
                    x += widths_[c];
                }
            }
        }
        // A firmer rule where the next storage location begins: the counter walks by them.
        for (std::size_t i = first; i + 1 < last; ++i) {
            // The test against lines comes first, so the last line is not compared with one past
            // the end when the totals row follows it.
            const bool newLocation =
                i + 1 < lines && sheet_.lines[i].location != sheet_.lines[i + 1].location;
            pp.line(0, rowTop(i) + kRowMm, W(), rowTop(i) + kRowMm, newLocation ? kGroupMm : kThinMm);
        }
        const double y = rowTop(last);
        // Just the page with the totals row gets this firm rule, drawn over the thin one from the
        // loop above.
        if (last == rows)
            pp.line(0, y - kRowMm, W(), y - kRowMm, kFrameMm);

        // Column rules down to the last row of the page, the counted column framed more firmly;
        // the totals label spans the columns before the quantities.
        const bool withTotals = last == rows;
        const double bottom = y;
        pp.line(0, top + kHeadRowMm, W(), top + kHeadRowMm, kFrameMm);
        x = 0;
        for (std::size_t c = 0; c + 1 < columns_.size(); ++c) {
            x += widths_[c];
            const Col next = columns_[c + 1].kind;
            // Rules between the columns under the totals label stop one row higher, so they do not
            // cut through it; those beside the quantities run to the bottom.
            const bool inLabel = next != Col::OnHand && next != Col::Counted;
            pp.line(x, top, x, withTotals && inLabel ? bottom - kRowMm : bottom,
                    next == Col::Counted ? kFrameMm : kThinMm);
        }
        pp.frame(0, top, W(), bottom - top, kFrameMm);
    }

    void paintTotals(PagePainter& pp, double y)
    {
        double labelW = 0;
        std::size_t c = 0;
        // Adds up the widths before the first quantity column and leaves c on it. Counted is in
        // both column sets, so c is a valid index afterwards.
        for (; c < columns_.size() && columns_[c].kind != Col::OnHand && columns_[c].kind != Col::Counted; ++c)
            labelW += widths_[c];
        const QString label = QStringLiteral("合計　共 %1 項").arg(sheet_.lines.size());
        pp.text(0, y, labelW - 2, kRowMm, label, pp.font(10, true), Qt::AlignRight | Qt::AlignVCenter);
        // On a blind sheet c stands on Counted, so no total is printed that would give the stock
        // away.
        if (columns_[c].kind == Col::OnHand)
            pp.text(labelW + 1.2, y, widths_[c] - 2.4, kRowMm, formatQuantity(sheet_.totalOnHand()), pp.font(10, true),
                    Qt::AlignRight | Qt::AlignVCenter);
    }

    void paintFooter(PagePainter& pp, int page)
    {
        // Both people sign every page: pages of one count get separated on the floor.
        const double top = H() - kFooterMm + 5;
        const double boxH = 13;
        const double gap = 8;
        const double boxW = (W() - gap) / 2;
        const QString who[] = {QStringLiteral("盤點人"), QStringLiteral("覆核人")};
        for (int i = 0; i < 2; ++i) {
            const double x = i * (boxW + gap);
            pp.fill(x, top, 17, boxH, kShade);
            pp.text(x, top, 17, boxH, who[i], pp.font(10, true), Qt::AlignCenter);
            pp.line(x + 17, top, x + 17, top + boxH);
            pp.text(x + boxW - 44, top + boxH - 5.5, 42, 5, QStringLiteral("日期　　　/　　　/"), pp.font(8.5),
                    Qt::AlignRight | Qt::AlignVCenter, kMuted);
            pp.frame(x, top, boxW, boxH, kFrameMm);
        }
        // The boxes run from 22 to 9 mm above the lower edge, so this rule and the text under it
        // stay clear of them.
        const double y = H() - 6;
        pp.line(0, y, W(), y);
        const QFont small = pp.font(8.5);
        pp.text(0, y + 0.8, W() / 3, 5, QStringLiteral("盤點單號 ") + sheet_.number, small,
                Qt::AlignLeft | Qt::AlignVCenter, kMuted);
        pp.text(W() / 3, y + 0.8, W() / 3, 5, QStringLiteral("第 %1 / %2 頁").arg(page + 1).arg(layout_.pages),
                pp.font(9), Qt::AlignCenter);
        pp.text(2 * W() / 3, y + 0.8, W() / 3, 5, QStringLiteral("單據日期 ") + sheet_.date, small,
                Qt::AlignRight | Qt::AlignVCenter, kMuted);
    }

    const CountSheet& sheet_;
    SheetOptions options_;
    Layout layout_;
    std::vector<Column> columns_;
    std::vector<double> widths_;
};

} // namespace

// A line without a quantity counts as zero here, though its cell is printed blank.
double CountSheet::totalOnHand() const
{
    double total = 0;
    for (const CountLine& l : lines)
        total += l.onHand.value_or(0);
    return total;
}

// Puts the lines in the order the counter walks. The query asks for no order, so the printed order
// rests on this; stable sorting keeps lines equal in all keys as they were fetched.
void sortLines(std::vector<CountLine>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const CountLine& a, const CountLine& b) {
        // Lines without a location go last: when just one of the two is empty, the other comes
        // first.
        if (a.location.isEmpty() != b.location.isEmpty())
            return b.location.isEmpty();
        // Compared as text, character by character, so "A10" comes before "A2".
        if (int c = a.location.compare(b.location); c != 0)
            return c < 0;
        if (int c = a.productId.compare(b.productId); c != 0)
            return c < 0;
        return a.keyInTime < b.keyInTime;
    });
}

std::optional<CountSheet> loadCountSheet(data::Connection& connection, const QString& number)
{
    // The limit is in bytes, so the number is measured after encoding: a Chinese character takes
    // two bytes in Big5.
    std::string bytes = data::toBig5(number);
    // The server refuses a longer parameter than the column it is compared with; no document
    // could carry such a number anyway.
    if (bytes.size() > numberBytes())
        return std::nullopt;
    // The same encoded key selects the head row here and the lines below.
    const std::vector<Value> key{Value::fromBytes(bytes)};
    data::SqlQuery master(connection, QStringLiteral("SQL_PTMaster"));
    master.setSql(QStringLiteral("select MASTERBILLID, BILL_DATE, PT_CLASS, PUT_IT, EMPLOYEE_ID, EMPLOYEE_NAME,"
                                 " STOCK_ID, STOCK_NAME, STORE_ID from PT_MASTER where MASTERBILLID = ?"),
                  key);
    master.open();
    // No such document: the caller gets nullopt, whereas a document without lines still gives a
    // sheet.
    if (master.isEmpty())
        return std::nullopt;

    CountSheet sheet;
    sheet.number = master.fieldAsString(QStringLiteral("MASTERBILLID"));
    sheet.date = master.fieldAsString(QStringLiteral("BILL_DATE"));
    sheet.cycle = master.fieldAsString(QStringLiteral("PT_CLASS"));
    sheet.location = master.fieldAsString(QStringLiteral("PUT_IT"));
    sheet.employeeId = master.fieldAsString(QStringLiteral("EMPLOYEE_ID"));
    sheet.employeeName = master.fieldAsString(QStringLiteral("EMPLOYEE_NAME"));
    sheet.stockId = master.fieldAsString(QStringLiteral("STOCK_ID"));
    sheet.stockName = master.fieldAsString(QStringLiteral("STOCK_NAME"));
    sheet.storeId = master.fieldAsString(QStringLiteral("STORE_ID"));

    data::SqlProvider lines(connection,
                            QStringLiteral("select PROD_ID, PROD_NAME, PROD_SCALE, UNITNAME, PUT_IT, NOW_QTY, KEYINTIME"
                                           " from PT_SUB where MASTERBILLID = ?"),
                            false, QStringLiteral("SQL_PTSUB"));
    const data::FetchResult rows = lines.fetch({}, key);
    sheet.lines.reserve(rows.rows.size());
    // The fields are read by position, so these indexes must follow the order of the select list
    // above.
    for (const std::vector<Value>& row : rows.rows) {
        CountLine l;
        l.productId = text(row[0]);
        l.name = text(row[1]);
        l.specification = text(row[2]);
        l.unit = text(row[3]);
        l.location = text(row[4]);
        l.onHand = row[5].toNumber();
        l.keyInTime = text(row[6]);
        sheet.lines.push_back(std::move(l));
    }
    sortLines(sheet.lines);
    return sheet;
}

// Must run before painting starts: paintCountSheet reads the page size and margins from the
// printer.
void setUpPrinter(QPrinter& printer, const CountSheet& sheet)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginSideMm, kMarginTopMm, kMarginSideMm, kMarginBottomMm),
                                      QPageLayout::Millimeter));
    // Puts the painter's origin at the corner of the printable area instead of the paper's, which
    // the millimetre positions count on.
    printer.setFullPage(false);
    printer.setDocName(QStringLiteral("盤點單 ") + sheet.number);
    printer.setCreator(QStringLiteral("RptDlg"));
}

// Paints the sheet and returns the number of pages, or 0 when the printable area is empty or the
// painter cannot start on the printer.
int paintCountSheet(QPrinter& printer, const CountSheet& sheet, const SheetOptions& options)
{
    // The area is the one the printer reports, so with other paper or margins the rows and pages
    // differ from those of countSheetPages.
    const QRectF mm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const QRect px = printer.pageLayout().paintRectPixels(printer.resolution());
    if (mm.width() <= 0 || px.width() <= 0)
        return 0;
    const Layout layout = layoutFor(mm.size(), sheet.lines.size());
    SheetRenderer renderer(sheet, options, layout);
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pixels per millimetre: at 600 dpi, 186 mm are about 4394 pixels, a factor of about 23.6.
    PagePainter pp(painter, px.width() / mm.width());
    for (int page = 0; page < layout.pages; ++page) {
        // Starting the painter already opens the first page; a call for page 0 would put a blank
        // sheet in front.
        if (page > 0)
            printer.newPage();
        renderer.paintPage(pp, page);
    }
    painter.end();
    return layout.pages;
}

// The options do not matter: the blind sheet has other columns but the same row height, so it
// fills as many pages.
int countSheetPages(const CountSheet& sheet, const SheetOptions&)
{
    return layoutFor(a4Area(), sheet.lines.size()).pages;
}

bool writeCountSheetPdf(const CountSheet& sheet, const SheetOptions& options, const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpPrinter(printer, sheet);
    // paintCountSheet has ended its painter by now, so the file is finished when its size is read.
    // A missing file has size 0 too, so it counts as a failure.
    if (paintCountSheet(printer, sheet, options) == 0 || QFileInfo(path).size() == 0) {
        // The caller may pass null when it does not want the text.
        if (error)
            *error = QCoreApplication::translate("varnok::report::Pdf", "cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace varnok::report
