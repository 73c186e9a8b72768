#pragma once

#include "platform/dataaware.h"

#include <QLineEdit>

namespace varnok::platform {

/// A line edit bound to a field; Escape shows the field's value again.
class DBEdit : public QLineEdit, public DataAware {
    Q_OBJECT
public:
    explicit DBEdit(const QString& objectName, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showField() override;
    void storeTyped(Refusal how) override;
};

} // namespace varnok::platform
