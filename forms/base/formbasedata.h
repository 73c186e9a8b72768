#pragma once

#include "data/clientdataset.h"
#include "data/datasource.h"
#include "platform/command.h"
#include "platform/dbspeedbutton.h"

#include <QDialog>

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace varnok::forms {

/// The window the suite's data-entry windows derive from: a toolbar of data buttons bound to
/// DataSource1, seven function-key actions, a status line, a close button, and the per-window
/// permission gates on every toolbar command.
///
/// Handlers are virtual and named after component and event. A derived window that replaces
/// one calls the base handler first, so a refusal raised there ends the whole command.
///
/// Build a window with create<T>(): it constructs the components (base, then derived) and then
/// runs the creation step FormCreate, whose errors are reported without stopping the window.
class TFormBaseData : public QDialog, public platform::UnsavedWork {
    Q_OBJECT
public:
    explicit TFormBaseData(QWidget* parent = nullptr);

    /// A record of DataSource1 being inserted or edited is work not yet saved.
    bool holdsUnsavedWork() const override;

    template <typename T, typename... Args>
    static std::unique_ptr<T> create(Args&&... args)
    {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        form->runCreate();
        return form;
    }

    /// The window's permission value for one right: the first row of the permission table whose
    /// Form_name equals `formName` exactly; 0 when there is none.
    int GetPowerValue(const QString& formName, const QString& right) const;

    // Components, named as the suite knows them.
    data::DataSource DataSource1{QStringLiteral("DataSource1")};
    data::ClientDataSet CDS_Power{QStringLiteral("CDS_Power")};

    QFrame* bsSkinPanel1 = nullptr;
    QFrame* bsSkinPanel2 = nullptr;
    QFrame* bsSkinPanel3 = nullptr;
    QLabel* bsSkinStatusPanel1 = nullptr;
    QFrame* bsSkinPanel4 = nullptr;
    QFrame* bsSkinPanel5 = nullptr;

    platform::DBSpeedButton* dbSBtnNew1 = nullptr;
    platform::DBSpeedButton* dbSBtnDelete1 = nullptr;
    platform::DBSpeedButton* dbSBtnEdit = nullptr;
    platform::DBSpeedButton* dbSBtnSave = nullptr;
    platform::DBSpeedButton* dbSBtnCancel = nullptr;
    platform::DBSpeedButton* dbSBtnRefresh = nullptr;
    platform::DBSpeedButton* dbSBtnFirst = nullptr;
    platform::DBSpeedButton* dbSBtnPrior = nullptr;
    platform::DBSpeedButton* dbSBtnNext = nullptr;
    platform::DBSpeedButton* dbSBtnLast = nullptr;
    platform::DBSpeedButton* SpeedButton1 = nullptr;
    platform::DBSpeedButton* SpeedButton2 = nullptr;
    platform::DBSpeedButton* SpeedButtonN = nullptr;

    QAction* ActionNew = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionEdit = nullptr;
    QAction* ActionPost = nullptr;
    QAction* ActionCancel = nullptr;
    QAction* ActionSearch = nullptr;
    QAction* ActionPrint = nullptr;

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

    virtual void FormCreate();
    virtual void FormShow();
    virtual void DataSource1StateChange();
    virtual void SpeedButtonNClick();
    virtual void dbSBtnNew1Click();
    virtual void dbSBtnDelete1Click();
    virtual void dbSBtnEditClick();
    virtual void dbSBtnSaveClick();
    virtual void dbSBtnFirstClick();
    virtual void dbSBtnPriorClick();
    virtual void dbSBtnNextClick();
    virtual void dbSBtnLastClick();
    virtual void SpeedButton1Click();
    virtual void SpeedButton2Click();
    virtual void Timer1Timer();
    /// Asked before the window closes (the close button, the close box): whether it may. It
    /// runs as a command, so an exception keeps the window open, reported as a command's is.
    /// By default it may.
    virtual bool FormCloseQuery();

    /// Refuses with "權限不足...!" and the silent abort unless the window has `right`.
    void checkRight(const QString& right);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runCreate();
    void buildToolbar();
    void buildActions();

    Work* work_ = nullptr; // the innermost work under way
    bool shown_ = false;
    bool fading_ = false;
    int alphaBlendValue_ = 255;
    std::vector<int> fadeSteps_;
};

} // namespace varnok::forms
