/*
 * Runs the window in which the counts of a count document are taken, compared with the book and
 * finally moved into stock. Scrolling the read-only master dataset opens the document in session_,
 * whose signals redraw the header, the grid and the totals. Typed, scanned and zeroed counts
 * gather in the session as pending until saveCounts() sends them, and moving on, searching,
 * printing, marking and adjusting save them first. The right on the manager's row sets blind_,
 * which keeps the differences and the manager's tools out of sight. Widgets, bindings, connection
 * and dataset have to be set up in that order, as the constructor does.
 */
#include "forms/results/formptresult.h"

#include "data/textcodec.h"
#include "documents/core/overlap.h"
#include "documents/core/records.h"
#include "documents/core/workstation.h"
#include "documents/results/quantities.h"
#include "forms/results/adjustpreview.h"
#include "forms/results/linesmodel.h"
#include "forms/results/countgrid.h"
#include "forms/search/getdata.h"
#include "platform/command.h"
#include "platform/dbedit.h"
#include "platform/gauge.h"
#include "platform/messages.h"
#include "platform/os.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "settings/sidefiles.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace varnok::forms {

namespace results = documents::results;

// A plain pointer to a literal is set before any code runs, so the rights below can read it while
// they are being built.
const char* const TFormPtResult::kManagerRow = "FormPtResultMgr";

namespace {

// The rights of the window's own row, and those of the manager's.
const Right kTakeCounts{"S_EDIT"};
// Taking a count and saving it are separate rights. A save that does not come from the save
// command has to ask for this one itself, as keepPendingCounts() does.
const Right kSaveCounts{"S_POST"};
// Holding this right is also what ends the blind count, see FormCreate().
const Right kManagerView{"S_BROWSE", TFormPtResult::kManagerRow};
const Right kManagerAdjust{"S_POST", TFormPtResult::kManagerRow};

// Counts saved at once from which the save is long work: hundreds of milliseconds and more.
constexpr int kLongSave = 1000;

QLabel* label(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    // A fixed label stays as wide as its text, which leaves the spare width of a row to its
    // stretching parts.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, Enter in the scan box could otherwise press a button as well as take the code.
    b->setAutoDefault(false);
    return b;
}

// A tolerance is a quantity (or a value) as a count is: no sign, nan, exponent or comma.
std::optional<double> numberOf(const QLineEdit* edit, const QString& what)
{
    // An empty or blank box gives no value, which is different from a text that cannot be read:
    // that throws, and the calling command ends before it has changed anything.
    const QString t = edit->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const documents::results::QuantityRead q = documents::results::readQuantity(t, documents::Sign::Positive, what);
    if (!q.value)
        throw std::runtime_error((q.refusal + QStringLiteral("..!")).toStdString());
    return q.value;
}

} // namespace

// The dataset is opened last. By then it has its provider and scroll handlers from bindData(), the
// handlers' widgets and model exist from build(), and the connection is open.
TFormPtResult::TFormPtResult(QWidget* parent)
    : TFormBaseData(parent)
{
    setObjectName(QStringLiteral("FormPtResult"));
    setWindowTitle(QStringLiteral("盤點結果"));
    resize(980, 600);
    build();
    bindData();
    SQLConnection1.open(settings::namedConnection("Tolmar"));
    CDS_PTMaster.open();
}

// Defined here, where the included linesmodel.h gives the smart pointer model_ the whole type it
// has to destroy.
TFormPtResult::~TFormPtResult() = default;

void TFormPtResult::build()
{
    auto* client = new QVBoxLayout(bsSkinPanel4);
    client->setContentsMargins(6, 4, 6, 4);
    client->setSpacing(4);
    QWidget* p = bsSkinPanel4;

    auto* header = new QHBoxLayout;
    header->addWidget(label(p, QStringLiteral("盤點單號")));
    EditNumber = new platform::DBEdit(QStringLiteral("EditNumber"), p);
    header->addWidget(EditNumber);
    header->addWidget(label(p, QStringLiteral("單據日期")));
    EditDate = new platform::DBEdit(QStringLiteral("EditDate"), p);
    header->addWidget(EditDate);
    header->addWidget(label(p, QStringLiteral("分倉代號")));
    EditStock = new platform::DBEdit(QStringLiteral("EditStock"), p);
    header->addWidget(EditStock);
    header->addWidget(label(p, QStringLiteral("盤點人員")));
    EditEmployee = new platform::DBEdit(QStringLiteral("EditEmployee"), p);
    header->addWidget(EditEmployee);
    LabelAdjusted = new QLabel(p);
    LabelAdjusted->setObjectName(QStringLiteral("LabelAdjusted"));
    LabelAdjusted->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    header->addWidget(LabelAdjusted, 1);
    for (platform::DBEdit* e : {EditNumber, EditDate, EditStock, EditEmployee}) {
        // These boxes show the master record and take no typing. Focus by click alone keeps Tab
        // moving among the controls that do take input, while a number can still be selected and
        // copied.
        e->setAlwaysReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setFixedWidth(110);
    }
    client->addLayout(header);

    auto* counting = new QHBoxLayout;
    counting->addWidget(label(p, QStringLiteral("盤點儲位")));
    EditLocation = new QLineEdit(p);
    EditLocation->setObjectName(QStringLiteral("EditLocation"));
    EditLocation->setFixedWidth(80);
    // This limit counts characters while the column counts bytes, so it is only a first bound. A
    // Chinese character takes two bytes in Big5, and the textEdited handler below does the exact
    // cut.
    EditLocation->setMaxLength(static_cast<int>(results::kLocationBytes));
    counting->addWidget(EditLocation);
    counting->addWidget(label(p, QStringLiteral("條碼/商品編號")));
    EditScan = new QLineEdit(p);
    EditScan->setObjectName(QStringLiteral("EditScan"));
    EditScan->setFixedWidth(170);
    EditScan->setPlaceholderText(QStringLiteral("條碼或 條碼*數量"));
    counting->addWidget(EditScan);
    LabelScan = new QLabel(p);
    LabelScan->setObjectName(QStringLiteral("LabelScan"));
    counting->addWidget(LabelScan, 1);
    ButtonSave = button(p, "ButtonSave", QStringLiteral("儲存盤點F8"));
    counting->addWidget(ButtonSave);
    client->addLayout(counting);

    auto* tools = new QHBoxLayout;
    ComboTerminal = new QComboBox(p);
    ComboTerminal->setObjectName(QStringLiteral("ComboTerminal"));
    ComboTerminal->addItems({QStringLiteral("累加盤點數"), QStringLiteral("取代盤點數")});
    tools->addWidget(ComboTerminal);
    ButtonTerminal = button(p, "ButtonTerminal", QStringLiteral("盤點機轉入"));
    tools->addWidget(ButtonTerminal);
    ButtonZero = button(p, "ButtonZero", QStringLiteral("未盤設為0"));
    tools->addWidget(ButtonZero);
    tools->addSpacing(12);
    ComboFilter = new QComboBox(p);
    ComboFilter->setObjectName(QStringLiteral("ComboFilter"));
    tools->addWidget(ComboFilter);
    LabelTolPercent = label(p, QStringLiteral("容許差異%"));
    tools->addWidget(LabelTolPercent);
    EditTolPercent = new QLineEdit(p);
    EditTolPercent->setObjectName(QStringLiteral("EditTolPercent"));
    EditTolPercent->setFixedWidth(50);
    tools->addWidget(EditTolPercent);
    LabelTolValue = label(p, QStringLiteral("金額"));
    tools->addWidget(LabelTolValue);
    EditTolValue = new QLineEdit(p);
    EditTolValue->setObjectName(QStringLiteral("EditTolValue"));
    EditTolValue->setFixedWidth(60);
    tools->addWidget(EditTolValue);
    ButtonTolerance = button(p, "ButtonTolerance", QStringLiteral("設定"));
    tools->addWidget(ButtonTolerance);
    ButtonRecount = button(p, "ButtonRecount", QStringLiteral("超出者標記複盤"));
    tools->addWidget(ButtonRecount);
    tools->addStretch(1);
    ComboReport = new QComboBox(p);
    ComboReport->setObjectName(QStringLiteral("ComboReport"));
    tools->addWidget(ComboReport);
    ButtonAdjust = button(p, "ButtonAdjust", QStringLiteral("調整庫存"));
    tools->addWidget(ButtonAdjust);
    client->addLayout(tools);

    PanelUnusable = new QWidget(p);
    PanelUnusable->setObjectName(QStringLiteral("PanelUnusable"));
    auto* unusable = new QVBoxLayout(PanelUnusable);
    unusable->setContentsMargins(0, 0, 0, 0);
    auto* unusableHead = new QHBoxLayout;
    unusableHead->addWidget(label(PanelUnusable, QStringLiteral("下列盤點機資料無法使用：")));
    unusableHead->addStretch(1);
    ButtonUnusableClose = button(PanelUnusable, "ButtonUnusableClose", QStringLiteral("關閉清單"));
    unusableHead->addWidget(ButtonUnusableClose);
    unusable->addLayout(unusableHead);
    ListUnusable = new QTableWidget(0, 4, PanelUnusable);
    ListUnusable->setObjectName(QStringLiteral("ListUnusable"));
    ListUnusable->setHorizontalHeaderLabels(
        {QStringLiteral("檔案"), QStringLiteral("行號"), QStringLiteral("內容"), QStringLiteral("原因")});
    ListUnusable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListUnusable->verticalHeader()->setVisible(false);
    ListUnusable->horizontalHeader()->setStretchLastSection(true);
    ListUnusable->setMaximumHeight(140);
    unusable->addWidget(ListUnusable);
    // Hidden, the panel takes no room in the layout, and the grid has its height.
    PanelUnusable->setVisible(false);
    client->addWidget(PanelUnusable);

    GridLines = new CountGrid(p);
    GridLines->setObjectName(QStringLiteral("GridLines"));
    client->addWidget(GridLines, 1);

    auto* bottom = new QHBoxLayout;
    LabelTotals = new QLabel(p);
    LabelTotals->setObjectName(QStringLiteral("LabelTotals"));
    bottom->addWidget(LabelTotals, 1);
    GaugeWork = new platform::Gauge(QStringLiteral("GaugeWork"), p);
    GaugeWork->setFixedSize(200, 16);
    bottom->addWidget(GaugeWork);
    client->addLayout(bottom);

    // The grid shows the session's lines; a count typed into it is the window's command.
    model_ = std::make_unique<ResultLinesModel>(session_);
    // A text that is no quantity is refused with its word, under the command's boundary.
    model_->takeCount = [this](int line, const QString& typed) {
        // The result tells the model whether the count was taken. A refused text or a missing
        // right ends inside runCommand and does not escape into the view's editing code.
        return platform::runCommand(this, [&] { countTyped(line, results::typedCount(typed)); });
    };
    GridLines->setModel(model_.get());
    connect(&session_, &results::CountSession::pendingChanged, this, [this] { showTotals(); });
    connect(&session_, &results::CountSession::documentChanged, this, [this] { showDocument(); });
    // A document of many lines takes seconds to read: the status line counts them and the
    // window is drawn meanwhile, where it is long work.
    session_.onReading = [this](std::size_t done) { workFetched(done); };
    using C = ResultLinesModel::Column;
    // Widths are kept by kind of column and not by position, because a blind grid has fewer
    // columns and the same position can mean another one. refreshView() looks them up by kind, so
    // a new column needs a width here.
    for (const auto& [column, width] : std::initializer_list<std::pair<C, int>>{
             {C::Product, 82}, {C::Name, 190}, {C::Spec, 88}, {C::Unit, 40}, {C::PutIt, 62}, {C::PutId, 62},
             {C::NowQty, 64}, {C::BookQty, 72}, {C::PtQty, 64}, {C::ErQty, 58}, {C::Value, 78}, {C::BookChanged, 110},
             {C::Recount, 36}, {C::OtherOpen, 240}, {C::Remark, 110}})
        columnWidths_[static_cast<int>(column)] = width;
    connect(GridLines->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Only a width the user drags is remembered. While the program lays the columns out
        // sizingColumns_ is set, and its resizes would otherwise overwrite the remembered widths.
        if (!sizingColumns_ && column < model_->columnCount())
            columnWidths_[static_cast<int>(model_->columnKind(column))] = width;
    });

    connect(ButtonUnusableClose, &QPushButton::clicked, this, [this] { showUnusable({}); });
    // A location is held to what PUT_ID keeps in Big5: cut at the last whole character that
    // fits, and said so, as the clerk types. The scan box is held when scanned: a code is
    // refused, never cut into another.
    connect(EditLocation, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString held = results::cutToBig5Bytes(typed, results::kLocationBytes);
        if (held == typed)
            return;
        // setText() does not emit textEdited, so the handler does not call itself.
        EditLocation->setText(held);
        LabelScan->setText(QStringLiteral("盤點儲位最多 %1 個位元組（中文字每字 2 個），已截為「%2」")
                               .arg(results::kLocationBytes)
                               .arg(held));
    });

    using platform::connectCommand;
    connectCommand(ComboFilter, &QComboBox::currentIndexChanged, this, [this] { ComboFilterChange(); });
    connectCommand(EditScan, &QLineEdit::returnPressed, this, [this] {
        // The text is taken and the box cleared before the scan runs. Even a scan that is refused
        // or throws leaves the box empty for the next code, which a scanner may send at once.
        const QString text = EditScan->text();
        EditScan->clear();
        scan(text);
    });
}

std::vector<ToolbarCommand> TFormPtResult::toolbarCommands()
{
    // The documents are made, changed and deleted in the count window; this one takes their
    // counts. F8 saves those, and nothing of the header is ever posted.
    std::vector<ToolbarCommand> toolbar =
        withoutCommands(TFormBaseData::toolbarCommands(), {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit"});
    // The master dataset is read-only and has nothing to post, so the button's data action and the
    // dataset states that would disable it are taken away. Whether the document still takes counts
    // decides instead.
    Command& save = commandNamed(toolbar, "dbSBtnSave");
    save.dataAction = platform::DBSpeedButton::Action::None;
    save.disabledWhile = 0;
    save.longWork = LongWork::Framed;
    save.enabledWhen = [this] { return session_.countsOpen(); };
    // A move and "更新" read a document's lines. Frames are drawn only every so many lines read
    // and some time on: a move between small documents draws none.
    for (const char* move : {"dbSBtnFirst", "dbSBtnPrior", "dbSBtnNext", "dbSBtnLast", "dbSBtnRefresh"})
        commandNamed(toolbar, move).longWork = LongWork::Action;
    return toolbar;
}

std::vector<Command> TFormPtResult::windowCommands()
{
    // A save of many counts at once is long work (saveCounts), and so is the adjustment.
    auto open = [this] { return session_.countsOpen(); };
    const auto framed = LongWork::Framed;
    // ButtonSave presses the toolbar's save instead of calling saveCounts(), so the button and the
    // toolbar run one and the same command, and its entry here names no rights of its own.
    return {
        {.name = "ButtonSave", .handler = [this] { dbSBtnSave->performClick(); }, .longWork = framed,
         .enabledWhen = open},
        {.name = "ButtonTerminal", .rights = {kTakeCounts}, .handler = [this] { ButtonTerminalClick(); },
         .longWork = framed, .enabledWhen = open},
        // It decides the count of every line nobody counted: the manager's decision.
        {.name = "ButtonZero", .rights = {kTakeCounts, kManagerView}, .handler = [this] { ButtonZeroClick(); },
         .longWork = framed, .enabledWhen = open},
        {.name = "ButtonTolerance", .rights = {kManagerView}, .handler = [this] { ButtonToleranceClick(); },
         .enabledWhen = open},
        {.name = "ButtonRecount", .rights = {kManagerView}, .handler = [this] { ButtonRecountClick(); },
         .enabledWhen = open},
        {.name = "ButtonAdjust", .rights = {kManagerAdjust}, .handler = [this] { ButtonAdjustClick(); },
         .longWork = framed, .enabledWhen = open},
    };
}

void TFormPtResult::bindData()
{
    // The count window's record: the search dialog lists the fields by their labels.
    documents::defineFields(CDS_PTMaster, documents::kMasterRecord);
    CDS_PTMaster.setProvider(&DSP_PTMaster);
    CDS_PTMaster.setReadOnly(true);
    // By now the dataset stands on the new record, and the session is opened for that one.
    CDS_PTMaster.afterScroll = [this](data::ClientDataSet&) { loadDocument(); };
    // The session still holds the document being left, so its pending counts are saved to the
    // right document. After the scroll it would be too late: loadDocument() opens another one.
    CDS_PTMaster.beforeScroll = [this](data::ClientDataSet&) { keepPendingCounts(); };
    // "更新" reads the document's lines anew too, with what other workstations saved.
    CDS_PTMaster.afterRefresh = [this](data::ClientDataSet&) {
        // Saved first, because opening the session anew reads the lines from the database and the
        // counts just typed have to be there by then.
        keepPendingCounts();
        loadDocument();
    };
    DataSource1.setDataSet(&CDS_PTMaster);
    EditNumber->bind(&DataSource1, QStringLiteral("MASTERBILLID"));
    EditDate->bind(&DataSource1, QStringLiteral("BILL_DATE"));
    EditStock->bind(&DataSource1, QStringLiteral("STOCK_ID"));
    EditEmployee->bind(&DataSource1, QStringLiteral("EMPLOYEE_NAME"));
}

void TFormPtResult::FormCreate()
{
    TFormBaseData::FormCreate();
    session_.setWorkstation(documents::thisWorkstation());
    // A blind count unless the manager's row says otherwise.
    blind_ = !hasRight(kManagerView);
    // Going blind or not changes which columns exist. The resizes this causes are not the user's
    // and must not be remembered.
    sizingColumns_ = true;
    model_->setBlind(blind_);
    sizingColumns_ = false;
    // Clearing and filling the box changes its current index, and each change would run
    // ComboFilterChange(). One refreshView() at the end does the work once.
    ComboFilter->blockSignals(true);
    ComboFilter->clear();
    // The filter travels as item data, not as the item's position: the list is shorter for a blind
    // clerk, so the recount entry is third there and fifth for the manager.
    ComboFilter->addItem(QStringLiteral("全部明細"), static_cast<int>(results::LineFilter::All));
    ComboFilter->addItem(QStringLiteral("只顯示未盤"), static_cast<int>(results::LineFilter::Uncounted));
    // A list of the differing lines would tell a blind clerk where the count and the book
    // disagree, even without showing a number.
    if (!blind_) {
        ComboFilter->addItem(QStringLiteral("只顯示差異"), static_cast<int>(results::LineFilter::Differences));
        ComboFilter->addItem(QStringLiteral("超出容許差異"), static_cast<int>(results::LineFilter::BeyondTolerance));
    }
    ComboFilter->addItem(QStringLiteral("複盤明細"), static_cast<int>(results::LineFilter::Recount));
    ComboFilter->blockSignals(false);
    ComboReport->clear();
    // The item data becomes the report program's option, so "recount" is passed on as "--recount".
    ComboReport->addItem(QStringLiteral("複盤單"), QStringLiteral("recount"));
    if (!blind_)
        ComboReport->addItem(QStringLiteral("差異報表"), QStringLiteral("differences"));
    // Hiding is for the eye. The rights named in windowCommands() still guard the commands
    // themselves.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelTolPercent, EditTolPercent, LabelTolValue, EditTolValue,
                                                      ButtonTolerance, ButtonRecount, ButtonZero, ButtonAdjust})
        w->setVisible(!blind_);
    refreshView();
}

// The number of the current document as the bytes it is stored as, not as display text;
// data::fromBig5 makes it readable. Without an open dataset or a record it is empty.
std::string TFormPtResult::document() const
{
    data::Value v = CDS_PTMaster.active() && !CDS_PTMaster.isEmpty()
                        ? CDS_PTMaster.fieldByName(QStringLiteral("MASTERBILLID")).value()
                        : data::Value();
    return std::string(v.bytes());
}

std::string TFormPtResult::warehouse() const
{
    if (!CDS_PTMaster.active() || CDS_PTMaster.isEmpty())
        return {};
    return std::string(CDS_PTMaster.fieldByName(QStringLiteral("STOCK_ID")).value().bytes());
}

// Called wherever the window is about to leave the document or use what is saved of it. It throws
// when the right is missing or the save fails, which also stops the step that was to follow.
void TFormPtResult::keepPendingCounts()
{
    // Asked before the right, so that a user who may only look can move between documents freely.
    if (session_.pending().empty())
        return;
    checkRight(kSaveCounts);
    saveCounts();
}

void TFormPtResult::reject()
{
    // The conditions run from left to right: with nothing pending the window closes without a
    // question, and the question appears only when the save has failed. Any answer but yes keeps
    // the window open with the counts still pending.
    if (!session_.pending().empty() && !platform::runCommand(this, [this] { keepPendingCounts(); }) &&
        platform::askYesNo(this, QStringLiteral("%1 筆盤點未能儲存，確定不儲存就關閉嗎？").arg(session_.pending().size()))
            != platform::MessageButton::Yes)
        return;
    TFormBaseData::reject();
}

void TFormPtResult::readFirstDocument()
{
    // The same path as a scroll. firstDocumentAwaited() has to be false by now, or loadDocument()
    // would return without reading.
    loadDocument();
}

void TFormPtResult::loadDocument()
{
    // The first document's lines wait for the window to be drawn (readFirstDocument).
    if (firstDocumentAwaited())
        return;
    // With no record both texts are empty, and the session is opened on no document, which
    // replaces what it held before.
    session_.open(document(), warehouse());
}

void TFormPtResult::showDocument()
{
    // Set before showCountingState(), which builds the status line from this label's text.
    LabelAdjusted->setText(session_.adjustment() ? documents::adjustedNote(*session_.adjustment()) : QString());
    // The boxes show the session's tolerance again, so limits typed but not set are replaced here.
    EditTolPercent->setText(ResultLinesModel::numberText(session_.tolerance().percent));
    EditTolValue->setText(ResultLinesModel::numberText(session_.tolerance().value));
    showCountingState();
    refreshView();
}

void TFormPtResult::showCountingState()
{
    // An adjusted document takes no count, tolerance or mark any more: its commands say so by
    // being off (they still refuse when reached).
    const bool open = session_.countsOpen();
    // These are inputs and not commands, so they are switched by hand; updateCommands() does the
    // buttons by their enabledWhen. The grid stays enabled, so an adjusted document can still be
    // read through.
    for (QWidget* w : std::initializer_list<QWidget*>{EditScan, ComboTerminal, EditTolPercent, EditTolValue})
        w->setEnabled(open);
    updateCommands();
    bsSkinStatusPanel1->setText(session_.adjustment() ? LabelAdjusted->text() + QStringLiteral("，盤點數量不能再修改...")
                                          : QStringLiteral("資料檢視狀態..."));
}

void TFormPtResult::refreshView()
{
    // The tolerance goes along with the filter because the list of lines beyond it needs the
    // limits.
    const auto filter = static_cast<results::LineFilter>(ComboFilter->currentData().toInt());
    sizingColumns_ = true;
    model_->setFilter(filter, session_.tolerance());
    // The columns present differ with blind_, so each position is turned into its kind before the
    // width is looked up.
    for (int c = 0; c < model_->columnCount(); ++c)
        GridLines->setColumnWidth(c, columnWidths_.at(static_cast<int>(model_->columnKind(c))));
    sizingColumns_ = false;
    showTotals();
}

void TFormPtResult::showTotals()
{
    // Totals cover every line of the session, whatever the filter shows: with 100 lines of which 5
    // are displayed, the text still says 100.
    const results::Totals t = results::totals(session_.lines());
    QString text = QStringLiteral("明細 %1 筆　已盤 %2 筆　未盤 %3 筆").arg(t.lines).arg(t.counted).arg(t.uncounted);
    // Left out for a blind count, as quantities and values of the differences would give away the
    // book.
    if (!blind_)
        text += QStringLiteral("　差異 %1 筆　差異數量 %2　差異金額 %3（盤盈 %4，盤虧 %5）")
                    .arg(t.differing)
                    .arg(ResultLinesModel::numberText(t.differenceQty))
                    .arg(t.differenceValue, 0, 'f', 2)
                    .arg(t.gainValue, 0, 'f', 2)
                    .arg(t.lossValue, 0, 'f', 2);
    if (!session_.pending().empty())
        text += QStringLiteral("　（%1 筆盤點未儲存）").arg(session_.pending().size());
    LabelTotals->setText(text);
}

// A count without a value withdraws the one there was. The grid calls this inside runCommand, so a
// missing right is reported and the cell keeps its old count.
void TFormPtResult::countTyped(int line, std::optional<double> typed)
{
    // A count left as it was is no count, and asks for no right.
    if (!session_.changes(line, typed))
        return;
    checkRight(kTakeCounts);
    session_.typeCount(line, typed);
}

void TFormPtResult::scan(const QString& text)
{
    // Enter in the scan box is not an entry of windowCommands(), so nothing has asked for the
    // right yet.
    checkRight(kTakeCounts);
    const QString location = EditLocation->text().trimmed();
    // Checked before the session sees the code, so a refused location leaves no count behind.
    // Refusals go to the label beside the box rather than to a message that would have to be
    // closed between two scans.
    QString refusal = results::big5Refusal(QStringLiteral("盤點儲位"), location, results::kLocationBytes);
    if (!refusal.isEmpty()) {
        LabelScan->setText(refusal + QStringLiteral("，未盤點"));
        return;
    }
    std::optional<results::ScanResult> scanned = session_.scan(text, data::toBig5(location), &refusal);
    if (!scanned) {
        // No result with an empty refusal means there was nothing to report, and the label is
        // cleared.
        LabelScan->setText(refusal.isEmpty() ? QString() : refusal + QStringLiteral("，未盤點"));
        return;
    }
    LabelScan->setText(scanned->message);
    const int row = model_->gridRow(scanned->row);
    // The row is negative when the filter does not show the line, for instance a line just counted
    // while only uncounted ones are listed. The count stands all the same; only the cursor stays
    // where it was.
    if (row >= 0)
        GridLines->setCurrentIndex(model_->index(row, model_->columnOf(ResultLinesModel::Column::PtQty)));
}

void TFormPtResult::saveCounts()
{
    if (session_.pending().empty())
        return;
    // Noted before the save, which takes the counts out of pending.
    const int saved = session_.pending().size();
    int stored = 0;
    {
        // Many counts at once (the uncounted set to 0, a terminal's file) are long work: the
        // window stays drawn and takes no other command. A scan or two is saved sooner than
        // a busy cursor could show.
        std::optional<Work> work;
        // Left empty for a small save, which then reports no progress. 999 counts are saved this
        // way; 1000 get the framed work and the gauge.
        std::function<void(std::size_t, std::size_t)> saving;
        if (saved >= kLongSave) {
            work.emplace(*this);
            saving = [this](std::size_t done, std::size_t total) { workProgress(done, total); };
        }
        // Counts of other workstations show with the saved ones.
        stored = session_.save(saving);
        // Still within the long work, so no other command runs between the save and the grid
        // showing its result. The work ends with this block, before any message is shown.
        refreshView();
    }
    const std::vector<results::SetAside>& setAside = session_.setAside();
    if (setAside.empty()) {
        bsSkinStatusPanel1->setText(QStringLiteral("已儲存 %1 筆盤點...").arg(stored));
        return;
    }
    // What the server refused is set aside, not kept pending: it would block every later save.
    bsSkinStatusPanel1->setText(QStringLiteral("已儲存 %1 筆盤點，%2 筆未能儲存...").arg(stored).arg(saved - stored));
    // Keeps the message within the screen: of 23 refused items it lists 20 and adds that 3 more
    // remain.
    constexpr std::size_t kListed = 20;
    QString text = QStringLiteral("下列盤點資料庫不接受，未儲存（其餘已儲存）：\n");
    for (std::size_t i = 0; i < setAside.size() && i < kListed; ++i) {
        // Three cases share the list: a count with its quantity, a count that was withdrawn and so
        // has none, and a new line, which has no count entry at all.
        const results::SetAside& a = setAside[i];
        const QString what = a.entry ? QStringLiteral("盤點 %1").arg(a.entry->qty ? QString::number(*a.entry->qty, 'g', 12)
                                                                                   : QStringLiteral("取消"))
                                     : QStringLiteral("新增明細");
        // All four texts are filled in by one call. Chained calls would take a "%1" inside a
        // product code or an error text for a place to fill.
        text += QStringLiteral("商品 %1 儲位 %2 %3：%4\n")
                    .arg(data::fromBig5(a.key.product), data::fromBig5(a.key.location), what,
                         platform::errorReport(a.failure).text);
    }
    if (setAside.size() > kListed)
        text += QStringLiteral("……其餘 %1 項\n").arg(setAside.size() - kListed);
    platform::showMessage(this, text);
}

// --- toolbar --------------------------------------------------------------------------------

void TFormPtResult::dbSBtnSaveClick()
{
    TFormBaseData::dbSBtnSaveClick();
    saveCounts();
}

void TFormPtResult::SpeedButton1Click()
{
    TFormBaseData::SpeedButton1Click();
    // Saved before the search dialog opens, so that a save that fails is reported here and not in
    // the middle of the move to the document found.
    keepPendingCounts();
    searchAndLocate(SQLConnection1, CDS_PTMaster, QStringLiteral("PT_MASTER"), QStringLiteral("MASTERBILLID"));
}

void TFormPtResult::SpeedButton2Click()
{
    TFormBaseData::SpeedButton2Click();
    // The report is a program of its own that is handed just the document's number, so counts that
    // are still pending here could not appear in it.
    keepPendingCounts();
    // One report dialog at a time. The counts have been saved by then even if no new report
    // starts.
    if (platform::isWindowTitleOpen(QStringLiteral("TFormRptDlg")))
        return;
    // For the recount list the arguments are "--recount", "--", "FormPtResult" and the number. By
    // convention "--" ends the options, so a number beginning with a dash is not read as one.
    platform::startDetached(settings::programFile(settings::kReportProgram),
                            {"--" + ComboReport->currentData().toString().toStdString(), "--",
                             objectName().toStdString(), data::fromBig5(session_.document()).toStdString()});
}

void TFormPtResult::showProgress(std::size_t done, std::size_t total)
{
    // The maximum goes first, so that the progress is set against the new range and not against
    // that of the work before.
    GaugeWork->setMaxValue(static_cast<int>(total));
    GaugeWork->setProgress(static_cast<int>(done));
}

// --- commands -------------------------------------------------------------------------------

void TFormPtResult::ButtonZeroClick()
{
    // Refuses an adjusted document before the clerk is asked anything.
    session_.requireCountsOpen();
    // Collected once and used for both the question and the change, so exactly the lines the
    // manager agreed to are set.
    const results::Uncounted zero = session_.uncounted();
    if (zero.entries.empty()) {
        platform::showMessage(this, QStringLiteral("沒有未盤的明細..!"));
        return;
    }
    if (platform::askYesNo(this, QStringLiteral("確定將 %1 筆未盤明細的盤點數設為 0 嗎？").arg(zero.lines))
        != platform::MessageButton::Yes)
        return;
    // This only makes the zeros pending; the save that follows sends them, together with any
    // counts typed before.
    session_.setToZero(zero);
    saveCounts();
}

results::Tolerance TFormPtResult::toleranceShown() const
{
    // A braced list is evaluated from left to right, so with both boxes unreadable it is the
    // percentage that is refused.
    return {numberOf(EditTolPercent, QStringLiteral("容許差異%")), numberOf(EditTolValue, QStringLiteral("容許差異金額"))};
}

void TFormPtResult::ButtonToleranceClick()
{
    // The boxes are read before the session is touched: a refused text throws, and the former
    // tolerance stays in force.
    session_.setTolerance(toleranceShown());
    refreshView();
}

void TFormPtResult::ButtonRecountClick()
{
    keepPendingCounts();
    // Uses the limits as they stand in the boxes, even if they were not set with ButtonTolerance.
    const std::size_t marked = session_.markBeyond(toleranceShown());
    if (marked == 0) {
        platform::showMessage(this, QStringLiteral("沒有超出容許差異的明細..!"));
        return;
    }
    refreshView();
    bsSkinStatusPanel1->setText(QStringLiteral("已標記 %1 筆複盤...").arg(marked));
}

// Runs in four steps: save what is pending, read the preview, let the manager choose, move the
// stock. Up to the choice no stock has changed, and leaving at the dialog loses no counts, as they
// are saved already.
void TFormPtResult::ButtonAdjustClick()
{
    keepPendingCounts();
    // Refused for a document adjusted meanwhile elsewhere, which the window then shows so. Long
    // work: on a suite database without indexes the reading takes seconds.
    results::AdjustmentPreview preview;
    {
        // Held in a block of its own so that it ends before the dialog opens: while it lasts the
        // window takes no other command.
        Work work(*this);
        preview = session_.previewAdjustment([this](std::size_t done, std::size_t total) { workProgress(done, total); });
    }
    // Every movement, and the manager's choice: adjust, with or without the products whose book
    // moved during their count, or mark those for a recount instead.
    AdjustPreview dialog(data::fromBig5(session_.document()), preview, this);
    dialog.exec();
    switch (dialog.choice()) {
    // Also the answer when the dialog was closed without pressing a button.
    case AdjustPreview::Choice::Cancel:
        return;
    case AdjustPreview::Choice::MarkRecount: {
        // The adjust command asked for another right of the manager's row. Marking needs the one
        // ButtonRecount asks for, so it is checked separately.
        checkRight(kManagerView);
        // Works from the movements of the preview, so the marks follow what the manager has just
        // seen and not a second reading.
        const std::size_t marked = session_.markChangedForRecount(preview.movements);
        refreshView();
        bsSkinStatusPanel1->setText(QStringLiteral("已標記 %1 筆複盤...").arg(marked));
        return;
    }
    case AdjustPreview::Choice::Adjust:
        break;
    }
    int moved = 0;
    {
        // Long work: the window stays drawn and takes no other command until the stock has moved.
        Work work(*this);
        const std::size_t expected = preview.movements.size();
        // The total is kept at least one ahead of what is done, so the gauge does not look
        // finished while work goes on. With 10 expected, 3 made shows as 3 of 10, and 10 made as
        // 10 of 11. Products left out make the expected number too high, and the gauge then ends
        // early.
        moved = session_.adjust([&](std::size_t made) { workProgress(made, std::max(expected, made + 1)); },
                                dialog.leaveOutChanged());
    }
    // Reports the number the session returned, which can be lower than the preview's when products
    // were left out. The long work has ended, so the message can be answered.
    platform::showMessage(this, QStringLiteral("庫存調整完成，共 %1 項商品..!").arg(moved));
}

void TFormPtResult::ComboFilterChange()
{
    // Filters the lines the session already holds; nothing is read from the database, and pending
    // counts stay pending.
    refreshView();
}

} // namespace varnok::forms
