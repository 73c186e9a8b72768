#pragma once

#include "report/countsheet.h"

#include <QString>

#include <optional>

namespace varnok::report {

/// The window name whose count documents the report program prints.
inline constexpr char kCountForm[] = "FormVarnok";

/// What the report program has for one command line: the sheet, or why there is none.
struct ReportContent {
    std::optional<CountSheet> sheet;
    QString shown;  ///< for the window, in the shop floor's words
    QString logged; ///< for standard error
};

/// Reads the document `number` of window `form` over the named connection Tolmar. Never
/// throws: an unknown window or number and database errors become the texts.
ReportContent loadReport(const QString& form, const QString& number);

} // namespace varnok::report
