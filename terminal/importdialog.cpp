/*
 * The import window: it lists the uploads chosen, shows their records and rejected lines in two
 * tables, and commits them on OK. The dialog owns the uploads, and both table models read that
 * same vector by position, keeping only row and column maps of their own. Each change to the
 * vector must therefore be followed by refresh(), which rebuilds the maps, the file list, the
 * totals and the state of the OK button.
 */
#include "terminal/importdialog.h"

#include "data/textcodec.h"
#include "platform/command.h"
#include "platform/messages.h"
#include "terminal/records.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace varnok::terminal {
namespace {

// The fixed columns come first and kFirstExtra is their count, 4, so table column 6 shows
// extra_[2].
enum RecordColumn { kLine, kFile, kLocation, kProduct, kFirstExtra };

// The view starts without a parent; the constructor's layouts take it over.
QTableView* makeTable(QAbstractItemModel* model, const QString& name)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // One height taken from the font serves each row, so no row has to be measured by its
    // contents.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

} // namespace

RecordsModel::RecordsModel(const std::vector<Upload>& uploads, QObject* parent)
    : QAbstractTableModel(parent)
    , uploads_(uploads)
{
}

// Works in two passes, since the full set of extra columns must be known before any upload is
// mapped to it. With columns product, location, qty in one upload and product, location, QTY, date
// in another, extra_ becomes qty, date and the maps are {2, -1} and {2, 3}.
void RecordsModel::reload()
{
    beginResetModel();
    extra_.clear();
    columnOf_.clear();
    firstRow_.clear();
    rows_ = 0;
    for (const Upload& u : uploads_) {
        for (std::size_t c = 0; c < u.columns.size(); ++c) {
            if (static_cast<int>(c) == u.productColumn || static_cast<int>(c) == u.locationColumn)
                continue;
            bool known = std::any_of(extra_.begin(), extra_.end(), [&](const QString& e) {
                return e.compare(u.columns[c], Qt::CaseInsensitive) == 0;
            });
            if (!known)
                extra_.push_back(u.columns[c]);
        }
    }
    for (const Upload& u : uploads_) {
        // -1 marks a column this upload does not have; data() passes it on to cell().
        std::vector<int> of(extra_.size(), -1);
        for (std::size_t e = 0; e < extra_.size(); ++e) {
            for (std::size_t c = 0; c < u.columns.size(); ++c) {
                if (static_cast<int>(c) != u.productColumn && static_cast<int>(c) != u.locationColumn
                    && u.columns[c].compare(extra_[e], Qt::CaseInsensitive) == 0)
                    of[e] = static_cast<int>(c);
            }
        }
        columnOf_.push_back(std::move(of));
        // Row number at which this upload starts: sizes 3, 0 and 5 give 0, 3 and 3, with 8 rows in
        // total.
        firstRow_.push_back(rows_);
        rows_ += u.records.size();
    }
    endResetModel();
}

int RecordsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table has no child rows, so a valid parent gives 0. Qt counts rows in int, hence the
    // cap.
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(rows_, INT_MAX));
}

int RecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstExtra + static_cast<int>(extra_.size());
}

// Picks the last upload that starts at or before the row. With starts 0, 3 and 3, row 2 is record
// 2 of upload 0, and row 3 is record 0 of upload 2, passing over the empty upload 1. The row must
// lie within the table; data() checks that first.
std::pair<std::size_t, std::size_t> RecordsModel::locate(int row) const
{
    auto it = std::upper_bound(firstRow_.begin(), firstRow_.end(), static_cast<std::size_t>(row));
    std::size_t u = static_cast<std::size_t>(it - firstRow_.begin()) - 1;
    return {u, static_cast<std::size_t>(row) - firstRow_[u]};
}

// Cells stay Big5 bytes in the upload and are decoded when a view asks for them, so loading a long
// file does not convert text nobody scrolls to.
QVariant RecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    auto [u, r] = locate(index.row());
    const Upload& up = uploads_[u];
    const Record& rec = up.records[r];
    if (role == Qt::TextAlignmentRole)
        return index.column() == kLine ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    switch (index.column()) {
    case kLine:
        return rec.line;
    case kFile:
        return up.fileName();
    case kLocation:
        return data::fromBig5(up.cell(rec, up.locationColumn));
    case kProduct:
        return data::fromBig5(up.cell(rec, up.productColumn));
    default:
        return data::fromBig5(up.cell(rec, columnOf_[u][static_cast<std::size_t>(index.column() - kFirstExtra)]));
    }
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check also protects the index into extra_ below.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    switch (section) {
    case kLine:
        return QStringLiteral("行號");
    case kFile:
        return QStringLiteral("檔案");
    case kLocation:
        return columnLabel(kLocationColumn);
    case kProduct:
        return columnLabel(kProductColumn);
    default:
        return columnLabel(extra_[static_cast<std::size_t>(section - kFirstExtra)]);
    }
}

RejectsModel::RejectsModel(const std::vector<Upload>& uploads, QObject* parent)
    : QAbstractTableModel(parent)
    , uploads_(uploads)
{
}

// Flattens the rejects into (upload, reject) positions. They go stale when an upload is removed,
// so this must run again before the views read on.
void RejectsModel::reload()
{
    beginResetModel();
    rows_.clear();
    for (std::size_t u = 0; u < uploads_.size(); ++u)
        for (std::size_t r = 0; r < uploads_[u].rejects.size(); ++r)
            rows_.emplace_back(u, r);
    endResetModel();
}

int RejectsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RejectsModel::columnCount(const QModelIndex& parent) const
{
    // This count must agree with the switch in data() and with the captions in headerData().
    return parent.isValid() ? 0 : 4;
}

QVariant RejectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    auto [u, r] = rows_[static_cast<std::size_t>(index.row())];
    const Reject& rej = uploads_[u].rejects[r];
    switch (index.column()) {
    case 0:
        return rej.line;
    case 1:
        return uploads_[u].fileName();
    case 2:
        return rej.reason;
    default:
        return rej.text;
    }
}

QVariant RejectsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kCaptions[] = {"行號", "檔案", "原因", "內容"};
    return section >= 0 && section < 4 ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

// log_ is built from the member hostFolder_, as the parameter has been moved from by then. Members
// initialize in the order the class declares them, so hostFolder_ must be declared before log_,
// and the models before their views.
ImportDialog::ImportDialog(std::string hostFolder, DriverSettings settings, QWidget* parent)
    : QDialog(parent)
    , hostFolder_(std::move(hostFolder))
    , settings_(std::move(settings))
    , log_(hostFolder_ + kTakenLogFile)
    , records_(new RecordsModel(uploads_, this))
    , rejects_(new RejectsModel(uploads_, this))
    , recordsView_(makeTable(records_, QStringLiteral("records")))
    , rejectsView_(makeTable(rejects_, QStringLiteral("rejects")))
    , files_(new QListWidget)
    , summary_(new QLabel)
{
    setObjectName(QStringLiteral("PT600Dialog"));
    setWindowTitle(QStringLiteral("盤點機資料轉入"));
    setModal(true);
    resize(900, 620);

    auto* add = new QPushButton(QStringLiteral("加入檔案..."));
    add->setObjectName(QStringLiteral("addButton"));
    auto* remove = new QPushButton(QStringLiteral("移除檔案"));
    remove->setObjectName(QStringLiteral("removeButton"));
    platform::connectCommand(add, &QPushButton::clicked, this, [this] { chooseFiles(); });
    platform::connectCommand(remove, &QPushButton::clicked, this, [this] { removeSelected(); });

    files_->setObjectName(QStringLiteral("files"));
    files_->setMaximumHeight(90);
    summary_->setObjectName(QStringLiteral("summary"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("確定"));
    ok_->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // Leads to this class's accept(), which commits before the window closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(add);
    top->addWidget(remove);
    top->addStretch();
    top->addWidget(summary_);

    auto* recordsBox = new QWidget;
    auto* recordsLayout = new QVBoxLayout(recordsBox);
    recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->addWidget(new QLabel(QStringLiteral("轉入的盤點資料")));
    recordsLayout->addWidget(recordsView_);
    auto* rejectsBox = new QWidget;
    auto* rejectsLayout = new QVBoxLayout(rejectsBox);
    rejectsLayout->setContentsMargins(0, 0, 0, 0);
    rejectsLayout->addWidget(new QLabel(QStringLiteral("無法轉入的資料行")));
    rejectsLayout->addWidget(rejectsView_);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(recordsBox);
    split->addWidget(rejectsBox);
    // Extra height is shared 3 to 1 in favour of the records.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    // Installing the layout on the dialog makes it the parent of the widgets created above without
    // one, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(files_);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);
    // Comes last because it uses ok_ and both views; with no uploads yet it leaves OK disabled.
    refresh();
}

std::size_t ImportDialog::recordCount() const
{
    std::size_t n = 0;
    for (const Upload& u : uploads_)
        n += u.records.size();
    return n;
}

// Takes each file on its own: one that cannot be read gives a warning and one the user declines is
// skipped, and the rest still go in. Returns how many were added.
int ImportDialog::addFiles(const QStringList& paths)
{
    // A large upload takes a moment to read; the cursor says so, and is back for any question.
    struct Busy {
        bool on = false;
        void set(bool b)
        {
            // Qt stacks override cursors, so each one set needs exactly one restore; acting only
            // on a change keeps them paired.
            if (b != on)
                b ? QGuiApplication::setOverrideCursor(Qt::WaitCursor) : QGuiApplication::restoreOverrideCursor();
            on = b;
        }
        // Restores the cursor too when readUpload() throws something other than UploadError.
        ~Busy() { set(false); }
    } busy;
    int added = 0;
    for (const QString& path : paths) {
        Upload up;
        try {
            busy.set(true);
            up = readUpload(path, settings_.read);
            busy.set(false);
        } catch (const UploadError& e) {
            busy.set(false);
            platform::showMessage(this, QString::fromUtf8(e.what()), platform::MessageStyle::Plain,
                                  platform::MessageType::Warning);
            continue;
        }
        // A match in the current list is asked about before one in the log, so a file raises at
        // most one question.
        auto same = std::find_if(uploads_.begin(), uploads_.end(), [&](const Upload& u) { return u.digest == up.digest; });
        QString question;
        if (same != uploads_.end())
            question = QStringLiteral("「%1」與已加入的「%2」內容相同，確定要再加入嗎？").arg(up.fileName(), same->fileName());
        else if (std::optional<QString> when = log_.takenAt(up.digest))
            question = QStringLiteral("「%1」的內容已於 %2 轉入過，確定要再次轉入嗎？").arg(up.fileName(), *when);
        if (!question.isEmpty() && platform::askYesNo(this, question) != platform::MessageButton::Yes)
            continue;
        // Appending leaves earlier positions as they were, so the models' old maps still fit if a
        // table repaints behind a later question. `up` is moved from here, so the question has to
        // be built before this.
        uploads_.push_back(std::move(up));
        ++added;
    }
    refresh();
    return added;
}

void ImportDialog::accept()
{
    // Repeats the condition that disables the OK button, for calls that reach accept() another
    // way.
    if (recordCount() == 0)
        return;
    platform::runCommand(this, [this] {
        // If this throws, the closing call below is skipped and the window keeps its uploads.
        commitImport(hostFolder_, uploads_, log_);
        QDialog::accept();
    });
}

void ImportDialog::chooseFiles()
{
    // Starts in the folder of the first upload named in the settings, or in the host folder when
    // none is named.
    QString start = settings_.uploads.empty() ? QString::fromStdString(hostFolder_)
                                              : QFileInfo(settings_.uploads.front()).absolutePath();
    QStringList chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("選擇盤點機上傳檔"), start,
                                                       QStringLiteral("上傳檔 (*.csv *.txt *.tsv);;所有檔案 (*)"));
    // Cancelling gives an empty list, which adds nothing.
    addFiles(chosen);
}

void ImportDialog::removeSelected()
{
    int row = files_->currentRow();
    // List rows match positions in uploads_ because refresh() fills the list in that order; with
    // no current item the row is -1.
    if (row < 0 || static_cast<std::size_t>(row) >= uploads_.size())
        return;
    uploads_.erase(uploads_.begin() + row);
    refresh();
}

void ImportDialog::refresh()
{
    // The models reload first, since sizing the columns below reads from them.
    records_->reload();
    rejects_->reload();
    // Sized by the first rows only (the header's default precision), so a long upload stays quick.
    recordsView_->resizeColumnsToContents();
    rejectsView_->resizeColumnsToContents();
    files_->clear();
    std::size_t rejected = 0;
    for (const Upload& u : uploads_) {
        // A single arg() call fills the four places in one pass, so a file name containing "%2" is
        // not itself replaced.
        files_->addItem(QStringLiteral("%1（%2，%3 筆，%4 行無法轉入）")
                            .arg(u.fileName(), u.encoding, QString::number(u.records.size()),
                                 QString::number(u.rejectCount)));
        rejected += u.rejectCount;
    }
    const std::size_t taken = recordCount();
    summary_->setText(QStringLiteral("共 %1 筆可轉入，%2 行無法轉入").arg(QString::number(taken), QString::number(rejected)));
    // A list holding nothing but rejected lines cannot be confirmed.
    ok_->setEnabled(taken > 0);
}

} // namespace varnok::terminal
