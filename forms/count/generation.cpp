// The condition button: the lines are made by the documents; the window shows the warnings,
// the gauge and the hourglass.
#include "forms/count/formvarnok.h"

#include "platform/dbradiogroup.h"
#include "platform/gauge.h"
#include "platform/eabort.h"
#include "platform/messages.h"

#include <QGuiApplication>

namespace varnok::forms {
namespace {

struct CursorWait {
    CursorWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorWait() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void TFormVarnok::bsSkinButton1Click()
{
    // The normal cursor is back before any message of the command boundary appears.
    CursorWait wait;
    documents::CountDocuments::Progress progress;
    progress.started = [this](int rows) {
        bsSkinGauge1->setMaxValue(rows);
        bsSkinGauge1->setProgress(0);
    };
    progress.taken = [this](int taken, bool frame) {
        bsSkinGauge1->setProgress(taken);
        if (frame)
            repaint();
    };
    switch (countDocuments.generateLines(bsSkinDBRadioGroup1->itemIndex(), progress)) {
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
