#pragma once

#include "data/clientdataset.h"
#include "forms/base/formbasedata.h"

#include <QString>

namespace varnok::forms {

/// Module-wide values of the count window's unit: the workstation's user, store and default
/// warehouse, read at every creation of the window. They outlive the window and start empty.
extern QString CurrentUserId;
extern QString CurrentStoreId;
extern QString CurrentStockId;

/// The stock-count window ("盤點單據").
class TFormVarnok : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormVarnok(QWidget* parent = nullptr);
    ~TFormVarnok() override;

    data::ClientDataSet CDS_PTMaster{QStringLiteral("CDS_PTMaster")};

protected:
    void FormCreate() override;
    void DataSource1StateChange() override;
};

} // namespace varnok::forms
