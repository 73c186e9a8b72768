#pragma once

#include "data/datasource.h"

#include <QString>

#include <memory>

class QLineEdit;
class QWidget;

namespace varnok::platform {

namespace detail {
class EventHook;
}

/// The data-aware part of a control that shows one field of the current row of a data source
/// and writes what the user types or picks back to that field.
///
/// The control is read-only while the dataset is not in edit or insert state (nothing starts
/// editing by itself). Typed text is stored when the user presses Enter in the control or
/// leaves it, and whenever the dataset is about to post. A value the field refuses (its
/// validate handler throws) is reported through the command boundary and the control shows
/// the field's value again.
class DataAware : private data::DataLink {
public:
    DataAware(const DataAware&) = delete;
    DataAware& operator=(const DataAware&) = delete;

    /// Shows `fieldName` of the current row of `source` (null: nothing).
    void bind(data::DataSource* source, const QString& fieldName);
    data::DataSource* dataSource() const { return DataLink::dataSource(); }
    const QString& dataField() const { return fieldName_; }
    /// Never writable, whatever the state (the number, the employee's name).
    void setAlwaysReadOnly(bool on);

protected:
    /// How a refused value ends: shown in a box (a user's action), or thrown to the operation
    /// that stores (the dataset's post).
    enum class Refusal { Shown, Thrown };

    explicit DataAware(QWidget* control);
    ~DataAware() override;

    /// Shows the field's value (or nothing) and whether it may be written now.
    virtual void showField() = 0;
    /// Stores what the user typed and has not been stored yet.
    virtual void storeTyped(Refusal) {}
    /// Enter in `input` and leaving it store what was typed there (storeTyped).
    void watchTyping(QWidget* input);

    /// The source's dataset while it is open, else null.
    data::ClientDataSet* dataSet() const { return activeDataSet(); }
    /// The bound field of the open dataset, or null.
    data::Field* field() const;
    /// Whether the control takes no input now: no field, not editing, or always read-only.
    bool readOnly() const;
    /// What the field holds, as text; empty without a field.
    QString fieldText() const;
    /// Read-only exactly while readOnly(), with the skin told.
    void showReadOnly(QLineEdit* edit) const;

    /// Stores `text` in the field: refused (the control shows the field again) while
    /// read-only. Returns whether the field holds the text.
    bool store(const QString& text, Refusal how = Refusal::Shown);
    /// The same for a value picked from a list, stored as it is, bytes and all.
    bool storeValue(const data::Value& value, Refusal how = Refusal::Shown);
    /// What `text` in the control stands for: the field's own bytes while the text is what the
    /// control shows of them (text that is no Big5 shows decoded), else the text in Big5.
    data::Value valueOf(const QString& text) const;

private:
    void activeChanged() override { showField(); }
    void stateChanged() override { showField(); }
    void dataSetChanged() override { showField(); }
    void scrolled() override { showField(); }
    void fieldChanged(const data::Field* f) override;
    void updateData() override;
    void detached() override;
    template <typename Set, typename Holds>
    bool storeWith(const Set& set, const Holds& holds, Refusal how);

    QWidget* control_;
    QString fieldName_;
    bool alwaysReadOnly_ = false;
    bool storing_ = false;
    std::unique_ptr<detail::EventHook> typing_;
};

} // namespace varnok::platform
