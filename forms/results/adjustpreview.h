#pragma once

#include "documents/results/adjustment.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace varnok::forms {

/// Every movement of an adjustment's preview, a row each, sorted by any column on the model's
/// own order of the movements (a sort of 100 000 rows compares the values, never their texts).
class MovementsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Product, Name, Warehouse, OnHand, After, Difference, Note };
    static constexpr int kColumns = 7;

    explicit MovementsModel(std::vector<documents::results::Movement> movements, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// The movement shown in row `row`.
    const documents::results::Movement& movement(int row) const;

private:
    std::vector<documents::results::Movement> movements_;
    std::vector<int> order_; // the movement shown in each row
};

/// The adjustment's preview ("調整庫存"): what is still open (unknown products, lines not
/// recounted or not counted, books that moved during the count), every movement in a list,
/// and the manager's choice: adjust (with the products whose book moved or without them),
/// mark those products for a recount instead, or neither.
class AdjustPreview : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Cancel, Adjust, MarkRecount };

    /// The preview of `document` (its number as shown).
    AdjustPreview(const QString& document, const documents::results::AdjustmentPreview& preview,
                  QWidget* parent = nullptr);

    /// What the manager chose; Cancel until a button says otherwise, and when the dialog is closed.
    Choice choice() const { return choice_; }
    /// Whether the products whose book moved during their count are left out of the adjustment.
    bool leaveOutChanged() const;
    /// How many movements have a book that moved during the count.
    int changed() const { return changed_; }
    MovementsModel* movements() const { return model_; }

    QLabel* LabelSummary = nullptr;
    QTableView* GridMovements = nullptr;
    QCheckBox* CheckLeaveOut = nullptr;
    QLabel* LabelQuestion = nullptr;
    QPushButton* ButtonMarkRecount = nullptr;
    QPushButton* ButtonConfirm = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void choose(Choice choice);

    MovementsModel* model_ = nullptr;
    Choice choice_ = Choice::Cancel;
    int changed_ = 0;
};

} // namespace varnok::forms
