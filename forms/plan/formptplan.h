#pragma once

#include "data/clientdataset.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "documents/count/countdocuments.h"
#include "documents/plan/due.h"
#include "documents/plan/making.h"
#include "forms/base/formbasedata.h"

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace varnok::platform {
class DBEdit;
}

namespace varnok::forms {

/// The count planner ("盤點計畫"): which products of a warehouse are due for a count, by value
/// class and last count, by stock at or below zero and by a seeded sample, shown before any
/// document is made.
///
/// Rights: the window's own row of the permission table, FormPtPlan; S_BROWSE to look (and to
/// preview), S_EDIT to keep a warehouse's class settings, S_INSERT to make documents.
class TFormPtPlan : public TFormBaseData {
    Q_OBJECT
public:
    explicit TFormPtPlan(QWidget* parent = nullptr);
    ~TFormPtPlan() override;

    /// Shows the due products of the current warehouse by the filters and settings shown.
    void preview();
    const std::vector<documents::plan::DueProduct>& due() const { return due_; }
    /// The products the preview leaves out: open count documents list them already.
    const std::vector<documents::plan::OnOpenDocuments>& onOpen() const { return onOpen_; }
    /// The count documents made by the last make, in the order made.
    const std::vector<documents::plan::MadeDocument>& made() const { return made_; }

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
    QLineEdit* EditBoundA = nullptr;
    QLineEdit* EditBoundB = nullptr;
    QLineEdit* EditPerYearA = nullptr;
    QLineEdit* EditPerYearB = nullptr;
    QLineEdit* EditPerYearC = nullptr;
    QPushButton* ButtonClasses = nullptr;
    QCheckBox* CheckCycle = nullptr;
    QCheckBox* CheckNoStock = nullptr;
    QCheckBox* CheckSample = nullptr;
    QLineEdit* EditSampleSize = nullptr;
    QLineEdit* EditSeed = nullptr;
    QLineEdit* EditSubclass = nullptr;
    QLineEdit* EditLocation = nullptr;
    QPushButton* ButtonPreview = nullptr;
    QCheckBox* CheckPerLocation = nullptr;
    QLineEdit* EditMaxProducts = nullptr;
    QPushButton* ButtonMake = nullptr;
    QTableWidget* GridDue = nullptr;
    QLabel* LabelTotals = nullptr;

protected:
    /// The browsing toolbar over the warehouses: nothing is typed into this window's records.
    std::vector<ToolbarCommand> toolbarCommands() override;
    /// The preview, and the keeping of a warehouse's class settings.
    std::vector<Command> windowCommands() override;
    void FormCreate() override;

    void ButtonPreviewClick();
    void ButtonClassesClick();
    /// Makes the count documents of the products previewed, after the clerk's yes.
    void ButtonMakeClick();

private:
    void build();
    void bindData();
    /// The current warehouse's class settings into their boxes, and an empty preview.
    void showWarehouse();
    std::string warehouse() const;
    documents::plan::ClassSettings settingsShown() const;
    documents::plan::DueFilters filtersShown() const;
    void showDue();

    std::vector<documents::plan::DueProduct> due_;
    std::vector<documents::plan::OnOpenDocuments> onOpen_;
    // What the preview shown was made of: the documents are made of the same.
    documents::plan::PlanRecord previewed_;
    std::vector<documents::plan::MadeDocument> made_;
    // The count documents, as the count window keeps them, for the documents a plan makes.
    documents::CountDocuments documents_;
};

} // namespace varnok::forms
