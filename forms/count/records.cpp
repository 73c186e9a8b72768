/*
 * Gives each dataset of the count window its fields by adding definitions one by one to the
 * dataset passed in. The functions read no database and keep no state, and nothing in them removes
 * earlier fields. The order of the calls is the order of the fields.
 */
#include "forms/count/records.h"

namespace varnok::forms {

using data::FieldDef;

// The document number is the only field flagged as required here; the other fields may stay blank
// as far as these definitions go.
void definePTMasterFields(data::ClientDataSet& ds)
{
    ds.addField(FieldDef::text("MASTERBILLID", 20, "盤點單號", true));
    ds.addField(FieldDef::text("BILL_DATE", 10, "單據日期"));
    ds.addField(FieldDef::text("PT_CLASS", 2, "盤點週期"));
    ds.addField(FieldDef::text("PUT_IT", 10, "儲位"));
    ds.addField(FieldDef::text("EMPLOYEE_ID", 10, "盤點人員"));
    ds.addField(FieldDef::text("EMPLOYEE_NAME", 20, "人員姓名"));
    ds.addField(FieldDef::text("STOCK_ID", 10, "分倉代號"));
    ds.addField(FieldDef::text("STOCK_NAME", 20, "分倉名稱"));
    ds.addField(FieldDef::number("TOTAL_COST", "總庫存成本"));
    ds.addField(FieldDef::text("STORE_ID", 10, "分店代號"));
    ds.addField(FieldDef::text("CHG_DATE", 10, "異動日期"));
    ds.addField(FieldDef::text("CHG_USER", 10, "異動人員"));
    ds.addField(FieldDef::text("PD_ITEMID", 10, "商品小類"));
    ds.addField(FieldDef::text("PT_KIND", 1, "資料轉入"));
}

// MASTERBILLID repeats the header's number at the same size, 20, which ties a line to its
// document. PUT_IT and PUT_ID are two separate fields with labels of their own, so a change to one
// must not be made to the other by mistake.
void definePTSubFields(data::ClientDataSet& ds)
{
    ds.addField(FieldDef::text("MASTERBILLID", 20, "盤點單號"));
    ds.addField(FieldDef::text("PROD_ID", 20, "商品編號"));
    ds.addField(FieldDef::text("PROD_NAME", 50, "商品名稱"));
    ds.addField(FieldDef::text("PROD_SCALE", 30, "商品規格"));
    ds.addField(FieldDef::text("PROD_BARCODE", 20, "國際條碼"));
    ds.addField(FieldDef::number("NOW_QTY", "現有數量"));
    ds.addField(FieldDef::text("UNITNAME", 10, "單位"));
    ds.addField(FieldDef::text("PUT_IT", 10, "儲位"));
    ds.addField(FieldDef::number("PT_QTY", "盤點數"));
    ds.addField(FieldDef::text("PT_CLASS", 2, "盤點週期"));
    ds.addField(FieldDef::number("ER_QTY", "差異數"));
    ds.addField(FieldDef::text("REMARK", 50, "備註"));
    ds.addField(FieldDef::text("STOCK_ID", 10, "分倉代號"));
    ds.addField(FieldDef::text("STORE_ID", 10, "分店代號"));
    ds.addField(FieldDef::number("STD_COST", "標準成本"));
    ds.addField(FieldDef::text("CHG_DATE", 10, "異動日期"));
    ds.addField(FieldDef::text("CHG_USER", 10, "異動人員"));
    ds.addField(FieldDef::number("AVG_COST"));
    ds.addField(FieldDef::text("KEYINTIME", 20, "輸入時間"));
    ds.addField(FieldDef::text("PUT_ID", 10, "盤點儲位"));
}

void defineEmployeeFields(data::ClientDataSet& ds)
{
    // Held in a local first because the display width is set on the definition before it is added.
    FieldDef id = FieldDef::text("EMPLOYEE_ID", 10, "人員代號", true);
    id.displayWidth = 10;
    FieldDef name = FieldDef::text("EMPLOYEE_NAME", 20, "人員姓名");
    name.displayWidth = 20;
    ds.addField(id);
    ds.addField(name);
}

void definePDItemFields(data::ClientDataSet& ds)
{
    // The empty label only fills the third place so that the required flag can be given in the
    // fourth.
    FieldDef id = FieldDef::text("PD_ITEMID", 10, {}, true);
    id.displayWidth = 10;
    FieldDef name = FieldDef::text("PD_ITEMNAME", 20);
    name.displayWidth = 20;
    ds.addField(id);
    ds.addField(name);
}

} // namespace varnok::forms
