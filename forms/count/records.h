#pragma once

#include "data/clientdataset.h"

namespace varnok::forms {

/// The persistent fields of the count window's datasets, in column order, with the kinds,
/// widths, labels and required flags the database columns have.
void definePTMasterFields(data::ClientDataSet& ds);
void definePTSubFields(data::ClientDataSet& ds);
void defineEmployeeFields(data::ClientDataSet& ds);
void definePDItemFields(data::ClientDataSet& ds);

/// The line grid's columns: field name and width in pixels (0: the field's default).
struct GridColumn {
    const char* field;
    int width;
};
inline constexpr GridColumn kLineGridColumns[] = {
    {"PROD_ID", 98}, {"PROD_NAME", 218}, {"PROD_SCALE", 102}, {"NOW_QTY", 0},
    {"UNITNAME", 0}, {"PT_CLASS", 0},    {"STOCK_ID", 0},     {"REMARK", 0},
};

} // namespace varnok::forms
