#include "platform/dbspeedbutton.h"

#include "platform/command.h"

namespace varnok::platform {

DBSpeedButton::DBSpeedButton(const QString& objectName, const QString& caption, Action action, int disableReasons,
                             QWidget* parent)
    : QToolButton(parent)
    , action_(action)
    , reasons_(disableReasons)
{
    setObjectName(objectName);
    setText(caption);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
    setProperty("dbButton", true);
    connectCommand(this, &QToolButton::clicked, this, [this] { performClick(); });
    updateEnabled();
}

void DBSpeedButton::setDataSource(data::DataSource* source)
{
    DataLink::setDataSource(source);
    updateEnabled();
}

void DBSpeedButton::performClick()
{
    if (onClick)
        onClick();
    if (aroundAction)
        aroundAction([this] { runAction(); });
    else
        runAction();
}

void DBSpeedButton::runAction()
{
    data::ClientDataSet* ds = activeDataSet();
    if (!ds)
        return;
    switch (action_) {
    case Action::None:
        break;
    case Action::Insert:
        ds->insert();
        break;
    case Action::Delete:
        ds->deleteRecord();
        break;
    case Action::Edit:
        ds->edit();
        break;
    case Action::Post:
        ds->post();
        break;
    case Action::Cancel:
        ds->cancel();
        break;
    case Action::Refresh:
        ds->refresh();
        break;
    case Action::First:
        ds->first();
        break;
    case Action::Prior:
        ds->prior();
        break;
    case Action::Next:
        ds->next();
        break;
    case Action::Last:
        ds->last();
        break;
    }
}

bool DBSpeedButton::shouldBeEnabled() const
{
    if (action_ == Action::None)
        return true;
    data::ClientDataSet* ds = activeDataSet();
    if (!ds)
        return false;
    bool empty = ds->isEmpty();
    bool editing = ds->state() == data::DataSetState::Edit || ds->state() == data::DataSetState::Insert;
    int holds = 0;
    if (empty || ds->recNo() <= 0)
        holds |= AtFirst;
    if (empty || ds->recNo() >= ds->recordCount() - 1)
        holds |= AtEnd;
    if (empty)
        holds |= Empty;
    if (ds->readOnly())
        holds |= ReadOnly;
    holds |= editing ? Editing : NotEditing;
    return (holds & reasons_) == 0;
}

void DBSpeedButton::updateEnabled()
{
    setEnabled(shouldBeEnabled());
}

} // namespace varnok::platform
