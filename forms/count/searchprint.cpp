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
    TFrmgetdata* dialog = TFrmgetdata::CreateDialog(SQLConnection1);
    dialog->SearchTable = QStringLiteral("PT_MASTER");
    dialog->SearchDataSet = &CDS_PTMaster;
    if (!dialog->Execute())
        return;
    // The dialog and its result live until control goes back to the event loop.
    CDS_PTMaster.locate(QStringLiteral("MASTERBILLID"), dialog->chosenValue(QStringLiteral("MASTERBILLID")));
}

void TFormVarnok::SpeedButton2Click()
{
    TFormBaseData::SpeedButton2Click();
    QString number = CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).asString();
    if (platform::isWindowTitleOpen(QStringLiteral("TFormRptDlg")))
        return;
    // An argument vector, no shell: blanks in the folder or anything in the number stay
    // inside their argument. A missing program changes nothing and says nothing.
    platform::startDetached(settings::programFile(settings::kReportProgram),
                            {objectName().toStdString(), number.toStdString()});
}

} // namespace varnok::forms
