#pragma once

#include "data/clientdataset.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "forms/base/formbasedata.h"

class QLabel;

namespace varnok::platform {
class DBEdit;
}

namespace varnok::forms {

/// The count planner ("盤點計畫"): which products of a warehouse are due for a count, and the
/// count documents made of them.
///
/// Rights: the window's own row of the permission table, FormPtPlan; S_BROWSE to look, S_INSERT
/// to make documents.
class TFormPtPlan : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormPtPlan(QWidget* parent = nullptr);
    ~TFormPtPlan() override;

    /// The window's connection, by the named connection Tolmar.
    data::Connection SQLConnection1{QStringLiteral("SQLConnection1")};
    /// The warehouses a plan is made for, read-only.
    data::SqlProvider DSP_Stock{SQLConnection1,
                                QStringLiteral("select STOCK_ID, STOCK_NAME from STOCK_ITEM order by STOCK_ID"),
                                false, QStringLiteral("DSP_Stock")};
    data::ClientDataSet CDS_Stock{QStringLiteral("CDS_Stock")};

    // Controls.
    platform::DBEdit* EditStock = nullptr;
    platform::DBEdit* EditStockName = nullptr;
    QLabel* LabelPlan = nullptr;

protected:
    /// The browsing toolbar over the warehouses: nothing is typed into this window's records.
    std::vector<ToolbarCommand> toolbarCommands() override;

private:
    void build();
    void bindData();
};

} // namespace varnok::forms
