#pragma once

#include "platform/dataaware.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QStandardItemModel;
class QTableView;

namespace varnok::platform {

namespace detail {
class ComboFace;
}

/// A lookup combo box: shows the field's value; its drop-down lists the rows of a lookup
/// dataset in a grid of the given columns; choosing a row stores its key column's value.
class DBLookupCombo : public QComboBox, public DataAware {
    Q_OBJECT
public:
    struct Column {
        QString field;
        int widthChars;
        QString title;
    };
    explicit DBLookupCombo(const QString& objectName, QWidget* parent = nullptr);
    ~DBLookupCombo() override;
    void setLookup(data::ClientDataSet* lookup, const QString& keyField, std::vector<Column> columns);
    /// Runs (inside a command boundary) just before the list drops down; may open the lookup
    /// dataset.
    std::function<void()> beforeDropDown;
    void showPopup() override;
    void hidePopup() override;
    /// The drop-down's grid while it is shown, else null (for tests).
    QTableView* popupView() const;
    /// What the box's text stands for: the field's bytes while it shows them, else the text.
    data::Value shownValue() const;
    /// The row shown in the open drop-down at `row` is chosen (tests; a click does the same).
    void chooseRow(int row);

protected:
    void paintEvent(QPaintEvent* e) override;

signals:
    /// Every change of the box's text: typed, chosen, or shown for another row. Its handlers
    /// query the database: connect them with connectCommand.
    void textChangedAnyWay(const QString& text);

private:
    void showField() override;
    void storeTyped(Refusal how) override;
    void buildPopup();

    data::DataSource lookup_; // the list may go before the box: it then shows none
    QString keyField_;
    std::vector<Column> columns_;
    QFrame* popup_ = nullptr;
    QTableView* view_ = nullptr;
    QStandardItemModel* rows_ = nullptr;
    std::unique_ptr<detail::EventHook> popupKeys_;
    std::unique_ptr<detail::ComboFace> face_;
};

} // namespace varnok::platform
