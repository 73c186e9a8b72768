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
/// The documents, their datasets and their work are documents::CountDocuments', which hangs
/// its own steps on the datasets' events; the window builds its controls, binds them to those
/// datasets, declares its commands, and adds what it asks and shows (the question before a
/// delete, the frames and the gauge of long work). Building it connects SQLConnection1 by the
/// named connection and opens the documents; a failure there leaves the constructor (no
/// window). The creation step FormCreate reads the workstation settings, fills the pick lists
/// and registers the window in SYS_FORMDATA. The first document's lines are read once the
/// window is first shown, as every move reads another's: as long work, the status line counting
/// the lines fetched, so that a document of a million lines opens in a window that is drawn.
class TFormVarnok : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormVarnok(QWidget* parent = nullptr);

    /// The next number of `date` (newBillId), passing over any that a document or lines hold.
    QString GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                         const QString& date);


    documents::CountDocuments countDocuments;
    // The suite's names of the documents' data objects (documents::CountDocuments says each).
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
    data::DataSource DS_PTSUB{QStringLiteral("DS_PTSUB")};       ///< the lines, for the grid
    data::DataSource DS_Employee{QStringLiteral("DS_Employee")}; ///< the employees, for their drop-down
    data::DataSource DS_PDITEM{QStringLiteral("DS_PDITEM")};     ///< the subclasses, for theirs

    // Controls.
    QFrame* bsSkinPanel6 = nullptr;                     ///< the header's panel, at the top
    QFrame* bsSkinPanel7 = nullptr;                     ///< the gauge's panel, at the bottom
    QFrame* bsSkinPanel8 = nullptr;                     ///< the lines' panel, between
    platform::DBDateEdit* bsSkinDBDateEdit1 = nullptr;  ///< "單據日期": BILL_DATE
    platform::DBEdit* bsSkinDBEdit1 = nullptr;          ///< "盤點單號": MASTERBILLID, read-only
    platform::DBLookupCombo* wwDBLookupCombo1 = nullptr; ///< "盤點人員": EMPLOYEE_ID from the employees
    platform::DBEdit* bsSkinDBEdit2 = nullptr;          ///< the employee's name, read-only
    platform::DBComboBox* bsSkinDBComboBox1 = nullptr;  ///< "分倉代號": STOCK_ID, the warehouse list
    platform::DBComboBox* bsSkinDBComboBox2 = nullptr;  ///< "儲位代號": PUT_IT, the storage locations
    platform::DBComboBox* bsSkinDBComboBox3 = nullptr;  ///< "盤點週期": PT_CLASS, 日 週 月 年 only
    QPushButton* bsSkinButton1 = nullptr;               ///< "條件確定": fills the lines by the condition
    platform::DBLookupCombo* wwDBLookupCombo2 = nullptr; ///< "商品小類": PD_ITEMID from the subclasses
    QLineEdit* Edit1 = nullptr;                         ///< the subclass's name, read-only
    platform::DBRadioGroup* bsSkinDBRadioGroup1 = nullptr; ///< "資料轉入方式": PT_KIND, the way of filling
    QPushButton* bsSkinButton2 = nullptr;               ///< "盤點轉入": takes the count terminal's records
    platform::DBGrid* bsSkinDBGrid1 = nullptr;          ///< the lines
    platform::Gauge* bsSkinGauge1 = nullptr;            ///< the progress of long work

protected:
    /// The data-entry toolbar; a delete is long work, and so is a move, which reads another
    /// document's lines.
    std::vector<ToolbarCommand> toolbarCommands() override;
    /// "條件確定" and "盤點轉入", usable while a document is being inserted or edited.
    std::vector<Command> windowCommands() override;
    /// The base step (the permission table), the workstation settings, the pick lists, the
    /// registration.
    void FormCreate() override;
    /// The first document's lines, as every move reads another's.
    void readFirstDocument() override;
    /// The base step, and the date control takes the focus of a new document.
    void DataSource1StateChange() override;
    /// F1: the search dialog over the documents; moves to the one confirmed, as long work.
    void SpeedButton1Click() override;
    /// F2: the report program's count sheet of the document.
    void SpeedButton2Click() override;
    /// The gauge shows the progress.
    void showProgress(std::size_t done, std::size_t total) override;
    /// A document being inserted or edited with changes is saved first, dropped, or kept in
    /// the window, as the user answers.
    bool FormCloseQuery() override;

    /// Before a delete: "確定刪除該筆資料.  Exit now?"; anything but Yes keeps the document.
    void CDS_PTMasterBeforeDelete();
    /// After a delete: the deletion stored with the document's lines, as long work.
    void CDS_PTMasterAfterDelete();
    /// The employees fetched at their first drop-down.
    void wwDBLookupCombo1BeforeDropDown();
    /// The subclasses fetched at their first drop-down.
    void wwDBLookupCombo2BeforeDropDown();
    /// Edit1 shows the name of the subclass chosen or typed.
    void wwDBLookupCombo2Change();
    /// Enter and Escape in the header move the focus; the key still reaches the control.
    void bsSkinDBDateEdit1KeyDown(int key);
    /// "條件確定": fills the lines by the condition of the way chosen.
    virtual void bsSkinButton1Click();
    /// "盤點轉入": the count terminal's driver, then its records into the lines.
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
};

} // namespace varnok::forms
