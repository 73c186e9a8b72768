#include "platform/dbspeedbutton.h"

#include "platform/command.h"
#include "platform/controls_p.h"

#include <QPainter>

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
    // A click leaves the keyboard focus in the control being edited.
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
    // An exception from the handler leaves this method at once, so the action does not run.
    if (onClick)
        onClick();
    if (aroundAction)
        aroundAction([this] { runAction(); });
    else
        runAction();
}

void DBSpeedButton::runAction()
{
    // Fetched after onClick has run, so a dataset the handler opened or closed is seen as it is
    // now.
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
    if (enabledWhen && !enabledWhen())
        return false;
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

namespace {

// Icons and palettes are compared by cache key, which is cheap; an equal copy with another key
// only costs one redraw. A style option field that affects the drawing must be listed here, or the
// old picture stays.
bool sameLook(const QStyleOptionToolButton& a, const QStyleOptionToolButton& b)
{
    return a.state == b.state && a.rect == b.rect && a.text == b.text && a.icon.cacheKey() == b.icon.cacheKey()
        && a.iconSize == b.iconSize && a.toolButtonStyle == b.toolButtonStyle && a.features == b.features
        && a.arrowType == b.arrowType && a.subControls == b.subControls && a.activeSubControls == b.activeSubControls
        && a.palette.cacheKey() == b.palette.cacheKey() && a.font == b.font && a.direction == b.direction;
}

} // namespace

void DBSpeedButton::paintEvent(QPaintEvent*)
{
    QStyleOptionToolButton look;
    initStyleOption(&look);
    const qreal ratio = devicePixelRatioF();
    // The pixel ratio is checked too, so moving to a screen of another scale redraws the picture
    // sharply.
    if (face_.isNull() || face_.devicePixelRatio() != ratio || !sameLook(look, faceLook_)) {
        face_ = detail::blankFace(*this);
        QPainter p(&face_);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        style()->drawComplexControl(QStyle::CC_ToolButton, &look, &p, this);
        faceLook_ = look;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, face_);
}

void DBSpeedButton::updateEnabled()
{
    setEnabled(shouldBeEnabled());
}

} // namespace varnok::platform
