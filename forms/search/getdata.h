#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "data/sql/sqlprovider.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QFrame;

namespace varnok::platform {
class DBGrid;
class DBSpeedButton;
} // namespace varnok::platform

namespace varnok::forms {

class TFrmgetdata;

/// The search dialog of the moment, whether the user confirmed a record in it, and the lines
/// in which its statement is assembled (made with each dialog, freed when it closes).
extern TFrmgetdata* Frmgetdata;
extern bool SearchConfirmed;
extern QStringList* SearchSqlLines;

/// The record search dialog ("資料查詢擷取"): looks through a caller's dataset, or searches a
/// table by one of its fields (whole value, beginning, any part), and lets the user confirm
/// one record.
///
/// The caller creates it with CreateDialog, sets SearchSource, SearchTable and SearchDataSet,
/// and calls Execute. After a confirmation the chosen record is the current record of the
/// dataset SearchSource shows; the caller reads it before control returns to the event loop,
/// which then destroys the dialog. The dialog searches over the connection of the window
/// named FormVarnok, and only while that window exists.
class TFrmgetdata : public QDialog {
    Q_OBJECT
public:
    /// A new dialog, stored in Frmgetdata. Throws when no window FormVarnok is open.
    static TFrmgetdata* CreateDialog();
    ~TFrmgetdata() override;

    data::DataSource* SearchSource = nullptr;
    QString SearchTable;
    data::ClientDataSet* SearchDataSet = nullptr;
    QString SearchExtra;

    /// Shows the dialog modally; whether a record was confirmed.
    bool Execute();

    // Components.
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* modeButtons[3] = {};
    QLineEdit* Edit1 = nullptr;
    platform::DBSpeedButton* dbSBtnFirst = nullptr;
    platform::DBSpeedButton* dbSBtnPrior = nullptr;
    platform::DBSpeedButton* dbSBtnNext = nullptr;
    platform::DBSpeedButton* dbSBtnLast = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    platform::DBGrid* DBGrid1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QToolButton* BTCMDOK = nullptr;
    QToolButton* BDCMDNOT = nullptr;

    std::unique_ptr<data::SqlProvider> DataSetProvider1;
    data::ClientDataSet CDS_Query{QStringLiteral("CDS_Query")};

    /// The match mode: 0 "完全", 1 "字首", 2 "其中有".
    int matchMode() const;
    void setMatchMode(int mode);

protected:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void BTCMDOK1Click();
    void BDCMDNOTClick();
    void ComboBox1KeyDown(int key);
    void Edit1KeyDown(int key);
    void dbgrid1KeyDown(int key);
    void RadioGroup1Exit();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TFrmgetdata(data::Connection& connection);
    void build();
    void switchSource(data::ClientDataSet* ds);

    bool opened_ = false;
    bool closed_ = false;
};

} // namespace varnok::forms
