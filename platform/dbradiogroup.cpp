#include "platform/dbcontrols.h"
#include "platform/dbfieldlink_p.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace varnok::platform {

struct DBRadioGroup::Link : detail::FieldLink {
    using FieldLink::FieldLink;
    QStringList values;
    QButtonGroup* group = nullptr;
    std::vector<QRadioButton*> buttons;
};

DBRadioGroup::DBRadioGroup(const QString& objectName, const QString& caption, const QStringList& items,
                           const QStringList& values, QWidget* parent)
    : QGroupBox(caption, parent)
    , link_(std::make_unique<Link>(this))
{
    setObjectName(objectName);
    link_->values = values;
    link_->group = new QButtonGroup(this);
    link_->group->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(objectName + QStringLiteral("_%1").arg(i));
        link_->group->addButton(b, i);
        link_->buttons.push_back(b);
        layout->addWidget(b);
    }

    link_->refresh = [this] {
        int shown = link_->field() ? static_cast<int>(link_->values.indexOf(link_->text())) : -1;
        if (shown >= 0 && shown < static_cast<int>(link_->buttons.size())) {
            link_->buttons[static_cast<std::size_t>(shown)]->setChecked(true);
            return;
        }
        // An exclusive group keeps one button checked: let go of it for a moment.
        if (QAbstractButton* checked = link_->group->checkedButton()) {
            link_->group->setExclusive(false);
            checked->setChecked(false);
            link_->group->setExclusive(true);
        }
    };
    connect(link_->group, &QButtonGroup::idClicked, this, [this](int id) {
        // Refused while browsing: store() shows the field's item again.
        if (!link_->store(link_->values.value(id)))
            link_->show();
    });
    link_->show();
}

DBRadioGroup::~DBRadioGroup() = default;

void DBRadioGroup::bind(data::DataSource* source, const QString& fieldName)
{
    link_->bind(source, fieldName);
}

int DBRadioGroup::itemIndex() const
{
    return link_->group->checkedId();
}

QAbstractButton* DBRadioGroup::button(int i) const
{
    return i >= 0 && i < static_cast<int>(link_->buttons.size()) ? link_->buttons[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace varnok::platform
