// The condition button: the lines are made by the documents; the window shows the warnings,
// the gauge and the hourglass.
#include "forms/count/formvarnok.h"

#include "platform/dbradiogroup.h"
#include "platform/gauge.h"
#include "platform/eabort.h"
#include "platform/messages.h"

namespace varnok::forms {

void TFormVarnok::bsSkinButton1Click()
{
    documents::Generation made;
    {
        // The work, and its cursor, end before any message appears.
        Work work(*this);
        int rows = 0;
        documents::CountDocuments::Progress progress;
        progress.started = [this, &rows](int found) {
            rows = found;
            showProgress(0, static_cast<std::size_t>(rows));
        };
        progress.taken = [this, &rows](int taken, bool frame) {
            if (frame)
                workProgress(static_cast<std::size_t>(taken), static_cast<std::size_t>(rows));
            else
                showProgress(static_cast<std::size_t>(taken), static_cast<std::size_t>(rows));
        };
        // No count of the products yet: the gauge stays at its start, and the window is drawn.
        progress.fetching = [this] { workProgress(0, 1); };
        made = countDocuments.generateLines(bsSkinDBRadioGroup1->itemIndex(), progress);
    }
    switch (made) {
    case documents::Generation::NoWarehouse:
        platform::showMessage(this, QStringLiteral("分倉代號不可空白..!"), platform::MessageStyle::Skinned,
                              platform::MessageType::Warning);
        throw platform::EAbort();
    case documents::Generation::NothingFound:
        platform::showMessage(this, QStringLiteral("條件內查無資料..!"), platform::MessageStyle::Skinned,
                              platform::MessageType::Warning);
        return;
    case documents::Generation::Made:
        return;
    }
}

} // namespace varnok::forms
