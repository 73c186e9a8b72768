#pragma once

#include "data/sql/connection.h"

#include <QDate>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::documents::plan {

enum class ValueClass { A, B, C };

/// The letter a clerk reads: "A", "B" or "C".
const char* letterOf(ValueClass c);

/// Where the classes part: class A holds the products that make up the first `a` percent of a
/// warehouse's stock value, class B the next `b` percent, class C the rest.
struct ClassBounds {
    double a = 80;
    double b = 15;
};

/// The bounds as the clerk set them; throws std::invalid_argument with the clerk's message when
/// they do not part the value (a ≤ 0, b < 0, a + b > 100).
void checkBounds(const ClassBounds& bounds);

/// A product of a warehouse with its stock value, |quantity on hand| × cost.
struct StockValue {
    std::string product;
    double value = 0;
    std::string name = {}; ///< PROD_NAME
    ValueClass valueClass = ValueClass::C;
    /// The sum of its quantities on hand in the warehouse; none without a row there.
    std::optional<double> onHand = {};
    std::string location = {}; ///< PUT_ID, as the count window's location list
    std::string subclass = {}; ///< PD_ITEMID
    /// The day of the adjustment of the last adjusted document that counted it here; none:
    /// never counted.
    std::optional<QDate> lastCounted = {};
};

/// Ranks `values` by value, largest first (equal values by product), and gives each its class.
/// A product belongs to the class in which the value before it in the ranking ends, so the
/// product that crosses a bound stays in the higher class; equal values share the class of the
/// first of them; a product of no value is always C, and a warehouse of no value is all C.
void classify(std::vector<StockValue>& values, const ClassBounds& bounds);

/// The products of `warehouse` that the count window's generation lines up (goods whose stock is
/// kept), with the value of their stock there: the sum of their quantities on hand, taken as its
/// absolute value, times AVG_COST, else STD_COST when AVG_COST is missing or 0, else 0;
/// ranked and classed, each with the last day it was counted there: the adjustment day of the
/// latest adjusted document (PT_APPLY) whose line of it in this warehouse holds a count.
/// The statements stockValues reads with: the products with their stock (the warehouse, FLAG
/// 商品 in Big5 and STOCK_QTY Y), and the last adjusted count day of each product (the warehouse).
std::string_view stockValuesSql();
std::string_view lastCountedSql();

std::vector<StockValue> stockValues(data::Connection& connection, const std::string& warehouse,
                                    const ClassBounds& bounds);

} // namespace varnok::documents::plan
