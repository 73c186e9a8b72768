// Counted quantities from the count terminal, into the results window's document.
#include "forms/results/formptresult.h"

#include "data/textcodec.h"
#include "documents/results/terminalcounts.h"
#include "data/cds/datasetfile.h"
#include "documents/count/clock.h"
#include "documents/count/countdocuments.h"
#include "forms/results/linesmodel.h"
#include "platform/messages.h"
#include "platform/terminaldriver.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace varnok::forms {

namespace results = documents::results;

namespace {

std::string cellOf(data::ClientDataSet& ds, const QString& field)
{
    data::Field* f = ds.findField(field);
    if (!f)
        return {};
    data::Value v = f->value();
    return v.isText() ? std::string(v.bytes()) : data::toBig5(f->asString());
}

bool olderThan(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec < b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// The lines the driver itself left out of these records, from its rejects file: a header, then
// a line per reject, or a line numbered "-" that says how many more were not listed. A file
// older than the records is of an earlier import (or of no driver of ours): none.
int driverRejects(const std::string& rejectsFile, const std::string& recordsFile)
{
    struct stat rejects {}, records {};
    if (stat(rejectsFile.c_str(), &rejects) != 0 || stat(recordsFile.c_str(), &records) != 0 ||
        !S_ISREG(rejects.st_mode) || olderThan(rejects, records))
        return 0;
    std::ifstream in(rejectsFile);
    std::string line;
    std::getline(in, line);
    int n = 0;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        if (line.compare(tab + 1, 2, "-\t") != 0) {
            ++n;
            continue;
        }
        const std::size_t digits = line.find_first_of("0123456789", tab + 3);
        if (digits != std::string::npos)
            n += std::atoi(line.c_str() + digits);
    }
    return n;
}

} // namespace

void TFormPtResult::ButtonTerminalClick()
{
    if (shownDocument_.empty())
        throw std::runtime_error(QStringLiteral("沒有盤點單據..!").toStdString());
    if (adjusted_)
        throw std::runtime_error(results::adjustedMessage(data::fromBig5(shownDocument_)).toStdString());
    documents::CountDocuments::writeTerminalSettings(settings::sideFile(settings::kTerminalSettingsFile));
    platform::RunDriverDialog(platform::kDriverLibrary);
    const std::string file = settings::sideFile(settings::kTerminalRecordsFile);
    // Only nothing at all is "no file": a dangling link there is reported by the reader.
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0)
        return;
    cds::loadClientDataSetFile(ClientDataSet1, file);
    // Without a product id nothing can be counted; the field must be there.
    ClientDataSet1.fieldByName(QStringLiteral("PROD_ID"));
    std::vector<results::TerminalRecord> records;
    int n = 0;
    for (ClientDataSet1.first(); !ClientDataSet1.eof(); ClientDataSet1.next())
        records.push_back({++n, cellOf(ClientDataSet1, QStringLiteral("PROD_ID")),
                           cellOf(ClientDataSet1, QStringLiteral("PUT_ID")), cellOf(ClientDataSet1, QStringLiteral("QTY"))});
    const results::TerminalSummary sum = results::sumTerminalRecords(records);
    // The driver listed its own rejects in its dialog; the summary counts them with ours.
    const int rejected =
        static_cast<int>(sum.problems.size()) + driverRejects(settings::sideFile(settings::kTerminalRejectsFile), file);
    const bool replace = ComboTerminal->currentIndex() == 1;
    results::ScanContext at{shownDocument_, warehouse(), {}, data::toBig5(documents::keyInTime(documents::now()))};
    const std::vector<results::ScanResult> done =
        results::takeTerminalCounts(SQLConnection1, at, lines_, pending_, sum.counts, replace);
    int found = 0;
    for (const results::ScanResult& r : done)
        found += r.outcome != results::ScanResult::Outcome::Counted;
    LabelScan->setText(QStringLiteral("盤點機轉入 %1 筆紀錄，%2 項商品（新增 %3 筆明細），%4 筆無法使用")
                           .arg(records.size())
                           .arg(sum.counts.size())
                           .arg(found)
                           .arg(rejected));
    model_->reload();
    if (!sum.problems.empty()) {
        QString text = QStringLiteral("下列盤點機資料無法使用：\n");
        for (const results::TerminalProblem& p : sum.problems)
            text += QStringLiteral("第 %1 筆：%2\n").arg(p.line).arg(p.reason);
        platform::showMessage(this, text);
    }
    saveCounts();
}

} // namespace varnok::forms
