/*
 * Fills a database with a small product master for the line generation tests. seedProductMaster
 * needs from its host just an exec that takes a statement and its values, so any fixture with one
 * can be passed. Products go in first, then their quantities, then the warehouse W01, and the rows
 * are chosen so that each condition leaves something out.
 */
#pragma once

#include "data/textcodec.h"
#include "data/value.h"

#include <QString>

#include <utility>

namespace varnok::test {

inline data::Value productText(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

// A small master: products by subclass, location and cycle, with their quantities in W01.
template <typename Host>
void seedProductMaster(Host& h)
{
    struct P {
        const char *id, *flag, *kept, *subclass, *putId, *putIt, *cycle;
    };
    const P products[] = {
        {"P1", "商品", "Y", "A01", "L1", "L1-01", "日"}, {"P2", "商品", "Y", "A02", "L2", "L2-01", "週"},
        {"P3", "商品", "Y", "A01", "L2", "L2-02", "月"}, {"P4", "商品", "Y", "A02", "L1", "L1-02", "年"},
        {"P5", "商品", "Y", nullptr, nullptr, nullptr, nullptr}, {"P6", "贈品", "Y", "A01", "L1", "L1-03", "日"},
        {"P7", "商品", "N", "A01", "L1", "L1-04", "日"},
    };
    // A null pointer becomes a null Value, which is how P5 gets its empty columns.
    auto opt = [](const char* s) { return s ? productText(QString::fromUtf8(s)) : data::Value(); };
    for (const P& p : products)
        h.exec("insert into PRODUCT (PROD_ID, PROD_NAME, FLAG, STOCK_QTY, PD_ITEMID, PUT_ID, PUT_IT, PT_CLASS, STD_COST, "
               "AVG_COST) values (?, ?, ?, ?, ?, ?, ?, ?, 1.5, 2.5)",
               {opt(p.id), productText(QString("名稱 %1").arg(p.id)), opt(p.flag), opt(p.kept), opt(p.subclass), opt(p.putId),
                opt(p.putIt), opt(p.cycle)});
    // P2 has two rows in W01 and so makes two lines. P3 and P5 have none there, yet are expected
    // among the generated lines.
    const std::pair<const char*, double> quantities[] = {{"P1", 10}, {"P2", 20}, {"P2", 5}, {"P4", 3}, {"P6", 1}, {"P7", 1}};
    for (auto [id, qty] : quantities)
        h.exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, 'W01', ?)",
               {productText(id), data::Value::fromDouble(qty)});
    // A quantity in another warehouse, which must not stand in for one in W01.
    h.exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values ('P3', 'W02', 7)");
    h.exec("insert into STOCK_ITEM (STOCK_ID) values ('W01')");
}

} // namespace varnok::test
