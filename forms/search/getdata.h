#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "data/sql/sqlprovider.h"

#include <QDialog>
#include <QStringList>

#include <functional>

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
    QFrame* Panel1 = nullptr;                  ///< the top band: the search and the moves
    QLabel* Label1 = nullptr;                  ///< "搜尋欄位選擇", names the field box
    QComboBox* ComboBox1 = nullptr;            ///< the field box: the display names of the fields
    QGroupBox* RadioGroup1 = nullptr;          ///< the match mode's group
    QRadioButton* modeButtons[3] = {};         ///< "完全", "字首", "其中有"
    QLineEdit* Edit1 = nullptr;                ///< the text searched for
    platform::DBSpeedButton* dbSBtnFirst = nullptr; ///< "首筆": the first record shown
    platform::DBSpeedButton* dbSBtnPrior = nullptr; ///< "前筆": the record before
    platform::DBSpeedButton* dbSBtnNext = nullptr;  ///< "次筆": the record after
    platform::DBSpeedButton* dbSBtnLast = nullptr;  ///< "末筆": the last record shown
    QToolButton* SpeedButton1 = nullptr;       ///< "開始尋找": search
    QToolButton* SpeedButton2 = nullptr;       ///< "條件重設": back to the caller's records
    QFrame* Panel2 = nullptr;                  ///< the bottom band: the closing buttons
    QFrame* Panel3 = nullptr;                  ///< the left margin
    QFrame* Panel4 = nullptr;                  ///< the right margin
    QFrame* Panel5 = nullptr;                  ///< the grid's panel
    platform::DBGrid* DBGrid1 = nullptr;       ///< the records of SearchSource
    QComboBox* ComboBox2 = nullptr;            ///< hidden: the fields' names in the database
    QToolButton* BTCMDOK = nullptr;            ///< "確定&Y": confirms the current record
    QToolButton* BDCMDNOT = nullptr;           ///< "取消&C": closes confirming nothing

    /// Any statement of the dialog's, for CDS_Query.
    data::SqlProvider DataSetProvider1;
    /// The records a search found.
    data::ClientDataSet CDS_Query{QStringLiteral("CDS_Query")};

    /// The match mode: 0 "完全", 1 "字首", 2 "其中有".
    int matchMode() const;
    void setMatchMode(int mode);

protected:
    void FormCreate();        ///< makes SearchSqlLines
    void FormActivate();      ///< the opening: the caller's records and their fields
    void FormClose();         ///< the closing: SearchSqlLines go, and the dialog after them
    void SpeedButton1Click(); ///< the search
    void SpeedButton2Click(); ///< the reset
    void BTCMDOK1Click();     ///< confirms and closes
    void BDCMDNOTClick();     ///< closes confirming nothing
    void ComboBox1KeyDown(int key); ///< Enter moves to the grid, Escape closes
    void Edit1KeyDown(int key);     ///< Enter searches the text given
    void dbgrid1KeyDown(int key);   ///< Enter confirms
    void RadioGroup1Exit();   ///< leaving the match mode searches, with a field and a text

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
/// made current. Nothing moves when no record is confirmed or none is found. `frame`, when
/// given, runs the move once the dialog is gone (a window frames it as long work).
void searchAndLocate(data::Connection& connection, data::ClientDataSet& documents, const QString& table,
                     const QString& keyField,
                     const std::function<void(const std::function<void()>& move)>& frame = {});

} // namespace varnok::forms
