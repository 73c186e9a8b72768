// Counted quantities from the count terminal, into the results window's document.
#include "forms/results/formptresult.h"

#include "documents/core/terminal.h"
#include "platform/messages.h"
#include "platform/terminaldriver.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

#include <QComboBox>
#include <QLabel>

namespace varnok::forms {

namespace results = documents::results;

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
    if (!take->problems.empty()) {
        QString text = QStringLiteral("下列盤點機資料無法使用：\n");
        for (const results::TerminalProblem& p : take->problems)
            text += QStringLiteral("第 %1 筆：%2\n").arg(p.line).arg(p.reason);
        platform::showMessage(this, text);
    }
    saveCounts();
}

} // namespace varnok::forms
