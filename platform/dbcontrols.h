#pragma once

// Data-aware controls: each shows one field of the current row of a data source and writes
// what the user types or picks back to that field. They are read-only while the dataset is
// not in edit or insert state (nothing starts editing by itself). Text typed into a control is
// stored when the control loses the focus, when Enter is pressed, when an item is picked, and
// whenever the dataset is about to post (DataLink::updateData). A value the field refuses
// (its validate handler throws) is reported through the command boundary and the control
// shows the field's value again.

#include "data/datasource.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace varnok::platform {

class DataSetModel;

/// A line edit bound to a field.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(const QString& objectName, QWidget* parent = nullptr);
    ~DBEdit() override;
    void bind(data::DataSource* source, const QString& fieldName);
    /// Never writable, whatever the state (the number, the employee's name).
    void setAlwaysReadOnly(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Link;
    std::unique_ptr<Link> link_;
};

/// A date edit with a drop-down calendar (weeks beginning on Sunday). A picked date is stored
/// as "YYYY/MM/DD" text; typed text is stored as typed, at most maxLength() characters.
class DBDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DBDateEdit(const QString& objectName, QWidget* parent = nullptr);
    ~DBDateEdit() override;
    void bind(data::DataSource* source, const QString& fieldName);
    QLineEdit* lineEdit() const;
    QToolButton* calendarButton() const;
    /// Opens the calendar popup (200 x 150); picking a day stores it.
    void showCalendar();
    /// The popup while it is shown, else null (for tests).
    QWidget* calendarPopup() const;
    QString text() const;

private:
    struct Link;
    std::unique_ptr<Link> link_;
};

/// A combo box bound to a field: editable (free typing, the list is a pick list) or a choice
/// from the list only.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    DBComboBox(const QString& objectName, bool freeTyping, QWidget* parent = nullptr);
    ~DBComboBox() override;
    void bind(data::DataSource* source, const QString& fieldName);
    /// An item of the pick list: shown as text, stored as the value it is, bytes and all.
    void addValue(const data::Value& value);
    /// The text the box shows: the field's value, also when it is none of the items.
    QString shownText() const;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool hasBytes(int index) const;
    data::Value itemValue(int index) const;
    void storeItem(int index, bool report);
    int indexOfField() const;
    void storeShown(bool report);

    struct Link;
    std::unique_ptr<Link> link_;
};

/// A lookup combo box: shows the field's value; its drop-down lists the rows of a lookup
/// dataset in a grid of the given columns; choosing a row stores its key column's value.
class DBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    struct Column {
        QString field;
        int widthChars;
        QString title;
    };
    explicit DBLookupCombo(const QString& objectName, QWidget* parent = nullptr);
    ~DBLookupCombo() override;
    void bind(data::DataSource* source, const QString& fieldName);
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

signals:
    /// Every change of the box's text: typed, chosen, or shown for another row. Its handlers
    /// run inside a command boundary.
    void textChangedAnyWay(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Link;
    std::unique_ptr<Link> link_;
};

/// A group of radio buttons bound to a field: item i stands for value i of `values`; choosing
/// one stores its value; the item shown follows the field, none for any other value.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    DBRadioGroup(const QString& objectName, const QString& caption, const QStringList& items,
                 const QStringList& values, QWidget* parent = nullptr);
    ~DBRadioGroup() override;
    void bind(data::DataSource* source, const QString& fieldName);
    /// The selected item's position, -1 when none.
    int itemIndex() const;
    QAbstractButton* button(int i) const;

private:
    struct Link;
    std::unique_ptr<Link> link_;
};

/// A grid over a data source: one column per entry (field, width in pixels or 0 for the
/// field's default, title = the field's label). The current row follows the dataset and a
/// click moves the dataset. Cells are edited in place when `editable`; `beforeEdit` runs
/// (and may refuse by throwing) before a row starts editing.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString field;
        int width = 0;
    };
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

protected:
    /// Refused (no editor) when starting to edit the row is refused.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    /// In an editable grid, Insert starts a line before the current one and Down on the last
    /// line appends one.
    void keyPressEvent(QKeyEvent* e) override;

private:
    /// The top of `row` in the viewport.
    int rowTop(int row) const;

    struct Impl;
    std::unique_ptr<Impl> d_;
};

/// The model under DBGrid: rows of the dataset, columns as bound. Rows inserted and removed
/// one at a time are told to the view one at a time; bigger changes reset it.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;
    void bind(data::DataSource* source, std::vector<DBGrid::Column> columns);
    data::DataSource* source() const;
    const std::vector<DBGrid::Column>& columns() const;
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

/// The progress gauge: a bar without text; the value stays between 0 and the maximum, and
/// lowering the maximum below the value lowers the value with it.
class Gauge : public QProgressBar {
    Q_OBJECT
public:
    explicit Gauge(const QString& objectName, QWidget* parent = nullptr);
    void setMaxValue(int max);
    int maxValue() const { return maximum(); }
    void setProgress(int value);
    int progress() const { return value(); }

protected:
    /// A zero maximum shows an empty bar, not the busy indicator.
    void paintEvent(QPaintEvent* e) override;
};

} // namespace varnok::platform
