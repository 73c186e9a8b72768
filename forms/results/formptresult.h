#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "documents/results/session.h"
#include "forms/base/formbasedata.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace varnok::platform {
class DBEdit;
class Gauge;
}

namespace varnok::forms {

class ResultLinesModel;

/// The count-results window ("盤點結果"): the counts of one count document at a time, typed
/// in its grid, scanned, or taken from the count terminal; their differences, recount marks
/// and the stock adjustment.
///
/// Rights: the window's own row of the permission table gates the toolbar as everywhere
/// (S_EDIT: taking counts, S_POST: saving them, S_PRINT: the reports). The row named
/// kManagerRow grants what a blind count keeps from a clerk: with S_BROWSE 1 the quantity on
/// hand, the differences, the tolerance and the recount marks show; with S_POST 1 the stock
/// may be adjusted. Without that row the count is blind.
class TFormPtResult : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormPtResult(QWidget* parent = nullptr);
    ~TFormPtResult() override;

    /// The permission table's row of the manager's rights of this window.
    static const char* const kManagerRow;

    /// Counts the text of the scan box, as Enter in it does.
    void scan(const QString& text);
    /// Saves the counts taken since the last save (F8).
    void saveCounts();
    bool blind() const { return blind_; }
    bool hasPendingCounts() const { return !session_.pending().empty(); }
    /// Counts taken and not yet saved are the window's unsaved work.
    bool holdsUnsavedWork() const override { return hasPendingCounts() || TFormBaseData::holdsUnsavedWork(); }
    const documents::results::ResultLines& lines() const { return session_.lines(); }
    ResultLinesModel* linesModel() const { return model_.get(); }
    /// Closing saves the counts not yet saved; when they cannot be saved, the clerk decides
    /// whether to close without them.
    void reject() override;
    /// Told how far reading a document's lines has come; by default the window's long work is.
    std::function<void(std::size_t done)>& onReading() { return session_.onReading; }

    /// The window's connection, by the named connection Tolmar.
    data::Connection SQLConnection1{QStringLiteral("SQLConnection1")};
    /// Every count document (PT_MASTER), for CDS_PTMaster.
    data::SqlProvider DSP_PTMaster{SQLConnection1, QStringLiteral("select * from PT_MASTER"), false,
                                   QStringLiteral("DSP_PTMaster")};
    /// The count documents, read-only here; the current one's counts are shown.
    data::ClientDataSet CDS_PTMaster{QStringLiteral("CDS_PTMaster")};

    // Controls.
    platform::DBEdit* EditNumber = nullptr;
    platform::DBEdit* EditDate = nullptr;
    platform::DBEdit* EditStock = nullptr;
    platform::DBEdit* EditEmployee = nullptr;
    QLabel* LabelAdjusted = nullptr;
    QLineEdit* EditLocation = nullptr;
    QLineEdit* EditScan = nullptr;
    QLabel* LabelScan = nullptr;
    QPushButton* ButtonSave = nullptr;
    QComboBox* ComboTerminal = nullptr;
    QPushButton* ButtonTerminal = nullptr;
    QPushButton* ButtonZero = nullptr;
    QComboBox* ComboFilter = nullptr;
    QLabel* LabelTolPercent = nullptr;
    QLineEdit* EditTolPercent = nullptr;
    QLabel* LabelTolValue = nullptr;
    QLineEdit* EditTolValue = nullptr;
    QPushButton* ButtonTolerance = nullptr;
    QPushButton* ButtonRecount = nullptr;
    QComboBox* ComboReport = nullptr;
    QPushButton* ButtonAdjust = nullptr;
    /// The records the last terminal import could not use (file, line, text, reason), shown
    /// after the import until the clerk closes them.
    QWidget* PanelUnusable = nullptr;
    QTableWidget* ListUnusable = nullptr;
    QPushButton* ButtonUnusableClose = nullptr;
    QTableView* GridLines = nullptr;
    QLabel* LabelTotals = nullptr;
    /// The progress of the window's long work: a save of many counts, the adjustment's preview
    /// and the adjustment.
    platform::Gauge* GaugeWork = nullptr;

protected:
    /// The browsing toolbar: no New, Delete or Edit; F8 saves the counts (dbSBtnSaveClick). A
    /// move and "更新" read a document's lines: long work.
    std::vector<ToolbarCommand> toolbarCommands() override;
    /// The counting buttons, each with its rights, usable while the document's counts are open.
    std::vector<Command> windowCommands() override;
    /// The base step, then whether the count is blind, and what the window shows of it.
    void FormCreate() override;
    /// The first document's lines, as every move reads another's.
    void readFirstDocument() override;
    /// F8: saves the counts taken since the last save.
    void dbSBtnSaveClick() override;
    /// F1: the search dialog over the documents, once the counts taken are saved.
    void SpeedButton1Click() override;
    /// F2: the report program with the report chosen, once the counts taken are saved.
    void SpeedButton2Click() override;
    /// On GaugeWork.
    void showProgress(std::size_t done, std::size_t total) override;

    virtual void ButtonTerminalClick();
    /// Lists `rejects` in PanelUnusable, or hides it when there are none.
    void showUnusable(const std::vector<documents::results::TerminalReject>& rejects);
    void ButtonZeroClick();
    void ButtonToleranceClick();
    void ButtonRecountClick();
    void ButtonAdjustClick();
    void ComboFilterChange();

private:
    void build();
    void bindData();
    /// The session opens the current document.
    void loadDocument();
    /// Shows what the session holds of its document: the adjustment, tolerance and lines.
    void showDocument();
    void refreshView();
    void showCountingState();
    void showTotals();
    /// Unsaved counts are saved before the window leaves their document.
    void keepPendingCounts();
    std::string document() const;
    std::string warehouse() const;
    /// A count typed into the grid's line `line`: the grid's model asks for it.
    void countTyped(int line, std::optional<double> typed);
    documents::results::Tolerance toleranceShown() const;

    // The document shown, its lines and the counts taken: the grid's model shows them.
    documents::results::CountSession session_{SQLConnection1};
    // Goes with the lines it shows, before the grid: the grid then shows Qt's empty model, and
    // an editor still open there commits to nothing.
    std::unique_ptr<ResultLinesModel> model_;
    bool blind_ = true;
    // Column widths by kind, with the clerk's drags: the grid forgets them at each refilter.
    std::map<int, int> columnWidths_;
    bool sizingColumns_ = false;
};

} // namespace varnok::forms
