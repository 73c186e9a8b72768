/*
 * Ties a column of radio buttons to one field by position: a button's id in the group is its index
 * both in buttons_ and in values_. A click looks up the value by id and stores it; a change of the
 * field takes the way back, from text to index to button.
 */
#include "platform/dbradiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace varnok::platform {

DBRadioGroup::DBRadioGroup(const QString& objectName, const QString& caption, const QStringList& items,
                           const QStringList& values, QWidget* parent)
    : QGroupBox(caption, parent)
    , DataAware(this)
    , values_(values)
{
    setObjectName(objectName);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(objectName + QStringLiteral("_%1").arg(i));
        group_->addButton(b, i);
        buttons_.push_back(b);
        layout->addWidget(b);
    }
    // idClicked comes from user clicks and not from setChecked(), so showField() can check a
    // button without storing anything back.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        // Refused while browsing: store() shows the field's item again.
        if (!store(values_.value(id)))
            showField();
    });
    showField();
}

void DBRadioGroup::showField()
{
    // With duplicate values the first item is shown. No field, an unlisted text or a value beyond
    // the last button leaves none checked.
    int shown = field() ? static_cast<int>(values_.indexOf(fieldText())) : -1;
    if (shown >= 0 && shown < static_cast<int>(buttons_.size())) {
        buttons_[static_cast<std::size_t>(shown)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: let go of it for a moment.
    if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

int DBRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

QAbstractButton* DBRadioGroup::button(int i) const
{
    return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace varnok::platform
