// Counted quantities from the count terminal, into the results window's document.
#include "forms/results/formptresult.h"

#include "documents/core/terminal.h"
#include "platform/terminaldriver.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace varnok::forms {

namespace results = documents::results;

// Runs one import from start to finish: the settings are on disk before the driver dialog opens,
// and the records file is taken only after that call returns. Index 1 of ComboTerminal is passed
// on as true, any other index as false. An empty take leaves the label, the reject list and the
// counts as they were.
void TFormPtResult::ButtonTerminalClick()
{
    session_.requireCountsOpen();
    documents::writeTerminalSettings(settings::sideFile(settings::kTerminalSettingsFile));
    platform::RunDriverDialog(platform::kDriverLibrary);
    const std::optional<results::TerminalTake> take =
        session_.takeTerminalFile(settings::sideFile(settings::kTerminalRecordsFile),
                                  settings::sideFile(settings::kTerminalRejectsFile), ComboTerminal->currentIndex() == 1);
    if (!take)
        return;
    LabelScan->setText(QStringLiteral("盤點機轉入 %1 筆紀錄，%2 項商品（新增 %3 筆明細），%4 筆無法使用")
                           .arg(take->records)
                           .arg(take->products)
                           .arg(take->foundLines)
                           .arg(take->unusable));
    // Listed here whether or not the driver showed its own in its dialog: an unattended
    // driver shows none.
    showUnusable(take->rejects);
    saveCounts();
}

// Called for an empty list too: the row count then falls to 0 and the panel is hidden, so rejects
// of an earlier import do not linger. The table takes ownership of the new items and deletes those
// they replace.
void TFormPtResult::showUnusable(const std::vector<results::TerminalReject>& rejects)
{
    ListUnusable->setRowCount(static_cast<int>(rejects.size()));
    for (int r = 0; r < static_cast<int>(rejects.size()); ++r) {
        const results::TerminalReject& j = rejects[static_cast<std::size_t>(r)];
        int c = 0;
        for (const QString& cell : {j.file, j.line, j.text, j.reason})
            ListUnusable->setItem(r, c++, new QTableWidgetItem(cell));
    }
    ListUnusable->resizeColumnsToContents();
    PanelUnusable->setVisible(!rejects.empty());
}

} // namespace varnok::forms
