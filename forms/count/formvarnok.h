#pragma once

#include "data/datasource.h"
#include "documents/count/countdocuments.h"
#include "forms/base/formbasedata.h"

#include <QString>

#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnok::platform {
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBLookupCombo;
class DBRadioGroup;
class Gauge;
} // namespace varnok::platform

namespace varnok::forms {

/// Module-wide values of the count window's unit: the workstation's user, store and default
/// warehouse as the bytes of the settings file, read at every creation of the window and handed
/// to its documents. They outlive the window and start empty.
extern std::string CurrentUserId;
extern std::string CurrentStoreId;
extern std::string CurrentStockId;

/// The stock-count window ("盤點單據"): one count document at a time, its header above and its
/// lines in a grid below.
///
/// The documents, their datasets and their work are documents::CountDocuments'; the window
/// builds its controls, binds them to those datasets, and its handlers hand the work over.
/// Building it connects SQLConnection1 by the named connection and opens the documents; a
/// failure there leaves the constructor (no window). The creation step FormCreate reads the
/// workstation settings, fills the pick lists and registers the window in SYS_FORMDATA.
class TFormVarnok : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormVarnok(QWidget* parent = nullptr);

    /// The next number of `date` (newBillId), passing over any that a document or lines hold.
    QString GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                         const QString& date);

    documents::CountDocuments countDocuments;
    // The suite's names of the documents' data objects.
    data::Connection& SQLConnection1 = countDocuments.SQLConnection1;
    data::ClientDataSet& CDS_PTMaster = countDocuments.CDS_PTMaster;
    data::ClientDataSet& CDS_PTSUB = countDocuments.CDS_PTSUB;
    data::ClientDataSet& CDS_Employee = countDocuments.CDS_Employee;
    data::ClientDataSet& CDS_PDITEM = countDocuments.CDS_PDITEM;
    data::ClientDataSet& CDS_Query1 = countDocuments.CDS_Query1;
    data::ClientDataSet& CDS_Query = countDocuments.CDS_Query;
    data::ClientDataSet& ClientDataSet1 = countDocuments.ClientDataSet1;
    data::SqlProvider& DSP_PTMaster = countDocuments.DSP_PTMaster;
    data::SqlProvider& DSP_PTSUB = countDocuments.DSP_PTSUB;
    data::SqlProvider& DSP_Employee = countDocuments.DSP_Employee;
    data::SqlProvider& DSP_PDITEM = countDocuments.DSP_PDITEM;
    data::SqlProvider& DataSetProvider1 = countDocuments.DataSetProvider1;
    data::SqlQuery& SQLQuery1 = countDocuments.SQLQuery1;
    data::SqlQuery& SQLQuery3 = countDocuments.SQLQuery3;
    data::DataSource DS_PTSUB{QStringLiteral("DS_PTSUB")};
    data::DataSource DS_Employee{QStringLiteral("DS_Employee")};
    data::DataSource DS_PDITEM{QStringLiteral("DS_PDITEM")};

    // Controls.
    QFrame* bsSkinPanel6 = nullptr;
    QFrame* bsSkinPanel7 = nullptr;
    QFrame* bsSkinPanel8 = nullptr;
    platform::DBDateEdit* bsSkinDBDateEdit1 = nullptr;
    platform::DBEdit* bsSkinDBEdit1 = nullptr;
    platform::DBLookupCombo* wwDBLookupCombo1 = nullptr;
    platform::DBEdit* bsSkinDBEdit2 = nullptr;
    platform::DBComboBox* bsSkinDBComboBox1 = nullptr;
    platform::DBComboBox* bsSkinDBComboBox2 = nullptr;
    platform::DBComboBox* bsSkinDBComboBox3 = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    platform::DBLookupCombo* wwDBLookupCombo2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    platform::DBRadioGroup* bsSkinDBRadioGroup1 = nullptr;
    QPushButton* bsSkinButton2 = nullptr;
    platform::DBGrid* bsSkinDBGrid1 = nullptr;
    platform::Gauge* bsSkinGauge1 = nullptr;

protected:
    void FormCreate() override;
    void DataSource1StateChange() override;
    void SpeedButton1Click() override;
    void SpeedButton2Click() override;
    void showProgress(std::size_t done, std::size_t total) override;
    /// A document being inserted or edited with changes is saved first, dropped, or kept in
    /// the window, as the user answers.
    bool FormCloseQuery() override;

    void CDS_PTMasterAfterOpen();
    void CDS_PTMasterAfterScroll();
    void CDS_PTMasterNewRecord();
    void CDS_PTMasterBILL_DATEValidate();
    void CDS_PTMasterEMPLOYEE_IDValidate();
    void CDS_PTMasterBeforePost();
    void CDS_PTMasterAfterPost();
    void CDS_PTMasterAfterCancel();
    void CDS_PTMasterBeforeDelete();
    void CDS_PTMasterAfterDelete();
    void CDS_PTSUBNewRecord();
    void wwDBLookupCombo1BeforeDropDown();
    void wwDBLookupCombo2BeforeDropDown();
    void wwDBLookupCombo2Change();
    /// Enter and Escape in the header move the focus; the key still reaches the control.
    void bsSkinDBDateEdit1KeyDown(int key);
    virtual void bsSkinButton1Click();
    virtual void bsSkinButton2Click();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildLines();
    void bindData();
    static void fillPickList(platform::DBComboBox* box, const std::vector<data::Value>& values);
    /// Whether the document being inserted or edited holds changes of the user's: its fields,
    /// its lines, or what its controls hold and have not stored yet.
    bool hasUnsavedChanges();

    data::Value deletedNumber_;
    /// Set by the after-open handler of a master holding documents, whose own after-scroll
    /// follows at once on the document whose lines it has just loaded.
    bool linesLoadedByOpen_ = false;
};

} // namespace varnok::forms
