// The search (F1) and print (F2) commands of the count window.
#include "forms/count/formvarnok.h"

#include "data/textcodec.h"
#include "forms/search/getdata.h"
#include "platform/os.h"
#include "settings/hostfolder.h"
#include "settings/sidefiles.h"

namespace varnok::forms {

void TFormVarnok::SpeedButton1Click()
{
    TFormBaseData::SpeedButton1Click();
    // The move reads the lines of the document found, after the dialog is gone.
    searchAndLocate(SQLConnection1, CDS_PTMaster, QStringLiteral("PT_MASTER"), QStringLiteral("MASTERBILLID"),
                    [this](const std::function<void()>& move) {
                        Work work(*this);
                        move();
                    });
}

void TFormVarnok::SpeedButton2Click()
{
    TFormBaseData::SpeedButton2Click();
    QString number = CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).asString();
    if (platform::isWindowTitleOpen(QStringLiteral("TFormRptDlg")))
        return;
    // An argument vector, no shell: blanks in the folder or anything in the number stay
    // inside their argument, and "--" keeps a number such as "--blind" from being an option.
    // A missing program changes nothing and says nothing.
    platform::startDetached(settings::programFile(settings::kReportProgram),
                            {objectName().toStdString(), "--", number.toStdString()});
}

} // namespace varnok::forms
