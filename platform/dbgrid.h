#pragma once

#include "platform/datasetmodel.h"

#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace varnok::platform {

/// A grid over a data source: one column per entry (field, width in pixels or 0 for the
/// field's default, title = the field's label). The current row follows the dataset and a
/// click moves the dataset. Cells are edited in place when `editable`; `beforeEdit` runs
/// (and may refuse by throwing) before a row starts editing.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    using Column = DataSetModel::Column;
    explicit DBGrid(const QString& objectName, QWidget* parent = nullptr);
    ~DBGrid() override;
    void bind(data::DataSource* source, std::vector<Column> columns);
    /// With no columns given: every field of the dataset, titled with its label.
    void bindAllFields(data::DataSource* source);
    DataSetModel* dataSetModel() const;
    void setEditable(bool on);
    std::function<void()> beforeEdit;
    /// Rows in alternating colours: `even` for rows 0, 2, ..., `odd` for the others.
    void setRowColors(const QColor& even, const QColor& odd);
    using QTableView::edit;
    /// Typing never jumps to another row: a dataset row moves by the arrows, clicks and code.
    void keyboardSearch(const QString& search) override;
    /// Rows are of one fixed height, none hidden or moved: their places are worked out from
    /// the row number, not from Qt's row header, which sums every row above after each insert.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    /// Lines between the cells, on unless turned off. The grid draws them and its cells itself:
    /// the table view strokes its lines a pixel at a time and lays out each cell's text anew at
    /// every paint.
    void setShowGrid(bool show);
    bool showGrid() const;

protected:
    /// Refused (no editor) when starting to edit the row is refused.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    /// In an editable grid, Insert starts a line before the current one and Down on the last
    /// line appends one.
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    /// The top of `row` in the viewport.
    int rowTop(int row) const;

    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace varnok::platform
