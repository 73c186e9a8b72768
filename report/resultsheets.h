#pragma once

#include "documents/results/lines.h"
#include "documents/results/review.h"
#include "report/countsheet.h"

#include <QString>

#include <optional>
#include <vector>

class QPrinter;

namespace varnok::data {
class Connection;
}

namespace varnok::report {

/// The recount sheet of document `number`: a count sheet of the lines marked for a recount,
/// by the location they are counted in, without their quantities on hand (they are not even
/// read). Nothing when there is no such document.
std::optional<CountSheet> loadRecountSheet(data::Connection& connection, const QString& number);

/// The differences of a count document, for the manager who reviews them.
struct DifferenceReport {
    QString number;
    QString date;
    QString stockId;
    QString adjusted; ///< "2026/12/22 MGR" once the stock was adjusted, else empty
    /// The counted lines with a difference, as the results window reads them: the largest
    /// value of a difference first.
    std::vector<documents::results::ResultLine> lines;
    documents::results::Totals totals; ///< of all the document's lines, as the window counts them
};

/// Lines of a larger value of their difference first, losses and gains alike; ties by product.
void sortDifferences(std::vector<documents::results::ResultLine>& lines);

std::optional<DifferenceReport> loadDifferenceReport(data::Connection& connection, const QString& number);

void setUpDifferencePrinter(QPrinter& printer, const DifferenceReport& report);
/// Paints every page (A4 landscape); returns the number of pages.
int paintDifferenceReport(QPrinter& printer, const DifferenceReport& report);
bool writeDifferencePdf(const DifferenceReport& report, const QString& path, QString* error = nullptr);

} // namespace varnok::report
