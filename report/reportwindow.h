#pragma once

#include "report/countsheet.h"
#include "report/resultsheets.h"

#include <QMainWindow>
#include <QPrinter>

#include <memory>
#include <optional>

class QLabel;
class QPrintPreviewWidget;

namespace varnok::platform {
class WindowTitleRegistration;
}

namespace varnok::report {

/// The report program's window: a print preview of the count sheet, printing and PDF export.
/// Its title is the one the count window looks for before it starts another report program;
/// the title stays registered while the window is shown.
class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    static const char* const kTitle;

    ReportWindow(CountSheet sheet, SheetOptions options, QWidget* parent = nullptr);
    /// A preview of a difference report.
    explicit ReportWindow(DifferenceReport report, QWidget* parent = nullptr);
    /// A window that says why there is no sheet to show.
    explicit ReportWindow(const QString& message, QWidget* parent = nullptr);
    ~ReportWindow() override;

    /// Null in a window that shows a message.
    QPrintPreviewWidget* preview() const { return preview_; }
    /// The message shown in place of a sheet, or empty.
    QString message() const;

    bool blind() const { return options_.blind; }
    void setBlind(bool blind);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildCommon();
    void buildPreview();
    void printSheet();
    void exportPdf();
    void updatePageLabel();

    std::optional<CountSheet> sheet_;
    std::optional<DifferenceReport> differences_;
    SheetOptions options_;
    QPrinter printer_{QPrinter::HighResolution};
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    std::unique_ptr<platform::WindowTitleRegistration> registration_;
};

} // namespace varnok::report
