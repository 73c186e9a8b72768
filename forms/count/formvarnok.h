#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "data/errors.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/sql/sqlquery.h"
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
/// warehouse as the bytes of the settings file, read at every creation of the window. They
/// outlive the window and start empty.
extern std::string CurrentUserId;
extern std::string CurrentStoreId;
extern std::string CurrentStockId;

/// The stock-count window ("盤點單據"): one count document at a time, its header above and its
/// lines in a grid below.
///
/// Building it connects SQLConnection1 by the named connection and opens the documents; a
/// failure there leaves the constructor (no window). The creation step FormCreate reads the
/// workstation settings, fills the pick lists and registers the window in SYS_FORMDATA.
///
/// Posting a document writes its lines and its header in one transaction: the server holds
/// the whole document or nothing of it, and a refusal keeps the document in its editing state.
class TFormVarnok : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormVarnok(QWidget* parent = nullptr);
    ~TFormVarnok() override;

    data::Connection* findConnection(const QString& name) override;

    /// The next number of `date` (newBillId), passing over any that a document or lines hold.
    QString GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                         const QString& date);

    // Data objects, named as the suite knows them.
    data::Connection SQLConnection1{QStringLiteral("SQLConnection1")};
    data::SqlProvider DSP_PTMaster{SQLConnection1, QStringLiteral("select * from PT_MASTER"), false,
                                   QStringLiteral("DSP_PTMaster")};
    data::ClientDataSet CDS_PTMaster{QStringLiteral("CDS_PTMaster")};
    data::SqlProvider DSP_PTSUB{SQLConnection1, QStringLiteral("select * from PT_SUB"), true,
                                QStringLiteral("DSP_PTSUB")};
    data::ClientDataSet CDS_PTSUB{QStringLiteral("CDS_PTSUB")};
    data::DataSource DS_PTSUB{QStringLiteral("DS_PTSUB")};
    data::SqlProvider DSP_Employee{SQLConnection1, QStringLiteral("select EMPLOYEE_ID, EMPLOYEE_NAME from EMPLOYEE"),
                                   false, QStringLiteral("DSP_Employee")};
    data::ClientDataSet CDS_Employee{QStringLiteral("CDS_Employee")};
    data::DataSource DS_Employee{QStringLiteral("DS_Employee")};
    data::SqlProvider DSP_PDITEM{SQLConnection1, QStringLiteral("select PD_ITEMID, PD_ITEMNAME from PROD_ITEM"),
                                 false, QStringLiteral("DSP_PDITEM")};
    data::ClientDataSet CDS_PDITEM{QStringLiteral("CDS_PDITEM")};
    data::DataSource DS_PDITEM{QStringLiteral("DS_PDITEM")};
    data::SqlProvider DataSetProvider1{SQLConnection1, {}, true, QStringLiteral("DataSetProvider1")};
    data::ClientDataSet CDS_Query1{QStringLiteral("CDS_Query1")};
    data::ClientDataSet CDS_Query{QStringLiteral("CDS_Query")};
    data::SqlQuery SQLQuery1{SQLConnection1, QStringLiteral("SQLQuery1")};
    data::SqlQuery SQLQuery3{SQLConnection1, QStringLiteral("SQLQuery3")};
    data::ClientDataSet ClientDataSet1{QStringLiteral("ClientDataSet1")};
    data::DataSource DS_Search{QStringLiteral("DS_Search")};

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
    /// Removes the controls while the data sources they show still exist.
    void releaseControls();
    void buildLines();
    void bindData();
    void loadLines();
    /// Fills a combo box with the first column of every row of `sql`.
    void fillPickList(platform::DBComboBox* box, const QString& sql);
    /// Inside the post's transaction: a new document takes a number no other document holds,
    /// an edited one holds its header on the server.
    void holdDocument();
    bool numberTakenMeanwhile(const data::ApplyError& e, int attempt) const;
    void generateLines();
    void importTerminalRecords();

    data::Value deletedNumber_;
    data::Value linesNumber_; // the document whose lines CDS_PTSUB holds
};

} // namespace varnok::forms
