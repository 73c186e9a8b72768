#pragma once

#include "report/countsheet.h"
#include "report/resultsheets.h"

#include <QString>

#include <optional>

namespace varnok::report {

/// The window name whose count documents the report program prints.
inline constexpr char kCountForm[] = "FormVarnok";
/// The count-results window, whose recount sheet and difference report it prints.
inline constexpr char kResultsForm[] = "FormPtResult";
/// The row of Power.dat whose S_BROWSE shows the quantities on hand: the manager's.
inline constexpr char kResultsManagerRow[] = "FormPtResultMgr";

enum class ReportKind { CountSheet, Recount, Differences };

/// What the report program has for one command line: the sheet, or why there is none.
struct ReportContent {
    std::optional<CountSheet> sheet;         ///< the count sheet or the recount sheet
    std::optional<DifferenceReport> differences;
    bool found() const { return sheet || differences; }
    QString shown;  ///< for the window, in the shop floor's words
    QString logged; ///< for standard error
};

/// Reads the document `number` of window `form` over the named connection Tolmar: the count
/// window's count sheet, the count-results window's recount sheet or difference report. Never
/// throws: an unknown window, report or number and database errors become the texts. The
/// rights are the workstation's Power.dat, as the windows read it: the difference report needs
/// S_BROWSE of FormPtResultMgr (it shows the quantities on hand), the recount sheet S_PRINT of
/// FormPtResult.
ReportContent loadReport(const QString& form, const QString& number, ReportKind kind = ReportKind::CountSheet);

} // namespace varnok::report
