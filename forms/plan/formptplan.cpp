/*
 * Works out which products of one warehouse are due for counting and turns them into count
 * documents. Moving to a warehouse drops the plan and loads that warehouse's class settings. A
 * preview reads the boxes, computes the plan into due_ and onOpen_, and keeps the inputs it used
 * in previewed_. Making documents starts from that kept plan, taking only the way of splitting
 * from the boxes, and then empties it, so another round needs a new preview. A box that cannot be
 * read raises std::runtime_error before the plan or the database is changed.
 */
#include "forms/plan/formptplan.h"

#include "data/textcodec.h"
#include "documents/core/clock.h"
#include "documents/core/overlap.h"
#include "documents/results/quantities.h"
#include "documents/core/workstation.h"
#include "platform/messages.h"
#include "platform/command.h"
#include "platform/dbedit.h"
#include "settings/namedconnection.h"

#include <QBrush>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>
#include <stdexcept>

namespace varnok::forms {

namespace plan = documents::plan;

namespace {

// Storing class settings and making documents ask for different rights; the preview command names
// none, since it only reads.
const Right kKeepSettings{"S_EDIT"};
const Right kMakeDocuments{"S_INSERT"};

// The fixed size policy keeps a label as wide as its text, so spare width goes to the stretch in
// its row.
QLabel* label(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(width);
    return e;
}

// With auto-default off, Enter typed in a box does not press the button where the window is a
// QDialog.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Boxes start ticked; a caller that wants one off has to clear it afterwards.
QCheckBox* check(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    return c;
}

// A percentage typed by the clerk, read as every quantity a clerk types is.
double percentOf(const QLineEdit* e, const QString& what)
{
    // The name of the box goes along so that the refusal can mention it. No value means the text
    // was refused, and the refusal becomes the exception's message.
    const documents::results::QuantityRead q = documents::results::readQuantity(e->text(), documents::Sign::Positive, what);
    if (!q.value)
        throw std::runtime_error((q.refusal + QStringLiteral("..!")).toStdString());
    return *q.value;
}

// The whole trimmed text must be an integer that fits an int: an empty box, "12.5" or "3x" throws.
// A negative number such as "-3" passes, so the sample size and the products per document are
// tested for it by their readers.
int wholeOf(const QLineEdit* e, const QString& what)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("%1「%2」不是整數..!").arg(what, e->text()).toStdString());
    return v;
}

// The codes typed into a narrowing box, separated by commas or blanks; none: all.
std::vector<std::string> codesOf(const QLineEdit* e)
{
    // Runs of separators count as one and empty parts are skipped, so "A01, ，B02" gives two codes
    // and a trailing comma adds none. The codes leave as Big5 bytes, the form text() decodes
    // again.
    std::vector<std::string> out;
    for (const QString& c : e->text().split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts))
        out.push_back(data::toBig5(c));
    return out;
}

// For display only: codes stay as bytes in the plan and in the maps, and are decoded where they
// reach a control.
QString text(const std::string& bytes) { return data::fromBig5(bytes); }

} // namespace

// The order matters: build() creates the controls that bindData() binds and that showWarehouse()
// writes to, and the connection must be open before the datasets read through it. An exception
// from opening leaves the constructor, so no window results.
TFormPtPlan::TFormPtPlan(QWidget* parent)
    : TFormBaseData(parent)
{
    setObjectName(QStringLiteral("FormPtPlan"));
    setWindowTitle(QStringLiteral("盤點計畫"));
    resize(980, 600);
    build();
    bindData();
    SQLConnection1.open(settings::namedConnection("Tolmar"));
    CDS_Stock.open();
    documents_.open();
}

TFormPtPlan::~TFormPtPlan() = default;

// Three rows of controls, then the grid, which alone takes the spare height, then the totals. The
// controls are children of bsSkinPanel4 and are deleted with it, so the pointers kept here own
// nothing.
void TFormPtPlan::build()
{
    auto* client = new QVBoxLayout(bsSkinPanel4);
    client->setContentsMargins(6, 4, 6, 4);
    client->setSpacing(4);
    QWidget* p = bsSkinPanel4;

    auto* header = new QHBoxLayout;
    header->addWidget(label(p, QStringLiteral("分倉代號")));
    EditStock = new platform::DBEdit(QStringLiteral("EditStock"), p);
    header->addWidget(EditStock);
    header->addWidget(label(p, QStringLiteral("分倉名稱")));
    EditStockName = new platform::DBEdit(QStringLiteral("EditStockName"), p);
    header->addWidget(EditStockName);
    // Both boxes only show the current warehouse. Click focus leaves them out of the Tab order, so
    // Tab goes on to the boxes that can be typed in.
    for (platform::DBEdit* e : {EditStock, EditStockName}) {
        e->setAlwaysReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setFixedWidth(120);
    }
    header->addSpacing(12);
    header->addWidget(label(p, QStringLiteral("A類價值%")));
    EditBoundA = edit(p, "EditBoundA", 40);
    header->addWidget(EditBoundA);
    header->addWidget(label(p, QStringLiteral("B類價值%")));
    EditBoundB = edit(p, "EditBoundB", 40);
    header->addWidget(EditBoundB);
    header->addWidget(label(p, QStringLiteral("每年盤點次數 A")));
    EditPerYearA = edit(p, "EditPerYearA", 36);
    header->addWidget(EditPerYearA);
    header->addWidget(label(p, QStringLiteral("B")));
    EditPerYearB = edit(p, "EditPerYearB", 36);
    header->addWidget(EditPerYearB);
    header->addWidget(label(p, QStringLiteral("C")));
    EditPerYearC = edit(p, "EditPerYearC", 36);
    header->addWidget(EditPerYearC);
    ButtonClasses = button(p, "ButtonClasses", QStringLiteral("儲存等級設定"));
    header->addWidget(ButtonClasses);
    header->addStretch(1);
    client->addLayout(header);

    auto* filters = new QHBoxLayout;
    CheckCycle = check(p, "CheckCycle", QStringLiteral("依盤點週期"));
    filters->addWidget(CheckCycle);
    CheckNoStock = check(p, "CheckNoStock", QStringLiteral("零或負庫存"));
    filters->addWidget(CheckNoStock);
    CheckSample = check(p, "CheckSample", QStringLiteral("隨機抽樣"));
    filters->addWidget(CheckSample);
    EditSampleSize = edit(p, "EditSampleSize", 44);
    // A starting value; filtersShown() reads this box only while the sampling box is ticked.
    EditSampleSize->setText(QStringLiteral("10"));
    filters->addWidget(EditSampleSize);
    filters->addWidget(label(p, QStringLiteral("筆")));
    filters->addSpacing(8);
    filters->addWidget(label(p, QStringLiteral("種子")));
    EditSeed = edit(p, "EditSeed", 150);
    filters->addWidget(EditSeed);
    filters->addSpacing(12);
    filters->addWidget(label(p, QStringLiteral("類別")));
    EditSubclass = edit(p, "EditSubclass", 90);
    EditSubclass->setPlaceholderText(QStringLiteral("全部"));
    filters->addWidget(EditSubclass);
    filters->addWidget(label(p, QStringLiteral("儲位")));
    EditLocation = edit(p, "EditLocation", 90);
    EditLocation->setPlaceholderText(QStringLiteral("全部"));
    filters->addWidget(EditLocation);
    filters->addStretch(1);
    ButtonPreview = button(p, "ButtonPreview", QStringLiteral("預覽應盤商品"));
    filters->addWidget(ButtonPreview);
    client->addLayout(filters);

    auto* making = new QHBoxLayout;
    CheckPerLocation = check(p, "CheckPerLocation", QStringLiteral("依儲位分單"));
    // check() ticks what it creates, so splitting by location has to be switched off explicitly.
    CheckPerLocation->setChecked(false);
    making->addWidget(CheckPerLocation);
    making->addWidget(label(p, QStringLiteral("每張最多")));
    EditMaxProducts = edit(p, "EditMaxProducts", 60);
    EditMaxProducts->setText(QStringLiteral("0"));
    making->addWidget(EditMaxProducts);
    making->addWidget(label(p, QStringLiteral("項商品（0 不限）")));
    making->addStretch(1);
    ButtonMake = button(p, "ButtonMake", QStringLiteral("產生盤點單"));
    making->addWidget(ButtonMake);
    client->addLayout(making);

    // The eight columns are filled by position: a change to their number or order must also be
    // made in the cells array of showDue().
    GridDue = new QTableWidget(0, 8, p);
    GridDue->setObjectName(QStringLiteral("GridDue"));
    GridDue->setHorizontalHeaderLabels({QStringLiteral("商品編號"), QStringLiteral("商品名稱"), QStringLiteral("等級"),
                                        QStringLiteral("上次盤點"), QStringLiteral("庫存量"), QStringLiteral("儲位"),
                                        QStringLiteral("類別"), QStringLiteral("原因")});
    GridDue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDue->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDue->verticalHeader()->setDefaultSectionSize(22);
    GridDue->horizontalHeader()->setStretchLastSection(true);
    // Seven widths for eight columns: the last one, the reason, stretches to the grid's edge.
    int column = 0;
    for (int width : {100, 220, 44, 90, 70, 70, 70})
        GridDue->setColumnWidth(column++, width);
    client->addWidget(GridDue, 1);

    LabelTotals = new QLabel(p);
    LabelTotals->setObjectName(QStringLiteral("LabelTotals"));
    LabelTotals->setWordWrap(true);
    client->addWidget(LabelTotals);
}

void TFormPtPlan::bindData()
{
    CDS_Stock.setProvider(&DSP_Stock);
    CDS_Stock.setReadOnly(true);
    // A plan belongs to one warehouse. Without this hook the grid would go on showing the former
    // warehouse's products beside the new one's code.
    CDS_Stock.afterScroll = [this](data::ClientDataSet&) { showWarehouse(); };
    DataSource1.setDataSet(&CDS_Stock);
    EditStock->bind(&DataSource1, QStringLiteral("STOCK_ID"));
    EditStockName->bind(&DataSource1, QStringLiteral("STOCK_NAME"));
}

std::vector<ToolbarCommand> TFormPtPlan::toolbarCommands()
{
    // The warehouses are kept elsewhere in the suite; here they are only browsed.
    return withoutCommands(TFormBaseData::toolbarCommands(),
                           {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnSave", "dbSBtnCancel", "SpeedButton1",
                            "SpeedButton2"});
}

std::vector<Command> TFormPtPlan::windowCommands()
{
    // Preview and class settings need a current warehouse, while making documents needs a plan
    // with due products. The methods that change due_ end with updateCommands() so that these
    // conditions are looked at again.
    auto some = [this] { return !warehouse().empty(); };
    return {
        {.name = "ButtonPreview", .handler = [this] { ButtonPreviewClick(); }, .longWork = LongWork::Framed,
         .enabledWhen = some},
        {.name = "ButtonClasses", .rights = {kKeepSettings}, .handler = [this] { ButtonClassesClick(); },
         .enabledWhen = some},
        {.name = "ButtonMake", .rights = {kMakeDocuments}, .handler = [this] { ButtonMakeClick(); },
         .longWork = LongWork::Framed, .enabledWhen = [this] { return !due_.empty(); }},
    };
}

void TFormPtPlan::FormCreate()
{
    TFormBaseData::FormCreate();
    // Must be set before the first preview, which copies the user from it into the plan's record.
    documents_.workstation = documents::thisWorkstation();
    // A new seed each time the window opens; the clerk may type the one of an earlier plan.
    EditSeed->setText(QString::number(static_cast<quint64>(documents::now().toMSecsSinceEpoch())));
    // Fills the boxes for the warehouse already current, without waiting for a move to another
    // one.
    showWarehouse();
}

// The code as undecoded bytes. It is empty while the dataset is closed or has no rows, which
// callers treat as no warehouse chosen.
std::string TFormPtPlan::warehouse() const
{
    if (!CDS_Stock.active() || CDS_Stock.isEmpty())
        return {};
    return std::string(CDS_Stock.fieldByName(QStringLiteral("STOCK_ID")).value().bytes());
}

// The old plan goes first, so it is gone even if reading the settings fails. Without a warehouse
// the defaults of ClassSettings are shown and nothing is queried. previewed_ keeps its former
// content, but the make command stays disabled until a new preview fills due_ and replaces it.
void TFormPtPlan::showWarehouse()
{
    due_.clear();
    onOpen_.clear();
    made_.clear();
    showDue();
    const std::string stock = warehouse();
    const plan::ClassSettings s = stock.empty() ? plan::ClassSettings{} : plan::classSettings(SQLConnection1, stock);
    EditBoundA->setText(QString::number(s.bounds.a));
    EditBoundB->setText(QString::number(s.bounds.b));
    EditPerYearA->setText(QString::number(s.counts.a));
    EditPerYearB->setText(QString::number(s.counts.b));
    EditPerYearC->setText(QString::number(s.counts.c));
    updateCommands();
}

// Reads what the boxes hold now, stored or not, so a preview can try out settings before they are
// saved. Each box is parsed first; then the set is checked as a whole.
plan::ClassSettings TFormPtPlan::settingsShown() const
{
    plan::ClassSettings s;
    s.bounds = {percentOf(EditBoundA, QStringLiteral("A類價值%")), percentOf(EditBoundB, QStringLiteral("B類價值%"))};
    s.counts = {wholeOf(EditPerYearA, QStringLiteral("A類每年盤點次數")),
                wholeOf(EditPerYearB, QStringLiteral("B類每年盤點次數")),
                wholeOf(EditPerYearC, QStringLiteral("C類每年盤點次數"))};
    plan::checkSettings(s);
    return s;
}

plan::DueFilters TFormPtPlan::filtersShown() const
{
    plan::DueFilters f;
    f.cycle = CheckCycle->isChecked();
    f.noStock = CheckNoStock->isChecked();
    f.sample = CheckSample->isChecked();
    // The size is read only when sampling is on, so an unreadable number in an unused box does not
    // stop the preview. Zero is accepted, -1 is refused.
    if (f.sample) {
        f.sampleSize = wholeOf(EditSampleSize, QStringLiteral("抽樣筆數"));
        if (f.sampleSize < 0)
            throw std::runtime_error(QStringLiteral("抽樣筆數「%1」不能小於 0..!").arg(f.sampleSize).toStdString());
    }
    bool ok = false;
    // Read whether or not sampling is ticked, because the seed is part of the filters recorded
    // with the plan. It is an unsigned 64-bit number, so larger values and an empty box are
    // refused.
    f.seed = EditSeed->text().trimmed().toULongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("種子「%1」不是整數..!").arg(EditSeed->text()).toStdString());
    f.subclasses = codesOf(EditSubclass);
    f.locations = codesOf(EditLocation);
    return f;
}

void TFormPtPlan::ButtonPreviewClick() { preview(); }

// Both sets of inputs are read before the work begins, and the members are replaced only once the
// whole plan is computed. A wrong entry or a failed query therefore leaves the previous preview
// standing.
void TFormPtPlan::preview()
{
    const plan::ClassSettings s = settingsShown();
    const plan::DueFilters f = filtersShown();
    Work work(*this);
    // The value bounds go into the stock figures, while the yearly counts, the filters and today's
    // date go into choosing the due products. Products already on open documents come back apart,
    // in onOpen.
    plan::DuePlan planned = plan::duePlan(plan::stockValues(SQLConnection1, warehouse(), s.bounds), s.counts, f,
                                          documents::now().date(), plan::openDocumentsOf(SQLConnection1, warehouse()));
    due_ = std::move(planned.due);
    onOpen_ = std::move(planned.onOpen);
    // Keeps the inputs that produced this plan, so that later typing in the boxes cannot alter
    // what is recorded. The way of splitting is not decided yet; ButtonMakeClick() sets it.
    previewed_ = {warehouse(), s, f, {}, documents_.workstation.userId};
    showDue();
    updateCommands();
}

void TFormPtPlan::ButtonMakeClick()
{
    // Works on a copy, so answering No leaves previewed_ and the plan as they were and the button
    // can be pressed again.
    plan::PlanRecord record = previewed_;
    record.parting.perLocation = CheckPerLocation->isChecked();
    // Zero means no limit, as the label beside the box says; only negative numbers are refused.
    record.parting.maxProducts = wholeOf(EditMaxProducts, QStringLiteral("每張最多商品數"));
    if (record.parting.maxProducts < 0)
        throw std::runtime_error(
            QStringLiteral("每張最多商品數「%1」不能小於 0..!").arg(record.parting.maxProducts).toStdString());
    // The split is computed here just to tell the clerk the number of documents before asking.
    // makeDocuments() gets the same due products and the same record.
    const std::size_t documents = plan::partDue(due_, record.parting).size();
    if (platform::askYesNo(this, QStringLiteral("確定以 %1 項應盤商品產生 %2 張盤點單嗎？").arg(due_.size()).arg(documents))
        != platform::MessageButton::Yes)
        return;
    std::vector<std::string> leftOut;
    {
        // The inner block ends the work before the result message appears.
        Work work(*this);
        // An exception here skips the clearing further down, so the plan stays on show.
        made_ = plan::makeDocuments(documents_, due_, record, &leftOut);
    }
    QStringList numbers;
    for (const plan::MadeDocument& m : made_)
        numbers << text(m.number);
    // Products another document took since the preview are counted there, not twice.
    const QString taken = leftOut.empty()
                              ? QString()
                              : QStringLiteral("\n%1 項商品在預覽後已列入其他未調整的盤點單，未列入。").arg(leftOut.size());
    if (made_.empty())
        platform::showMessage(this, QStringLiteral("沒有產生盤點單。") + taken);
    else
        platform::showMessage(this, QStringLiteral("已產生盤點單 %1 張：%2").arg(made_.size()).arg(numbers.join(QStringLiteral("、"))) +
                                        taken);
    // What was planned is on its documents now: the next plan starts from a new preview.
    due_.clear();
    onOpen_.clear();
    showDue();
    updateCommands();
}

// The boxes are read and checked before saving starts, so a wrong entry stores nothing. A plan
// already previewed keeps the settings it was made with.
void TFormPtPlan::ButtonClassesClick()
{
    plan::saveClassSettings(SQLConnection1, warehouse(), settingsShown());
    bsSkinStatusPanel1->setText(QStringLiteral("分倉 %1 的等級設定已儲存").arg(text(warehouse())));
}

void TFormPtPlan::showDue()
{
    // All rows must exist before setItem() can fill them. With 12 due and 3 left out there are 15
    // rows: 0 to 11 are due, 12 to 14 the greyed ones.
    GridDue->setRowCount(static_cast<int>(due_.size() + onOpen_.size()));
    std::map<plan::ValueClass, int> perClass;
    std::map<std::string, int> perLocation;
    int row = 0;
    // Fills the current row and moves on to the next, so after a call the row just written is row
    // - 1. The grid takes ownership of the items.
    auto show = [&](const plan::DueProduct& d, const QString& reason) {
        const plan::StockValue& v = d.product;
        // Same order as the header labels. A product never counted says so, and an unknown stock
        // quantity gives a blank cell, which differs from a shown 0.
        const QString cells[] = {
            text(v.product),
            text(v.name),
            QString::fromLatin1(plan::letterOf(v.valueClass)),
            v.lastCounted ? documents::dateText(*v.lastCounted) : QStringLiteral("從未盤點"),
            v.onHand ? QString::number(*v.onHand) : QString(),
            text(v.location),
            text(v.subclass),
            reason,
        };
        int column = 0;
        for (const QString& c : cells)
            GridDue->setItem(row, column++, new QTableWidgetItem(c));
        ++row;
    };
    for (const plan::DueProduct& d : due_) {
        show(d, QString::fromUtf8(plan::reasonText(d.reason)));
        // Only due products enter the two tallies, so the totals leave out the greyed rows.
        ++perClass[d.product.valueClass];
        ++perLocation[d.product.location];
    }
    // Left out, after the due ones and greyed: no document of this plan counts them.
    for (const plan::OnOpenDocuments& o : onOpen_) {
        show(o.product, documents::onOpenDocumentsNote(o.documents));
        // show() has already advanced the row, hence row - 1.
        for (int column = 0; column < GridDue->columnCount(); ++column)
            GridDue->item(row - 1, column)->setForeground(QBrush(Qt::gray));
    }
    const QString leftOut = onOpen_.empty() ? QString()
                                            : QStringLiteral("；%1 筆已在未調整的盤點單中，不產生").arg(onOpen_.size());
    // With nothing due the label is blank, unless products were left out: 3 of them give "應盤 0 筆；3
    // 筆已在未調整的盤點單中，不產生".
    if (due_.empty()) {
        LabelTotals->setText(onOpen_.empty() ? QString() : QStringLiteral("應盤 0 筆") + leftOut);
        return;
    }
    QStringList classes;
    for (const auto& [c, n] : perClass)
        classes << QStringLiteral("%1 類 %2 筆").arg(QLatin1String(plan::letterOf(c))).arg(n);
    QStringList locations;
    // Products without a location are tallied under the empty code and shown under a label of
    // their own.
    for (const auto& [l, n] : perLocation)
        locations << QStringLiteral("%1 %2 筆").arg(l.empty() ? QStringLiteral("(無儲位)") : text(l)).arg(n);
    // The two joined lists are put in by one arg() call, so a percent sign with a digit inside a
    // location code is not taken for a placeholder.
    LabelTotals->setText(QStringLiteral("應盤 %1 筆：%2；儲位：%3")
                             .arg(due_.size())
                             .arg(classes.join(QStringLiteral("、")), locations.join(QStringLiteral("、"))) +
                         leftOut);
}

} // namespace varnok::forms
