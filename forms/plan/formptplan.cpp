#include "forms/plan/formptplan.h"

#include "platform/dbedit.h"
#include "settings/namedconnection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnok::forms {

namespace {

QLabel* label(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

} // namespace

TFormPtPlan::TFormPtPlan(QWidget* parent)
    : TFormBaseData(parent)
{
    setObjectName(QStringLiteral("FormPtPlan"));
    setWindowTitle(QStringLiteral("盤點計畫"));
    resize(980, 600);
    build();
    bindData();
    SQLConnection1.open(settings::namedConnection("Tolmar"));
    CDS_Stock.open();
}

TFormPtPlan::~TFormPtPlan() = default;

void TFormPtPlan::build()
{
    auto* client = new QVBoxLayout(bsSkinPanel4);
    client->setContentsMargins(6, 4, 6, 4);
    client->setSpacing(4);
    QWidget* p = bsSkinPanel4;

    auto* header = new QHBoxLayout;
    header->addWidget(label(p, QStringLiteral("分倉代號")));
    EditStock = new platform::DBEdit(QStringLiteral("EditStock"), p);
    header->addWidget(EditStock);
    header->addWidget(label(p, QStringLiteral("分倉名稱")));
    EditStockName = new platform::DBEdit(QStringLiteral("EditStockName"), p);
    header->addWidget(EditStockName);
    for (platform::DBEdit* e : {EditStock, EditStockName}) {
        e->setAlwaysReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setFixedWidth(140);
    }
    header->addStretch(1);
    client->addLayout(header);

    LabelPlan = new QLabel(p);
    LabelPlan->setObjectName(QStringLiteral("LabelPlan"));
    client->addWidget(LabelPlan);
    client->addStretch(1);
}

void TFormPtPlan::bindData()
{
    CDS_Stock.setProvider(&DSP_Stock);
    CDS_Stock.setReadOnly(true);
    DataSource1.setDataSet(&CDS_Stock);
    EditStock->bind(&DataSource1, QStringLiteral("STOCK_ID"));
    EditStockName->bind(&DataSource1, QStringLiteral("STOCK_NAME"));
}

std::vector<ToolbarCommand> TFormPtPlan::toolbarCommands()
{
    // The warehouses are kept elsewhere in the suite; here they are only browsed.
    return withoutCommands(TFormBaseData::toolbarCommands(),
                           {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnSave", "dbSBtnCancel", "SpeedButton1",
                            "SpeedButton2"});
}

} // namespace varnok::forms
