#pragma once

#include "data/clientdataset.h"

#include <span>

namespace varnok::documents {

/// One column of a record, as the database holds it and the windows and the count sheet show
/// it.
struct Column {
    const char* name;
    data::FieldKind kind;
    int width = 0;                   ///< bytes, text only
    const char* label = nullptr;     ///< null: the column's name is shown
    bool required = false;
    int displayWidth = 0;            ///< characters in a drop-down; 0: the kind's default
    int gridOrder = 0;               ///< place among the line grid's columns from 1; 0: not shown
    int gridWidth = 0;               ///< pixels; 0: the field's default
    const char* generatedFrom = nullptr; ///< lines: the product query's column copied into it
};

/// A record: its table and its columns in order.
struct Record {
    const char* table;
    std::span<const Column> columns;
};

/// The count document (PT_MASTER), the count line (PT_SUB) and the two lookup lists.
extern const Record kMasterRecord;
extern const Record kLineRecord;
extern const Record kEmployeeRecord;
extern const Record kSubclassRecord;

/// The field definition of a column.
data::FieldDef fieldDef(const Column& c);
/// The persistent fields of `record` in `ds`, in column order.
void defineFields(data::ClientDataSet& ds, const Record& record);
/// The columns of the line grid, left to right.
std::vector<const Column*> lineGridColumns();
/// The column of `record` named `name`; null when it has none.
const Column* findColumn(const Record& record, const char* name);

} // namespace varnok::documents
