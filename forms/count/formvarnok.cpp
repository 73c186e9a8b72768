#include "forms/count/formvarnok.h"

namespace varnok::forms {

QString CurrentUserId;
QString CurrentStoreId;
QString CurrentStockId;

TFormVarnok::TFormVarnok(QWidget* parent)
    : TFormBaseData(parent)
{
    setObjectName(QStringLiteral("FormVarnok"));
    setWindowTitle(QStringLiteral("盤點單據"));
    DataSource1.setDataSet(&CDS_PTMaster);
}

TFormVarnok::~TFormVarnok()
{
    DataSource1.setDataSet(nullptr);
}

void TFormVarnok::FormCreate()
{
    TFormBaseData::FormCreate();
}

void TFormVarnok::DataSource1StateChange()
{
    TFormBaseData::DataSource1StateChange();
}

} // namespace varnok::forms
