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
/// in which its statement is assembled. Plain aliases: the dialog owns itself and its lines;
/// they are null while there is no dialog (the lines: from its closing on).
extern TFrmgetdata* Frmgetdata;
extern bool SearchConfirmed;
extern QStringList* SearchSqlLines;

/// The record search dialog ("資料查詢擷取"): looks through a caller's dataset, or searches a
/// table by one of its fields (whole value, beginning, any part), and lets the user confirm
/// one record.
///
/// The caller creates it with CreateDialog over its connection, sets SearchTable and
/// SearchDataSet, and calls Execute. After a confirmation chosenValue() hands back a field of
/// the chosen record; the caller reads it before control returns to the event loop, which then
/// destroys the dialog. The dialog shows the caller's dataset through a data source of its own,
/// so either may go first.
class TFrmgetdata : public QDialog {
    Q_OBJECT
public:
    /// A new dialog searching over `connection`, stored in Frmgetdata.
    static TFrmgetdata* CreateDialog(data::Connection& connection);
    ~TFrmgetdata() override;

    /// What the grid and the navigation buttons show: SearchDataSet, or the result of a search
    /// that found rows. The dialog's own source; the name is the one callers know.
    data::DataSource* const SearchSource = &source_;
    QString SearchTable;
    data::ClientDataSet* SearchDataSet = nullptr;
    QString SearchExtra;

    /// Shows the dialog modally; whether a record was confirmed.
    bool Execute();
    /// `field` of the chosen record (the current record of what SearchSource shows); the empty
    /// text when there is none.
    data::Value chosenValue(const QString& field) const;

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

    data::SqlProvider DataSetProvider1;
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

    data::DataSource source_{QStringLiteral("SearchSource")};
    QStringList sqlLines_;
    bool opened_ = false;
    bool closed_ = false;
};

/// The search command of a window over documents: a dialog on `connection` over `documents`,
/// rows of `table`; the first of `documents` whose `keyField` equals the confirmed record's is
/// made current. Nothing moves when no record is confirmed or none is found.
void searchAndLocate(data::Connection& connection, data::ClientDataSet& documents, const QString& table,
                     const QString& keyField);

} // namespace varnok::forms
