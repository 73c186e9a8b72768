#pragma once

#include "data/datasource.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <memory>
#include <vector>

namespace varnok::platform {

/// The model under DBGrid: rows of the dataset, columns as bound. Rows inserted and removed
/// one at a time are told to the view one at a time; bigger changes reset it.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// A column: its field, and its width in pixels or 0 for the field's default.
    struct Column {
        QString field;
        int width = 0;
    };
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;
    /// With no columns given: every field of the dataset, titled with its label.
    void bind(data::DataSource* source, std::vector<Column> columns);
    data::DataSource* source() const;
    const std::vector<Column>& columns() const;
    /// The field shown in column `c`, or null when the dataset lacks it.
    data::Field* fieldAt(int c) const;
    void setEditable(bool on);
    bool editable() const;
    /// Runs before a row starts editing from a cell; may throw to refuse.
    std::function<void()> beforeEdit;
    /// Makes `row` current and puts it in edit state (beforeEdit first); throws on refusal.
    void startEditing(int row);
    void setRowColors(const QColor& even, const QColor& odd);
    /// True while the model passes a change of the dataset on to its views: a view's current
    /// row moving then is not the user's doing.
    bool followingDataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Edits go to the field through a command boundary: a refused value is reported and
    /// false returned.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    /// A title in place of the field's label; kept until the columns change.
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;

signals:
    /// The dataset's current row moved to `row` (-1: none).
    void currentRowChanged(int row);

private:
    struct Link;
    std::unique_ptr<Link> link_;
};

} // namespace varnok::platform
