#pragma once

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

/// One counted line with a difference.
struct DifferenceLine {
    QString productId;
    QString name;
    QString location;
    QString unit;
    std::optional<double> onHand;
    double counted = 0;
    double difference = 0;
    double unitCost = 0;
    double value() const { return difference * unitCost; }
};

/// The differences of a count document, for the manager who reviews them.
struct DifferenceReport {
    QString number;
    QString date;
    QString stockId;
    QString adjusted; ///< "2026/12/22 MGR" once the stock was adjusted, else empty
    std::vector<DifferenceLine> lines; ///< the largest value of a difference first
    int countedLines = 0;
    int uncountedLines = 0;
    double gainValue = 0;
    double lossValue = 0; ///< a positive amount
    double differenceQty = 0;
};

/// Lines of a larger value of their difference first, losses and gains alike; ties by product.
void sortDifferences(std::vector<DifferenceLine>& lines);

std::optional<DifferenceReport> loadDifferenceReport(data::Connection& connection, const QString& number);

void setUpDifferencePrinter(QPrinter& printer, const DifferenceReport& report);
/// Paints every page (A4 landscape); returns the number of pages.
int paintDifferenceReport(QPrinter& printer, const DifferenceReport& report);
bool writeDifferencePdf(const DifferenceReport& report, const QString& path, QString* error = nullptr);

} // namespace varnok::report
