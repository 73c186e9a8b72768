/*
 * Describes four tables as constant column lists, from which dataset fields, the line grid and
 * look-ups by name are all derived. A column's place in its list sets its field's place in the
 * dataset, while its place in the grid is a separate number. The lists last as long as the
 * program, so pointers to their columns stay valid.
 */
#include "documents/core/records.h"

#include <algorithm>
#include <cstring>

namespace varnok::documents {
namespace {

using data::FieldKind;
constexpr FieldKind T = FieldKind::Text;
// Float columns carry width 0, as width counts bytes of text.
constexpr FieldKind N = FieldKind::Float;

// Values follow Column's member order; those left out keep its defaults, so only MASTERBILLID is
// required here.
const Column kMaster[] = {
    {"MASTERBILLID", T, 20, "盤點單號", true},
    {"BILL_DATE", T, 10, "單據日期"},
    {"PT_CLASS", T, 2, "盤點週期"},
    {"PUT_IT", T, 10, "儲位"},
    {"EMPLOYEE_ID", T, 10, "盤點人員"},
    {"EMPLOYEE_NAME", T, 20, "人員姓名"},
    {"STOCK_ID", T, 10, "分倉代號"},
    {"STOCK_NAME", T, 20, "分倉名稱"},
    {"TOTAL_COST", N, 0, "總庫存成本"},
    {"STORE_ID", T, 10, "分店代號"},
    {"CHG_DATE", T, 10, "異動日期"},
    {"CHG_USER", T, 10, "異動人員"},
    {"PD_ITEMID", T, 10, "商品小類"},
    {"PT_KIND", T, 1, "資料轉入"},
};

// Generated lines copy the product's columns (A) and its quantity row's in the warehouse (B).
const Column kLine[] = {
    {"MASTERBILLID", T, 20, "盤點單號"},
    {"PROD_ID", T, 20, "商品編號", false, 0, 1, 98, "A.PROD_ID"},
    {"PROD_NAME", T, 50, "商品名稱", false, 0, 2, 218, "A.PROD_NAME"},
    {"PROD_SCALE", T, 30, "商品規格", false, 0, 3, 102, "A.PROD_SCALE"},
    {"PROD_BARCODE", T, 20, "國際條碼", false, 0, 0, 0, "A.PROD_BARCODE"},
    {"NOW_QTY", N, 0, "現有數量", false, 0, 4, 0, "B.NOW_QTY"},
    {"UNITNAME", T, 10, "單位", false, 0, 5, 0, "A.UNITNAME"},
    {"PUT_IT", T, 10, "儲位", false, 0, 0, 0, "A.PUT_IT"},
    {"PT_QTY", N, 0, "盤點數"},
    {"PT_CLASS", T, 2, "盤點週期", false, 0, 6, 0, "A.PT_CLASS"},
    {"ER_QTY", N, 0, "差異數"},
    {"REMARK", T, 50, "備註", false, 0, 8},
    {"STOCK_ID", T, 10, "分倉代號", false, 0, 7, 0, "B.STOCK_ID"},
    {"STORE_ID", T, 10, "分店代號"},
    {"STD_COST", N, 0, "標準成本", false, 0, 0, 0, "A.STD_COST"},
    {"CHG_DATE", T, 10, "異動日期"},
    {"CHG_USER", T, 10, "異動人員"},
    {"AVG_COST", N, 0, nullptr, false, 0, 0, 0, "A.AVG_COST"},
    {"KEYINTIME", T, 20, "輸入時間"},
    {"PUT_ID", T, 10, "盤點儲位"},
};

const Column kEmployee[] = {
    {"EMPLOYEE_ID", T, 10, "人員代號", true, 10},
    {"EMPLOYEE_NAME", T, 20, "人員姓名", false, 20},
};

const Column kSubclass[] = {
    {"PD_ITEMID", T, 10, nullptr, true, 10},
    {"PD_ITEMNAME", T, 20, nullptr, false, 20},
};

} // namespace

// Each record only views its array and copies nothing.
const Record kMasterRecord{"PT_MASTER", kMaster};
const Record kLineRecord{"PT_SUB", kLine};
const Record kEmployeeRecord{"EMPLOYEE", kEmployee};
const Record kSubclassRecord{"PROD_ITEM", kSubclass};

// A null label, as AVG_COST has, becomes an empty string. The grid place, grid width and source
// column are not passed on.
data::FieldDef fieldDef(const Column& c)
{
    return {QString::fromLatin1(c.name), c.kind, c.width, c.required,
            c.label ? QString::fromUtf8(c.label) : QString(), c.displayWidth};
}

void defineFields(data::ClientDataSet& ds, const Record& record)
{
    for (const Column& c : record.columns)
        ds.addField(fieldDef(c));
}

// Picks the columns with a grid place, then orders them by it.
std::vector<const Column*> lineGridColumns()
{
    std::vector<const Column*> shown;
    for (const Column& c : kLineRecord.columns)
        if (c.gridOrder > 0)
            shown.push_back(&c);
    // Table order is not grid order: REMARK (8) stands before STOCK_ID (7) in kLine. The sort is
    // not stable, so each place must be used once.
    std::sort(shown.begin(), shown.end(), [](const Column* a, const Column* b) { return a->gridOrder < b->gridOrder; });
    return shown;
}

// The match is exact, case included: "prod_id" finds nothing in kLineRecord.
const Column* findColumn(const Record& record, const char* name)
{
    for (const Column& c : record.columns)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

} // namespace varnok::documents
