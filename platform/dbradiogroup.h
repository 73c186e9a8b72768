#pragma once

#include "platform/dataaware.h"

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QRadioButton;

namespace varnok::platform {

/// A group of radio buttons bound to a field: item i stands for value i of `values`; choosing
/// one stores its value; the item shown follows the field, none for any other value.
class DBRadioGroup : public QGroupBox, public DataAware {
    Q_OBJECT
public:
    DBRadioGroup(const QString& objectName, const QString& caption, const QStringList& items,
                 const QStringList& values, QWidget* parent = nullptr);
    /// The selected item's position, -1 when none.
    int itemIndex() const;
    QAbstractButton* button(int i) const;

private:
    void showField() override;

    QStringList values_;
    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> buttons_;
};

} // namespace varnok::platform
