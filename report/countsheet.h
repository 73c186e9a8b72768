#pragma once

#include <QString>

#include <optional>
#include <vector>

class QPrinter;

namespace varnok::data {
class Connection;
}

namespace varnok::report {

/// One line of the sheet: a product to count where it is stored.
struct CountLine {
    QString productId;
    QString name;
    QString specification;
    QString unit;
    QString location;
    std::optional<double> onHand;
    QString keyInTime; ///< keeps the order of two lines of one product and location stable
};

/// A count document as the shop floor gets it on paper.
struct CountSheet {
    QString number;
    QString date;
    QString cycle;
    QString location;
    QString employeeId;
    QString employeeName;
    QString stockId;
    QString stockName;
    QString storeId;
    std::vector<CountLine> lines; ///< by storage location, then product id
    QString title = QStringLiteral("商品盤點單");
    QString subtitle; ///< empty: the count's own (blind or by location)
    QString noLines = QStringLiteral("（本單據沒有盤點明細）"); ///< the body of a sheet without lines

    double totalOnHand() const;
};

struct SheetOptions {
    /// A blind count: the counter does not see the quantity on hand.
    bool blind = false;
};

/// Storage location first (lines without one last, where nobody has to walk for them), then
/// product id, then the order the lines were made in.
void sortLines(std::vector<CountLine>& lines);

/// Reads document `number` and its lines over `connection`; nothing when there is no such
/// document. The number goes to the server as a parameter. Throws on database errors.
std::optional<CountSheet> loadCountSheet(data::Connection& connection, const QString& number);

/// Sets paper (A4 portrait), margins and the document's name on `printer`.
void setUpPrinter(QPrinter& printer, const CountSheet& sheet);

/// Paints every page of the sheet on `printer` (in the paper and margins it has); returns the
/// number of pages.
int paintCountSheet(QPrinter& printer, const CountSheet& sheet, const SheetOptions& options);

/// The pages the sheet takes on A4.
int countSheetPages(const CountSheet& sheet, const SheetOptions& options);

/// Writes the sheet as a PDF file; false with `error` set when the file cannot be written.
bool writeCountSheetPdf(const CountSheet& sheet, const SheetOptions& options, const QString& path,
                        QString* error = nullptr);

} // namespace varnok::report
