/*
 * Shows one report in a print preview, or a message in its place, and prints or exports what it
 * shows. Each constructor fills one of the sheet, the difference report or the message, and the
 * later code picks its path by which of them is set. The preview stores no drawing of its own
 * source: it asks for the pages through a signal, and the handler paints them from the stored
 * report and the current options. One printer object serves the preview, the print dialog and the
 * suggested file name. Showing and hiding the window takes and releases the registration of its
 * title.
 */
#include "report/reportwindow.h"

#include "platform/messages.h"
#include "platform/os.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>

namespace varnok::report {

const char* const ReportWindow::kTitle = "TFormRptDlg";

ReportWindow::ReportWindow(CountSheet sheet, SheetOptions options, QWidget* parent)
    : QMainWindow(parent)
    , sheet_(std::move(sheet))
    , options_(options)
{
    // buildPreview() dereferences sheet_ unless differences_ is set, so the initialisers must have
    // filled one of them before it runs.
    buildCommon();
    buildPreview();
}

ReportWindow::ReportWindow(DifferenceReport report, QWidget* parent)
    : QMainWindow(parent)
    , differences_(std::move(report))
{
    buildCommon();
    buildPreview();
}

ReportWindow::ReportWindow(const QString& message, QWidget* parent)
    : QMainWindow(parent)
{
    buildCommon();
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // Lets the user select the reason with the mouse and copy it.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setMargin(24);
    QFont f = message_->font();
    f.setPointSize(14);
    message_->setFont(f);
    setCentralWidget(message_);

    QToolBar* bar = addToolBar(QStringLiteral("盤點單"));
    bar->setMovable(false);
    QAction* close = bar->addAction(QStringLiteral("關閉"), this, &QWidget::close);
    close->setShortcut(Qt::Key_Escape);
    resize(560, 260);
}

// Defined here because the header only declares WindowTitleRegistration, and destroying the
// unique_ptr needs the complete type.
ReportWindow::~ReportWindow() = default;

QString ReportWindow::message() const
{
    return message_ ? message_->text() : QString();
}

void ReportWindow::buildCommon()
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // main() holds the window in a unique_ptr and destroys it after the event loop. Deleting it on
    // close as well would free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f(QStringLiteral("AR PL UMing TW"));
    f.setPointSize(11);
    setFont(f);
}

void ReportWindow::buildPreview()
{
    // Paper and margins are set before the preview is built on the printer, as the painting takes
    // its page size from there.
    if (differences_)
        setUpDifferencePrinter(printer_, *differences_);
    else
        setUpPrinter(printer_, *sheet_);
    preview_ = new QPrintPreviewWidget(&printer_, this);
    preview_->setObjectName(QStringLiteral("preview"));
    // Runs for each rebuild of the preview and again for print(), so screen and paper come from
    // the same painting code. It reads options_ at that moment, which is why a change of the blind
    // option needs no more than a refresh.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (differences_)
            paintDifferenceReport(*printer, *differences_);
        else
            paintCountSheet(*printer, *sheet_, options_);
    });
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportWindow::updatePageLabel);
    setCentralWidget(preview_);

    QToolBar* bar = addToolBar(QStringLiteral("盤點單"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* print = bar->addAction(QStringLiteral("列印"), this, &ReportWindow::printSheet);
    print->setShortcut(QKeySequence::Print);
    QAction* pdf = bar->addAction(QStringLiteral("匯出 PDF"), this, &ReportWindow::exportPdf);
    pdf->setShortcut(QKeySequence::Save);
    QAction* blind = bar->addAction(QStringLiteral("盲盤"));
    blind->setObjectName(QStringLiteral("blind"));
    // A difference report has nothing to hide, and a recount sheet nothing to show.
    blind->setVisible(sheet_ && sheet_->subtitle.isEmpty());
    blind->setCheckable(true);
    blind->setChecked(options_.blind);
    blind->setToolTip(QStringLiteral("不列現有數量"));
    // Connected after setChecked(), so setting the initial state does not call setBlind().
    connect(blind, &QAction::toggled, this, &ReportWindow::setBlind);
    bar->addSeparator();

    QAction* first = bar->addAction(QStringLiteral("首頁"), this, [this] { preview_->setCurrentPage(1); updatePageLabel(); });
    first->setShortcut(Qt::Key_Home);
    QAction* prior = bar->addAction(QStringLiteral("上一頁"), this, [this] {
        // On page 1 this asks for page 0, which the preview ignores, so the button needs no check
        // of its own. The next-page button relies on the same at the last page.
        preview_->setCurrentPage(preview_->currentPage() - 1);
        updatePageLabel();
    });
    prior->setShortcut(Qt::Key_PageUp);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("page"));
    pageLabel_->setMinimumWidth(90);
    pageLabel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(pageLabel_);
    QAction* next = bar->addAction(QStringLiteral("下一頁"), this, [this] {
        preview_->setCurrentPage(preview_->currentPage() + 1);
        updatePageLabel();
    });
    next->setShortcut(Qt::Key_PageDown);
    QAction* last = bar->addAction(QStringLiteral("末頁"), this, [this] {
        preview_->setCurrentPage(preview_->pageCount());
        updatePageLabel();
    });
    last->setShortcut(Qt::Key_End);
    bar->addSeparator();

    QAction* zoomOut = bar->addAction(QStringLiteral("縮小"), this, [this] { preview_->zoomOut(); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* zoomIn = bar->addAction(QStringLiteral("放大"), this, [this] { preview_->zoomIn(); });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(QStringLiteral("符合寬度"), this, [this] { preview_->fitToWidth(); });
    bar->addAction(QStringLiteral("整頁"), this, [this] { preview_->fitInView(); });
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("關閉"), this, &QWidget::close);
    close->setShortcut(Qt::Key_Escape);

    preview_->fitToWidth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableSize() : QSize(1024, 768);
    // Nine tenths of the free screen, with the width capped: 1920 x 1040 gives 980 x 936, and the
    // fallback of 1024 x 768 gives 921 x 691.
    resize(std::min(room.width() * 9 / 10, 980), room.height() * 9 / 10);
}

void ReportWindow::setBlind(bool blind)
{
    // A message window has no preview to refresh, and an unchanged value would repaint all pages
    // for nothing.
    if (!preview_ || options_.blind == blind)
        return;
    options_.blind = blind;
    preview_->updatePreview();
}

void ReportWindow::updatePageLabel()
{
    // The preview's signal is connected before the label is created, so a call may come while
    // there is none.
    if (pageLabel_)
        pageLabel_->setText(QStringLiteral("第 %1 / %2 頁").arg(preview_->currentPage()).arg(preview_->pageCount()));
}

void ReportWindow::printSheet()
{
    // The dialog edits printer_ itself, the printer the preview was built on, so print() uses the
    // choices made in it.
    QPrintDialog dialog(&printer_, this);
    dialog.setWindowTitle(QStringLiteral("列印盤點單"));
    if (dialog.exec() == QDialog::Accepted)
        preview_->print();
}

void ReportWindow::exportPdf()
{
    // The name the print dialog offers for printing to a file: the printer's document name.
    const QString suggested = QDir::home().filePath(printer_.docName() + QStringLiteral(".pdf"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("匯出 PDF"), suggested, QStringLiteral("PDF (*.pdf)"));
    // The path is empty when the user cancels the dialog.
    if (path.isEmpty())
        return;
    QString error;
    // Passes the current options_, so a count sheet is exported blind or not as the preview shows
    // it. The difference PDF is written through a printer of its own and does not take over
    // settings made in the print dialog.
    if (differences_ ? !writeDifferencePdf(*differences_, path, &error)
                     : !writeCountSheetPdf(*sheet_, options_, path, &error))
        platform::messages().show(this, {QStringLiteral("無法寫入 PDF：%1").arg(error), QString::fromLatin1(kTitle),
                                         platform::MessageType::Warning, platform::MessageButtons::Ok,
                                         platform::MessageStyle::Plain});
}

void ReportWindow::showEvent(QShowEvent* event)
{
    // A window restored from minimised still holds its registration, so a second one is not made.
    if (!registration_)
        registration_ = std::make_unique<platform::WindowTitleRegistration>(QString::fromLatin1(kTitle));
    QMainWindow::showEvent(event);
}

// Closing hides the window without destroying it, so the title is released here and not left to
// the destructor. The next show registers it again.
void ReportWindow::hideEvent(QHideEvent* event)
{
    // A window minimised by the window system is still open.
    if (!event->spontaneous())
        registration_.reset();
    QMainWindow::hideEvent(event);
}

} // namespace varnok::report
