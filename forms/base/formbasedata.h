#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "forms/base/commands.h"
#include "platform/command.h"
#include "platform/dbspeedbutton.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace varnok::forms {

class DataToolbar;

/// The window the suite's data-entry windows derive from: a dataset toolbar bound to
/// DataSource1 with its function keys, a status line, a close button, and the per-window
/// permission gates on every command.
///
/// A window declares its commands as tables (Command): those of its toolbar
/// (toolbarCommands(), by default every data-entry command) and those of its own buttons
/// (windowCommands()), each with its key, rights, handler, data action, long work and enable
/// rule; checkRight() is the one gate. Handlers are virtual and named after component and
/// event. A derived window that replaces one calls the base handler first.
///
/// Build a window with create<T>(): it constructs the components (base, then derived), binds
/// the commands the window declares, and then runs the creation step FormCreate, whose errors
/// are reported without stopping the window.
class TFormBaseData : public QDialog, public platform::UnsavedWork {
    Q_OBJECT
public:
    explicit TFormBaseData(QWidget* parent = nullptr);
    ~TFormBaseData() override;

    /// A record of DataSource1 being inserted or edited is work not yet saved.
    bool holdsUnsavedWork() const override;

    template <typename T, typename... Args>
    static std::unique_ptr<T> create(Args&&... args)
    {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        form->bindCommands();
        form->runCreate();
        return form;
    }

    /// The window's permission value for one right: the first row of the permission table whose
    /// Form_name equals `formName` exactly; 0 when there is none.
    int GetPowerValue(const QString& formName, const QString& right) const;

    // Components, named as the suite knows them.
    /// The source of the toolbar's data buttons: a window binds its main dataset to it.
    data::DataSource DataSource1{QStringLiteral("DataSource1")};
    /// The permission table, Power.dat, loaded by FormCreate.
    data::ClientDataSet CDS_Power{QStringLiteral("CDS_Power")};

    QFrame* bsSkinPanel1 = nullptr;        ///< the top band that holds the toolbar
    QFrame* bsSkinPanel2 = nullptr;        ///< the left margin
    QFrame* bsSkinPanel3 = nullptr;        ///< the right margin
    QLabel* bsSkinStatusPanel1 = nullptr;  ///< the status line
    QFrame* bsSkinPanel4 = nullptr;        ///< the client area, where a window puts its controls
    QFrame* bsSkinPanel5 = nullptr;        ///< the toolbar's framed panel

    // The toolbar's buttons and the actions of their keys; null in a window whose toolbar has
    // no such command.
    platform::DBSpeedButton* dbSBtnNew1 = nullptr;    ///< "新增F5": a new record
    platform::DBSpeedButton* dbSBtnDelete1 = nullptr; ///< "刪除F6": deletes the current record
    platform::DBSpeedButton* dbSBtnEdit = nullptr;    ///< "修改F7": edits the current record
    platform::DBSpeedButton* dbSBtnSave = nullptr;    ///< "儲存F8": posts the record
    platform::DBSpeedButton* dbSBtnCancel = nullptr;  ///< "還原F9": drops the edit or the new record
    platform::DBSpeedButton* dbSBtnRefresh = nullptr; ///< "更新": fetches the records anew
    platform::DBSpeedButton* dbSBtnFirst = nullptr;   ///< "首筆": the first record
    platform::DBSpeedButton* dbSBtnPrior = nullptr;   ///< "前筆": the record before
    platform::DBSpeedButton* dbSBtnNext = nullptr;    ///< "次筆": the record after
    platform::DBSpeedButton* dbSBtnLast = nullptr;    ///< "末筆": the last record
    platform::DBSpeedButton* SpeedButton1 = nullptr;  ///< "查詢F1": search
    platform::DBSpeedButton* SpeedButton2 = nullptr;  ///< "列印F2": print
    platform::DBSpeedButton* SpeedButtonN = nullptr;  ///< "關閉": closes the window

    QAction* ActionNew = nullptr;    ///< F5, clicks dbSBtnNew1
    QAction* ActionDelete = nullptr; ///< F6, clicks dbSBtnDelete1
    QAction* ActionEdit = nullptr;   ///< F7, clicks dbSBtnEdit
    QAction* ActionPost = nullptr;   ///< F8, clicks dbSBtnSave
    QAction* ActionCancel = nullptr; ///< F9, clicks dbSBtnCancel
    QAction* ActionSearch = nullptr; ///< F1, clicks SpeedButton1
    QAction* ActionPrint = nullptr;  ///< F2, clicks SpeedButton2

    /// The one-shot timer of the fade-out close.
    QTimer* Timer1 = nullptr;

    /// Closes the window, ending a modal call with the cancel result, when FormCloseQuery lets
    /// it; the fade-out closes without asking.
    void reject() override;

    /// The whole-window opacity as last set by the fade-out, 0..255.
    int alphaBlendValue() const { return alphaBlendValue_; }
    /// Every opacity the fade-out went through, in order.
    const std::vector<int>& fadeSteps() const { return fadeSteps_; }

    /// The permission table's file name in the host folder.
    static const char* const permissionFileName;

    /// The word a command or the close box meets while the window is at long work.
    static const char* const busyText;
    /// The status line while long work fetches rows whose number is known only at the end:
    /// %1 is the rows fetched so far.
    static const char* const fetchingText;

protected:
    /// Long work of the window (a post, a delete, a generation, an import): the window stays
    /// drawn and refuses every other command and its close, saying busyText on the status
    /// line, until the work ends. Nested work joins the outer.
    class Work {
    public:
        explicit Work(TFormBaseData& form);
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;

    private:
        friend class TFormBaseData;
        TFormBaseData& form_;
        Work* outer_;
        QString status_;
        platform::BusyWork busy_;
    };
    /// Tells the work under way that `done` of `total` are done: at most once a frame the
    /// window shows it (showProgress) and is drawn, and when all are. Nothing without work
    /// under way.
    void workProgress(std::size_t done, std::size_t total);
    /// How the window shows the progress of its work; by default it does not.
    virtual void showProgress(std::size_t done, std::size_t total);
    /// Tells the work under way that `rows` are fetched so far, of a number not known until
    /// the fetch ends: at most once a frame the status line counts them (fetchingText) and the
    /// window is drawn. The work's end gives the status line back. Nothing without work under
    /// way.
    void workFetched(std::size_t rows);

    /// The commands of the window's dataset toolbar, left to right. The base window's are the
    /// data-entry toolbar: New, Delete, Edit, Save, Cancel, Refresh, the four moves, Search,
    /// Print and Close.
    virtual std::vector<ToolbarCommand> toolbarCommands();
    /// The commands of the window's own buttons, each found by its component name; none here.
    virtual std::vector<Command> windowCommands();
    /// Enables every command's button by its rules; the window calls it when a condition of an
    /// enabledWhen has changed (the state of DataSource1's dataset asks by itself).
    void updateCommands();

    /// The creation step: loads the permission table.
    virtual void FormCreate();
    /// The browse check: without S_BROWSE the fade-out close starts (Timer1).
    virtual void FormShow();
    /// Writes the status line, and enables the commands by the new state.
    virtual void DataSource1StateChange();
    /// "關閉": closes the window.
    virtual void SpeedButtonNClick();
    // The toolbar buttons' click handlers, run after their command's rights and before its
    // data action. The base window's do nothing more: a derived window replaces one to add
    // the command's own work.
    virtual void dbSBtnNew1Click() {}
    virtual void dbSBtnDelete1Click() {}
    virtual void dbSBtnEditClick() {}
    virtual void dbSBtnSaveClick() {}
    virtual void dbSBtnFirstClick() {}
    virtual void dbSBtnPriorClick() {}
    virtual void dbSBtnNextClick() {}
    virtual void dbSBtnLastClick() {}
    virtual void SpeedButton1Click() {}
    virtual void SpeedButton2Click() {}
    /// The fade-out close: 25 steps of opacity, then the window hides and closes.
    virtual void Timer1Timer();
    /// Asked before the window closes (the close button, the close box): whether it may. It
    /// runs as a command, so an exception keeps the window open, reported as a command's is.
    /// By default it may.
    virtual bool FormCloseQuery();

    /// Whether the permission table grants `right`.
    bool hasRight(const Right& right) const;
    /// The gate of every command: refuses with "權限不足...!" and the silent abort unless the
    /// window has `right`.
    void checkRight(const Right& right);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    /// Showing the window the first time reads its first document (readFirstDocument) as long
    /// work, once the window can be drawn; an error there is reported and leaves the window
    /// without it. A window whose user may not browse it (it fades out) reads none.
    void setVisible(bool visible) override;

protected:
    /// What the first show reads: a document's lines, which may be a million, are read in a
    /// window that is drawn. By default nothing.
    virtual void readFirstDocument() {}
    /// True until the first show has come to read the first document.
    bool firstDocumentAwaited() const { return firstDocumentAwaited_; }

private:
    void runCreate();
    /// Builds the toolbar of toolbarCommands(), bound to DataSource1, and binds the buttons of
    /// windowCommands(), each command's key with it.
    void bindCommands();
    /// A click of `command`: its rights, then its handler.
    void runGate(const Command& command);
    /// The action of `command`'s key, which runs `click` even while its button is disabled.
    QAction* addKeyAction(const Command& command, const QString& caption, std::function<void()> click);

    std::unique_ptr<DataToolbar> toolbar_;
    std::vector<std::pair<QAbstractButton*, Command>> buttonCommands_; // windowCommands(), bound
    Work* work_ = nullptr; // the innermost work under way
    QString countedText_;  // what workFetched last wrote on the status line
    bool shown_ = false;
    bool firstDocumentAwaited_ = true;
    bool fading_ = false;
    int alphaBlendValue_ = 255;
    std::vector<int> fadeSteps_;
};

} // namespace varnok::forms
