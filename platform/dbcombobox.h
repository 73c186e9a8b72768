#pragma once

#include "platform/dataaware.h"

#include <QComboBox>

#include <memory>

namespace varnok::platform {

namespace detail {
class ComboFace;
}

/// A combo box bound to a field: editable (free typing, the list is a pick list) or a choice
/// from the list only.
class DBComboBox : public QComboBox, public DataAware {
    Q_OBJECT
public:
    DBComboBox(const QString& objectName, bool freeTyping, QWidget* parent = nullptr);
    ~DBComboBox() override;
    /// An item of the pick list: shown as text, stored as the value it is, bytes and all.
    void addValue(const data::Value& value);
    /// The text the box shows: the field's value, also when it is none of the items.
    QString shownText() const;
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void showField() override;
    void storeTyped(Refusal how) override;
    bool hasBytes(int index) const;
    data::Value itemValue(int index) const;
    void storeItem(int index, Refusal how);
    int indexOfField() const;

    QString shown_; // the field's text, painted when it is none of the items
    std::unique_ptr<detail::ComboFace> face_;
};

} // namespace varnok::platform
