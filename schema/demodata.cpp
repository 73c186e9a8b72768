/*
 * Fills a database with products, stock and count documents, either as a small fixed demo or as
 * bulk rows. loadDemoData builds the products, derives the quantities from them, inserts both with
 * the tables they refer to, stores three open count documents, and hands the same two vectors to
 * loadPastDocuments, which writes a year of adjusted documents laid out by pastDocuments.
 * generateProducts works apart from that and appends numbered products to what is stored. Random
 * numbers come from fixed or given seeds, and much else from a row's position in its table, so a
 * run repeats itself except for dates and time stamps. Both entry points use one transaction and
 * commit it as their last step.
 */
#include "schema/schema.h"

#include "data/firebird/fb.h"
#include "data/textcodec.h"
#include "data/value.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace varnok::schema {
namespace {

using data::Value;

// The source tables are UTF-8 while the statements are given Big5 bytes, so text that may hold
// Chinese passes through here. The size is passed along, so the conversion does not depend on a
// terminating null.
Value big5(const std::string& utf8)
{
    return Value::fromBytes(data::toBig5(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))));
}
// For columns where a missing value is stored as no value rather than as an empty text, such as a
// product without a location or counting cycle.
Value textOrNull(const std::string& utf8) { return utf8.empty() ? Value() : big5(utf8); }
Value number(double v) { return Value::fromDouble(v); }
// Rounds to two decimals, halves away from zero: 0.125 becomes 0.13.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

struct Subclass {
    const char* id;
    const char* name;
    // A default only: demoProducts replaces or clears it for some products by their position.
    const char* cycle; // counting cycle of most of its products
};

// Product subclasses, the aisle of each is named after its id.
const Subclass kSubclasses[] = {
    {"A01", "泡麵", "週"},     {"A02", "飲料", "週"},     {"A03", "餅乾零食", "月"},
    {"A04", "調味品", "月"},   {"A05", "罐頭食品", "月"}, {"A06", "米糧雜貨", "月"},
    {"A07", "冷凍食品", "週"}, {"A08", "菸酒", "日"},     {"B01", "日用品", "月"},
    {"B02", "清潔用品", "月"}, {"C01", "文具", "年"},
};

// One sold item; `packs` adds multi-packs ("p5": a bag of 5) and cases ("c24": a case of 24).
struct Item {
    const char* subclass;
    const char* name;
    const char* scale;
    const char* unit;
    // Cost of a single piece; demoProducts derives the cost of packs and cases from it.
    double cost;
    // Letter and number pairs read from left to right; an empty string adds nothing beyond the
    // single item.
    const char* packs;
};

// The order matters. Ids, barcodes, shelves, exceptional cycles and the random costs follow from a
// product's position, so an entry put in the middle renumbers the rest of its subclass and shifts
// those values for all later products. New entries at the end disturb the least.
const Item kItems[] = {
    {"A01", "統一肉燥麵", "85g", "包", 9.5, "p5c30"},
    {"A01", "統一鮮蝦麵", "85g", "包", 10, "p5c30"},
    {"A01", "統一當歸鴨麵", "89g", "包", 10, "p5c30"},
    {"A01", "統一科學麵", "40g", "包", 5, "p5c40"},
    {"A01", "統一滿漢大餐蔥燒牛肉麵", "187g", "盒", 42, "c12"},
    {"A01", "維力炸醬麵", "90g", "包", 11, "p5c30"},
    {"A01", "維力素食炸醬麵", "90g", "包", 11, "p5c30"},
    {"A01", "維力一度贊紅燒牛肉麵", "200g", "包", 33, "c12"},
    {"A01", "味丹味味麵", "62g", "包", 8, "p5c30"},
    {"A01", "味味A排骨雞麵", "90g", "包", 11, "p5c30"},
    {"A01", "來一客鮮蝦魚板麵", "63g", "盒", 17, "c12"},
    {"A01", "阿Q桶麵紅燒牛肉", "101g", "盒", 18, "c12"},
    {"A02", "可口可樂", "600ml", "瓶", 14, "c24"},
    {"A02", "可口可樂", "330ml", "罐", 11, "c24"},
    {"A02", "可口可樂", "1250ml", "瓶", 24, "c12"},
    {"A02", "雪碧", "600ml", "瓶", 13, "c24"},
    {"A02", "雪碧", "330ml", "罐", 10, "c24"},
    {"A02", "百事可樂", "600ml", "瓶", 12, "c24"},
    {"A02", "黑松沙士", "600ml", "瓶", 12, "c24"},
    {"A02", "黑松沙士", "330ml", "罐", 9, "c24"},
    {"A02", "蘋果西打", "600ml", "瓶", 13, "c24"},
    {"A02", "芬達橘子汽水", "600ml", "瓶", 12, "c24"},
    {"A02", "茶裏王日式無糖綠茶", "600ml", "瓶", 15, "c24"},
    {"A02", "御茶園特上紅茶", "550ml", "瓶", 15, "c24"},
    {"A02", "純喫茶綠茶", "650ml", "盒", 11, "c24"},
    {"A02", "麥香紅茶", "300ml", "盒", 6, "c24"},
    {"A02", "麥香奶茶", "300ml", "盒", 6, "c24"},
    {"A02", "阿薩姆奶茶", "600ml", "瓶", 17, "c24"},
    {"A02", "舒跑運動飲料", "590ml", "瓶", 15, "c24"},
    {"A02", "寶礦力水得", "580ml", "瓶", 18, "c24"},
    {"A02", "悅氏礦泉水", "600ml", "瓶", 7, "c24"},
    {"A02", "泰山純水", "1500ml", "瓶", 13, "c12"},
    {"A02", "林鳳營鮮乳", "936ml", "瓶", 58, ""},
    {"A02", "光泉鮮乳", "936ml", "瓶", 55, ""},
    {"A02", "統一陽光無糖豆漿", "450ml", "瓶", 18, "c24"},
    {"A02", "伯朗咖啡", "240ml", "罐", 13, "c24"},
    {"A02", "貝納頌咖啡拿鐵", "290ml", "瓶", 22, "c24"},
    {"A02", "波蜜果菜汁", "250ml", "盒", 10, "c24"},
    {"A02", "統一蜜豆奶", "250ml", "盒", 9, "c24"},
    {"A02", "養樂多", "100ml*5入", "包", 28, ""},
    {"A03", "乖乖奶油椰子", "52g", "包", 12, "c12"},
    {"A03", "乖乖五香", "52g", "包", 12, "c12"},
    {"A03", "可樂果原味", "57g", "包", 13, "c12"},
    {"A03", "可樂果酷辣", "57g", "包", 13, "c12"},
    {"A03", "義美小泡芙巧克力", "57g", "包", 15, "c12"},
    {"A03", "旺旺仙貝", "52g", "包", 18, "c12"},
    {"A03", "旺旺雪餅", "84g", "包", 22, "c12"},
    {"A03", "孔雀香酥脆", "70g", "包", 13, "c12"},
    {"A03", "樂事洋芋片原味", "85g", "包", 26, "c12"},
    {"A03", "樂事洋芋片海苔", "85g", "包", 26, "c12"},
    {"A03", "品客洋芋片原味", "110g", "罐", 48, "c12"},
    {"A03", "蝦味先", "60g", "包", 15, "c12"},
    {"A03", "卡迪那德州薯條", "48g", "包", 16, "c12"},
    {"A03", "義美蘇打餅", "360g", "盒", 38, ""},
    {"A03", "掬水軒蘇打餅乾", "300g", "盒", 35, ""},
    {"A03", "77乳加巧克力", "33g", "包", 10, "c24"},
    {"A03", "元本山海苔", "34g", "包", 38, "c12"},
    {"A04", "金蘭醬油", "1000ml", "瓶", 70, "c12"},
    {"A04", "萬家香醬油", "1000ml", "瓶", 65, "c12"},
    {"A04", "龜甲萬甘醇醬油", "1000ml", "瓶", 85, "c12"},
    {"A04", "味全味精", "500g", "包", 60, "c12"},
    {"A04", "台糖細砂糖", "1kg", "包", 40, "c12"},
    {"A04", "台鹽精鹽", "1kg", "包", 18, "c12"},
    {"A04", "統一沙拉油", "2L", "瓶", 150, "c6"},
    {"A04", "泰山沙拉油", "2L", "瓶", 145, "c6"},
    {"A04", "工研烏醋", "600ml", "瓶", 38, "c12"},
    {"A04", "牛頭牌沙茶醬", "250g", "罐", 60, "c12"},
    {"A04", "李錦記舊庄蠔油", "510g", "瓶", 70, "c12"},
    {"A05", "新宜興肉醬", "160g", "罐", 30, "p3c24"},
    {"A05", "東和鮪魚罐頭", "185g", "罐", 35, "p3c24"},
    {"A05", "同榮土豆麵筋", "170g", "罐", 22, "p3c24"},
    {"A05", "愛之味脆瓜", "170g", "罐", 20, "p3c24"},
    {"A05", "愛之味花生麵筋", "170g", "罐", 22, "p3c24"},
    {"A05", "青葉醬瓜", "170g", "罐", 20, "p3c24"},
    {"A05", "遠洋紅燒鰻", "100g", "罐", 40, "p3c24"},
    {"A05", "泰山八寶粥", "375g", "罐", 25, "c24"},
    {"A06", "三好米", "2kg", "包", 120, ""},
    {"A06", "中興米", "3kg", "包", 210, ""},
    {"A06", "池上米", "3kg", "包", 320, ""},
    {"A06", "台灣圓糯米", "1kg", "包", 75, ""},
    {"A06", "桂格燕麥片", "800g", "罐", 130, "c12"},
    {"A06", "水手牌中筋麵粉", "1kg", "包", 45, "c12"},
    {"A06", "義美紅豆", "600g", "包", 70, ""},
    {"A07", "義美高麗菜豬肉水餃", "1200g", "包", 160, ""},
    {"A07", "奇美鮮肉包", "6入", "包", 110, ""},
    {"A07", "桂冠芝麻湯圓", "200g", "盒", 55, "c12"},
    {"A07", "大成黃金雞塊", "1kg", "包", 190, ""},
    {"A07", "龍鳳蔬菜水餃", "900g", "包", 140, ""},
    {"A07", "桂冠火鍋餃", "400g", "包", 75, "c12"},
    {"A07", "義美紅豆紫米湯圓", "300g", "盒", 60, "c12"},
    {"A08", "台灣啤酒", "330ml", "罐", 30, "c24"},
    {"A08", "台灣啤酒", "600ml", "瓶", 40, "c12"},
    {"A08", "金門高粱酒58度", "600ml", "瓶", 380, "c12"},
    {"A08", "玉山台灣高粱酒", "600ml", "瓶", 320, "c12"},
    {"A08", "紹興酒", "600ml", "瓶", 90, "c12"},
    {"A08", "紅標料理米酒", "600ml", "瓶", 50, "c12"},
    {"A08", "海尼根啤酒", "330ml", "罐", 40, "c24"},
    {"B01", "舒潔衛生紙", "100抽*12包", "包", 160, "c6"},
    {"B01", "五月花盒裝面紙", "200抽*5盒", "包", 130, "c6"},
    {"B01", "黑人牙膏", "200g", "盒", 75, "c12"},
    {"B01", "高露潔牙膏", "160g", "盒", 70, "c12"},
    {"B01", "多芬洗髮乳", "700ml", "瓶", 190, "c12"},
    {"B01", "潘婷洗髮乳", "700ml", "瓶", 185, "c12"},
    {"B01", "沙威隆沐浴乳", "1000ml", "瓶", 160, "c12"},
    {"B01", "蜜妮洗面乳", "100g", "盒", 99, "c12"},
    {"B02", "白蘭洗衣粉", "4.5kg", "盒", 230, ""},
    {"B02", "一匙靈洗衣精", "2.4kg", "瓶", 199, "c6"},
    {"B02", "花王浴廁清潔劑", "500ml", "瓶", 89, "c12"},
    {"B02", "威猛先生廚房清潔劑", "500ml", "瓶", 99, "c12"},
    {"B02", "泡舒洗潔精", "1000g", "瓶", 75, "c12"},
    {"B02", "魔術靈玻璃清潔劑", "500ml", "瓶", 85, "c12"},
    {"B02", "毛寶洗衣精", "2000g", "瓶", 150, "c6"},
    {"C01", "利百代原子筆藍", "0.7mm*12支", "盒", 60, ""},
    {"C01", "雄獅奇異筆黑", "12支", "盒", 180, ""},
    {"C01", "三角牌膠水", "50ml", "瓶", 15, "c24"},
    {"C01", "A4影印紙", "500張", "包", 120, "c5"},
    {"C01", "收據本二聯", "50組", "包", 35, ""},
};

// Items that are sold or given away but not counted, or not kept in stock.
struct Other {
    const char* subclass;
    const char* name;
    const char* scale;
    const char* unit;
    double cost;
    // Count documents take only "商品"; any other value keeps the product out of them even when it
    // has stock.
    const char* flag;
    // "Y" gives the product rows in STORE_QTY; with anything else demoQuantities skips it.
    const char* stockQty;
};

// Added after all of kItems, so these take the last positions and continue the numbering of their
// subclasses.
const Other kOthers[] = {
    {"B01", "環保購物袋", "中", "包", 3, "贈品", "Y"},
    {"B01", "集點贈品馬克杯", "350ml", "盒", 45, "贈品", "Y"},
    {"C01", "收銀機感熱紙捲", "57mm*10捲", "包", 90, "耗材", "Y"},
    {"C01", "條碼標籤紙", "40*30mm", "盒", 150, "耗材", "N"},
    {"A03", "中秋月餅禮盒預購", "8入", "盒", 350, "商品", "N"},
    {"A08", "年節禮盒宅配", "組", "箱", 0, "商品", "N"},
};

// Picked by position, both for the exceptional cycles of the demo and for generated products.
const char* kCycles[] = {"日", "週", "月", "年"};

struct Warehouse {
    const char* id;
    const char* name;
};
// Used by index as well as by id: demoQuantities pairs the four entries with its own four
// conditions and treats index 0 as the main warehouse, which other code names as "W01". Keep the
// order and the ids together.
const Warehouse kWarehouses[] = {
    {"W01", "總倉"}, {"W02", "台北門市"}, {"W03", "台中門市"}, {"W04", "高雄門市"},
};

struct Employee {
    const char* id;
    const char* name;
};
// The documents refer to these by index, so a new entry belongs at the end.
const Employee kEmployees[] = {
    {"E001", "陳志明"}, {"E002", "林美玲"}, {"E003", "黃建宏"}, {"E004", "張雅婷"},
    {"E005", "李俊傑"}, {"E006", "王淑芬"}, {"E007", "吳家豪"}, {"E008", "劉怡君"},
};

// A product as it will be inserted, still in UTF-8. An empty putIt, putId or cycle means none and
// becomes a null in PRODUCT.
struct Product {
    std::string id, name, scale, barcode, unit, putIt, cycle, flag, stockQty, subclass, putId;
    double stdCost = 0, avgCost = 0;
};

// Appends the check digit to twelve digits, padding with zeros on the left. Digits weigh 1 and 3
// in turn from the left: 471000007919 gives 13 + 3 * 25 = 88, so the check digit is 2 and the code
// 4710000079192. The outer % 10 turns a 10 into 0 when the sum is a multiple of ten. The argument
// must be non-negative and have at most twelve digits.
std::string ean13(long long twelveDigits)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%012lld", twelveDigits);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    return std::string(digits) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Expands each item into the single product followed by its packs and cases, then adds the
// uncounted ones. The position in the returned vector is used later on as well, by demoQuantities
// to choose warehouses and by PastLine to refer to a product.
std::vector<Product> demoProducts()
{
    std::vector<Product> out;
    std::map<std::string, int> seq; // per subclass
    // A fixed seed, with one draw per product, gives the same average costs on each run.
    std::mt19937 rnd(20240301u);
    auto add = [&](const char* sub, const std::string& name, const std::string& scale, const char* unit,
                   double cost, const char* flag, const char* stockQty, bool bulk) {
        Product p;
        // Numbering starts at 1 in each subclass, so the first product of A01 is A010001.
        const int n = ++seq[sub];
        const auto index = static_cast<long long>(out.size());
        char id[32];
        std::snprintf(id, sizeof id, "%s%04d", sub, n);
        p.id = id;
        p.name = name;
        p.scale = scale;
        p.unit = unit;
        // Based on the position over all subclasses, which keeps the barcodes distinct. They begin
        // with 471, apart from the 472 of generateProducts.
        p.barcode = ean13(471000000000LL + (index + 1) * 7919LL);
        p.subclass = sub;
        p.flag = flag;
        p.stockQty = stockQty;
        // Cases stand in the back store; single items on the shelves of their aisle.
        char loc[32];
        // For cases, sub + 1 drops the letter of the subclass, so A01 and B01 share the aisle Z01.
        // The shelf runs from 1 to 4: product 1 of A01 stands at A01-02, and product 3, its case
        // of 30, at Z01-04.
        std::snprintf(loc, sizeof loc, bulk ? "Z%s-%02d" : "%s-%02d", bulk ? sub + 1 : sub, 1 + n % 4);
        // One product in forty stays without a location, so that this case occurs in the demo.
        if (index % 40 != 39)
            p.putIt = p.putId = loc;
        for (const Subclass& s : kSubclasses) {
            if (p.subclass == s.id)
                p.cycle = s.cycle;
        }
        // These two exceptions must follow the default from the subclass, and clearing comes last:
        // index 3 becomes yearly through kCycles[3], while index 101 meets both conditions and
        // ends up without a cycle.
        if (index % 7 == 3)
            p.cycle = kCycles[index % 4];
        if (index % 17 == 16)
            p.cycle.clear();
        p.stdCost = cents(cost);
        // The average cost lies between 95 % and just under 105 % of the standard cost.
        p.avgCost = cents(cost * (0.95 + static_cast<double>(rnd() % 1000) / 10000.0));
        out.push_back(std::move(p));
    };

    for (const Item& it : kItems) {
        const std::string base = std::string(it.name) + " " + it.scale;
        add(it.subclass, base, it.scale, it.unit, it.cost, "商品", "Y", false);
        // Each pass takes one letter and the number after it, and from_chars leaves p at the next
        // letter. "p5c30" on an item costing 10 adds a bag of 5 at 10 * 5 * 0.95 = 47.5 and a case
        // of 30 at 10 * 30 * 0.9 = 270. Any letter other than p makes a case.
        for (const char* p = it.packs; *p;) {
            const char kind = *p++;
            int count = 0;
            p = std::from_chars(p, p + std::strlen(p), count).ptr;
            const std::string n = std::to_string(count) + "入";
            const std::string scale = std::string(it.scale) + "*" + n;
            if (kind == 'p')
                add(it.subclass, base + " " + n, scale, "包", it.cost * count * 0.95, "商品", "Y", false);
            else
                add(it.subclass, base + " " + n, scale, "箱", it.cost * count * 0.9, "商品", "Y", true);
        }
    }
    for (const Other& o : kOthers)
        add(o.subclass, std::string(o.name) + " " + o.scale, o.scale, o.unit, o.cost, o.flag, o.stockQty, false);
    return out;
}

// One row of STORE_QTY. A product may have several rows in the same warehouse, so its stock there
// is the sum over them.
struct Quantity {
    std::string prodId, stockId;
    double qty;
};

// Spreads the products over the warehouses by their position, draws a quantity for each, then
// overwrites a few in the main warehouse with shortages. Rows come out in product order, except
// for the extra lot at the end.
std::vector<Quantity> demoQuantities(const std::vector<Product>& products)
{
    std::vector<Quantity> out;
    std::mt19937 rnd(7u);
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        if (p.stockQty != "Y")
            continue;
        // The unit tells a case from a single item here; Product has no flag for it.
        const bool bulk = p.unit == "箱";
        // Not every product is kept in every warehouse.
        const bool in[] = {i % 29 != 5, i % 5 != 2, i % 4 != 1, i % 3 != 0};
        for (std::size_t w = 0; w < 4; ++w) {
            // Position 5, for instance, fails the first and third conditions, so that product is
            // kept in W02 and W04 only. No number is drawn for a warehouse that is skipped, so
            // changing a condition shifts all later quantities.
            if (!in[w])
                continue;
            // Cases get 0 to 39 in any warehouse; other products 0 to 599 in the main one and 0 to
            // 119 elsewhere. Zero is possible, and such a row is still stored.
            const double qty = static_cast<double>(rnd() % (bulk ? 40 : (w == 0 ? 600 : 120)));
            out.push_back({p.id, kWarehouses[w].id, qty});
        }
    }
    // Stock that ran out in the main warehouse, or below nothing where sales were booked before
    // the goods: groceries, household goods and stationery, none on the demo's open documents.
    int shortages = 0;
    const double short_[] = {0, -3, 0, -12, -1, 0, -5, -2};
    for (Quantity& q : out) {
        // The result can be used unchecked because each quantity was made from one of these
        // products.
        const Product& p =
            *std::find_if(products.begin(), products.end(), [&](const Product& x) { return x.id == q.prodId; });
        // The last condition also guards short_: once its eight values are used up, no further row
        // is touched.
        if (q.stockId != "W01" || (p.subclass != "B02" && p.subclass != "C01" && p.subclass != "A06") ||
            p.cycle == "日" || shortages >= static_cast<int>(std::size(short_)))
            continue;
        // Takes ids ending in 1, 4 or 7, so shortages lie scattered among products with normal
        // stock. The counter moves only when a value is used.
        if ((q.prodId.back() - '0') % 3 == 1)
            q.qty = short_[shortages++];
    }
    // A second lot of the first product in the main warehouse: each lot is a row of its own.
    out.push_back({products.front().id, "W01", 36});
    return out;
}

// Which products of the main warehouse the past documents counted, and when.
struct PastLine {
    std::size_t product; // into the products
    double counted;      // the product's count in the warehouse, over all its lots
};
struct PastDocument {
    // Full only for the oldest document; it decides the PT_KIND stored in the header.
    QDate date;
    bool full; // the yearly count of every product
    std::vector<PastLine> lines;
};

// A year of counting in the main warehouse, as the planner finds it: a stock take of every
// product thirteen months ago, then cycle counts that count the valuable products (the first
// 80 % of the value) about monthly, the next 15 % quarterly and the rest once; each product's
// last count is picked so that every class has products counted lately, products overdue and
// products never counted. Each document was adjusted on its day.
std::vector<PastDocument> pastDocuments(const std::vector<Product>& products, const std::vector<Quantity>& quantities,
                                        const QDate& today)
{
    // Days before today, oldest first. The first entry is the full stock take, and docs is built
    // in the same order, so that offsets[d] is the age of docs[d].
    const int offsets[] = {-395, -300, -240, -180, -150, -120, -90, -60, -45, -30, -20, -10, -5};
    std::vector<PastDocument> docs;
    for (int o : offsets)
        docs.push_back({today.addDays(o), o == offsets[0], {}});
    // The products of the main warehouse that generation lines up, with their stock value.
    struct Kept {
        std::size_t product;
        // onHand adds up all lots in W01, and value is that quantity at average cost.
        double onHand, value;
        char valueClass;
    };
    std::vector<Kept> kept;
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Product& p = products[i];
        // The same test as for the open documents in loadDemoData: goods with stock kept. Having a
        // row in W01 is not required; a product without one has 0 on hand.
        if (p.flag != "商品" || p.stockQty != "Y")
            continue;
        double onHand = 0;
        for (const Quantity& q : quantities)
            onHand += q.prodId == p.id && q.stockId == "W01" ? q.qty : 0;
        // A negative stock counts with its absolute value, so a large shortage ranks as high as an
        // equal surplus. The standard cost steps in when the average is zero.
        kept.push_back({i, onHand, std::abs(onHand) * (p.avgCost != 0 ? p.avgCost : p.stdCost), 'C'});
    }
    // Pointers into kept, so kept must not grow from here on. Ranking through them leaves kept in
    // product order, which the documents' lines then follow.
    std::vector<Kept*> ranked;
    double total = 0;
    for (Kept& k : kept) {
        ranked.push_back(&k);
        total += k.value;
    }
    // Stable, so that products of equal value keep their order and the classes come out the same
    // on each run.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Kept* l, const Kept* r) { return l->value > r->value; });
    double before = 0;
    for (Kept* k : ranked) {
        // Compares the value ranked ahead of the product, so the one that crosses a limit still
        // belongs to the higher class. With values 700, 200, 80 and 20 the sums before are 0, 700,
        // 900 and 980 of 1000, giving A, A, B and C. A product without value is C wherever it
        // ranks.
        k->valueClass = k->value <= 0 ? 'C' : before < total * 0.80 ? 'A' : before < total * 0.95 ? 'B' : 'C';
        before += k->value;
    }
    // Where each class's last count falls, in days before today: lately, then overdue.
    const std::vector<int> lastA = {-5, -10, -20, -10, -5, -20, -45, -60, -90};
    const std::vector<int> lastB = {-20, -60, -90, -45, -120, -180};
    const std::vector<int> lastC = {-30, -120, -240, -150, -395};
    const std::vector<int> everyA = {-300, -240, -180, -150, -120, -90, -60, -45, -30, -20, -10, -5};
    const std::vector<int> everyB = {-300, -180, -90};
    // Products seen so far in each class; it drives both the uncounted ones and the choice of the
    // last count.
    std::size_t n[3] = {0, 0, 0};
    for (const Kept& k : kept) {
        const int c = k.valueClass - 'A';
        const std::size_t nth = n[c]++;
        // One in nine of each class was never counted, nor taken into the stock take.
        if (nth % 9 == 4)
            continue;
        const std::vector<int>& lasts = c == 0 ? lastA : c == 1 ? lastB : lastC;
        // The three lists differ in length, and the class's own counter walks through each in
        // turn.
        const int last = lasts[nth % lasts.size()];
        for (std::size_t d = 0; d < docs.size(); ++d) {
            const int o = offsets[d];
            const bool cycled = (c == 0 && std::find(everyA.begin(), everyA.end(), o) != everyA.end()) ||
                                (c == 1 && std::find(everyB.begin(), everyB.end(), o) != everyB.end());
            // Offsets are negative, so a larger one is later, and nothing after the last count is
            // added. An A product with last -45 is in the stock take, the seven cycle counts from
            // -300 to -60 and the one of -45; a C product with last -395 is in the stock take
            // alone.
            if (!(docs[d].full || o == last || (cycled && o < last)) || o > last)
                continue;
            // Most counts agree with the books; now and then one is short or over.
            const std::size_t seen = docs[d].lines.size() + k.product;
            // The first matching remainder wins. The number tested mixes the line's place in the
            // document with the product's position, so a product's difference varies between
            // documents yet repeats on each run.
            const double difference = seen % 13 == 3 ? -1 : seen % 29 == 5 ? 2 : seen % 31 == 8 ? -3 : 0;
            // A count cannot be negative: a product booked at -12 is counted as 0, which itself
            // makes a difference to adjust.
            docs[d].lines.push_back({k.product, std::max(0.0, k.onHand + difference)});
        }
    }
    return docs;
}

// An INSERT built once and executed for each row. Values must come in the order and number of the
// question marks. The transaction is held by reference and must outlive the object.
class Inserter {
public:
    Inserter(fb::Attachment& a, fb::Transaction& t, const char* sql)
        : tra_(t)
        , stmt_(a, t, sql)
    {
    }
    void operator()(std::initializer_list<Value> values) { stmt_.execute(tra_, values); }

private:
    fb::Transaction& tra_;
    fb::Statement stmt_;
};

// The past documents as the count window made and counted them and the count-results window
// adjusted them: a line per lot (none: one without a quantity), the count an entry of the
// ledger at the moment it was taken, then the adjustment.
void loadPastDocuments(fb::Attachment& attachment, fb::Transaction& tra, const std::vector<Product>& products,
                       const std::vector<Quantity>& quantities, const QDate& today)
{
    // The clerks of the past counts; 李俊傑 counted only the demo's open document of 2024/03/15.
    const int clerks[] = {0, 1, 2, 3, 5, 6, 7};
    // Numbers of the open documents that loadDemoData stores itself. A past document may fall on
    // one of those days, depending on today, and must then take another number; keep this list in
    // step with the table there.
    const std::string taken[] = {"202403010001", "202403010002", "202403150001"};
    Inserter header(attachment, tra,
                    "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE, EMPLOYEE_ID, EMPLOYEE_NAME, STOCK_ID, STOCK_NAME,"
                    " TOTAL_COST, STORE_ID, CHG_DATE, CHG_USER, PT_KIND) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter line(attachment, tra,
                  "INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, NOW_QTY,"
                  " UNITNAME, PUT_IT, PT_CLASS, STOCK_ID, STD_COST, AVG_COST, KEYINTIME)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter entry(attachment, tra,
                   "INSERT INTO PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID,"
                   " ENTERED_AT) VALUES (GEN_ID(GEN_PT_COUNT, 1), ?, ?, ?, ?, ?, 'T', ?, CAST(? AS TIMESTAMP))");
    Inserter apply(attachment, tra,
                   "INSERT INTO PT_APPLY (MASTERBILLID, APPLY_DATE, APPLY_USER, APPLIED_AT, MOVEMENTS)"
                   " VALUES (?, ?, ?, CAST(? AS TIMESTAMP), ?)");
    // Pointers into quantities, which stays unchanged while they are in use.
    std::map<std::string, std::vector<const Quantity*>> lots;
    for (const Quantity& q : quantities) {
        if (q.stockId == "W01")
            lots[q.prodId].push_back(&q);
    }
    const Warehouse& w = kWarehouses[0];
    const std::vector<PastDocument> docs = pastDocuments(products, quantities, today);
    for (std::size_t d = 0; d < docs.size(); ++d) {
        const PastDocument& doc = docs[d];
        // A document nothing was counted in gets no rows at all, not even a header.
        if (doc.lines.empty())
            continue;
        const std::string day = doc.date.toString(QStringLiteral("yyyyMMdd")).toStdString();
        const std::string date = doc.date.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
        const std::string iso = doc.date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        std::string bill = day + "0001";
        // Raises the last four digits until the number is free. Adding 10000 and dropping the
        // first digit keeps the leading zeros: 0002 becomes 10003, then 0003. The past documents
        // have distinct dates, so they cannot clash with each other.
        while (std::find(std::begin(taken), std::end(taken), bill) != std::end(taken))
            bill = day + std::to_string(std::stoi(bill.substr(8)) + 1 + 10000).substr(1);
        const Employee& e = kEmployees[clerks[d % std::size(clerks)]];
        double total = 0;
        int movements = 0;
        for (std::size_t n = 0; n < doc.lines.size(); ++n) {
            const PastLine& l = doc.lines[n];
            const Product& p = products[l.product];
            // Made at nine, a second a line.
            char key[48];
            std::snprintf(key, sizeof key, "%s-%02zu%02zu%02zu%02zu", day.c_str(), 9 + n / 3600, n / 60 % 60,
                          n % 60, 10 + n * 7 % 90);
            const auto it = lots.find(p.id);
            double onHand = 0;
            auto addLine = [&](const Value& qty) {
                line({big5(bill), big5(p.id), big5(p.name), big5(p.scale), big5(p.barcode), qty, big5(p.unit),
                      textOrNull(p.putIt), textOrNull(p.cycle), big5(w.id), number(p.stdCost), number(p.avgCost),
                      big5(key)});
            };
            if (it == lots.end()) {
                // No lot means no book quantity: the line is stored with a null, onHand stays 0
                // and the total is unaffected.
                addLine(Value());
            } else {
                for (const Quantity* q : it->second) {
                    addLine(number(q->qty));
                    onHand += q->qty;
                    // The header's total is the book quantity at standard cost, not the counted
                    // one; negative stock lowers it.
                    total += q->qty * p.stdCost;
                }
            }
            // Adds one for each product whose count differs from the sum of its lots, however many
            // lots there are. Exact comparison works since the quantities are whole numbers.
            movements += l.counted != onHand;
            // Counted from ten on, a few seconds apart.
            char at[48];
            // Fifteen counts a minute, four seconds apart: n = 16 gives 10:01:04.
            std::snprintf(at, sizeof at, "%s %02zu:%02zu:%02zu", iso.c_str(), 10 + n / 900, n / 15 % 60, n * 4 % 60);
            // One entry per product, holding the count over all its lots, unlike the lines above,
            // which are one per lot.
            entry({big5(bill), big5(p.id), big5(w.id), big5(p.putIt), number(l.counted), big5(e.id), big5(at)});
        }
        // Written after the lines because the total is known only then.
        header({big5(bill), big5(date), big5(e.id), big5(e.name), big5(w.id), big5(w.name), number(cents(total)),
                big5("S01"), big5(date), big5(e.id), big5(doc.full ? "3" : "0")});
        apply({big5(bill), big5(date), big5("E001"), big5(iso + " 17:30:00"), Value::fromInt(movements)});
    }
}

} // namespace

// Stores the whole demo in one transaction. The rows have fixed ids and go in with plain INSERTs,
// so nothing here updates rows that already exist. Only the past documents depend on today; the
// open ones keep their dates of 2024.
void loadDemoData(fb::Attachment& attachment, const QDate& today)
{
    fb::Transaction tra(attachment);
    // Both vectors are shared by all the steps below, so the stored stock, the open documents and
    // the past ones agree with each other.
    const std::vector<Product> products = demoProducts();
    const std::vector<Quantity> quantities = demoQuantities(products);

    Inserter subclass(attachment, tra, "INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES (?, ?)");
    for (const Subclass& s : kSubclasses)
        subclass({big5(s.id), big5(s.name)});

    Inserter warehouse(attachment, tra, "INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)");
    for (const Warehouse& w : kWarehouses)
        warehouse({big5(w.id), big5(w.name)});

    Inserter employee(attachment, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES (?, ?)");
    for (const Employee& e : kEmployees)
        employee({big5(e.id), big5(e.name)});

    Inserter product(attachment, tra,
                     "INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, UNITNAME, PUT_IT, PT_CLASS,"
                     " STD_COST, AVG_COST, FLAG, STOCK_QTY, PD_ITEMID, PUT_ID)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Product& p : products) {
        product({big5(p.id), big5(p.name), big5(p.scale), big5(p.barcode), big5(p.unit), textOrNull(p.putIt),
                 textOrNull(p.cycle), number(p.stdCost), number(p.avgCost), big5(p.flag), big5(p.stockQty),
                 big5(p.subclass), textOrNull(p.putId)});
    }

    Inserter quantity(attachment, tra, "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, ?, ?)");
    for (const Quantity& q : quantities)
        quantity({big5(q.prodId), big5(q.stockId), number(q.qty)});

    // A few stored count documents, each with the lines that generation would have made.
    struct Document {
        const char* number;
        const char* date;
        const char* cycle;
        const char* putIt;
        // These two are indexes into kEmployees and kWarehouses.
        int employee;
        int warehouse;
        const char* store;
        const char* subclass;
        const char* kind;
        const char* keyTime;
    };
    const Document documents[] = {
        {"202403010001", "2024/03/01", "月", "A01-01", 0, 0, "S01", "A01", "0", "20240301-0930150"},
        {"202403010002", "2024/03/01", "週", "A02-02", 2, 1, "S02", "A02", "1", "20240301-1412080"},
        {"202403150001", "2024/03/15", "日", "", 4, 0, "S01", "A08", "2", "20240315-1005330"},
    };
    Inserter header(attachment, tra,
                    "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE, PT_CLASS, PUT_IT, EMPLOYEE_ID, EMPLOYEE_NAME,"
                    " STOCK_ID, STOCK_NAME, TOTAL_COST, STORE_ID, CHG_DATE, CHG_USER, PD_ITEMID, PT_KIND)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter line(attachment, tra,
                  "INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, NOW_QTY,"
                  " UNITNAME, PUT_IT, PT_QTY, PT_CLASS, ER_QTY, REMARK, STOCK_ID, STORE_ID, STD_COST,"
                  " CHG_DATE, CHG_USER, AVG_COST, KEYINTIME, PUT_ID)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter entry(attachment, tra,
                   "INSERT INTO PT_COUNT (ENTRY_ID, MASTERBILLID, PROD_ID, STOCK_ID, PUT_ID, QTY, KIND, USER_ID,"
                   " ENTERED_AT) VALUES (GEN_ID(GEN_PT_COUNT, 1), ?, ?, ?, ?, ?, 'T', ?, CURRENT_TIMESTAMP)");
    for (std::size_t d = 0; d < std::size(documents); ++d) {
        const Document& doc = documents[d];
        const Warehouse& w = kWarehouses[doc.warehouse];
        double total = 0;
        // Counts lines, not products: each lot takes a number of its own.
        int n = 0;
        for (const Product& p : products) {
            if (p.flag != "商品" || p.stockQty != "Y")
                continue;
            // The position in documents selects the rule: the first takes a subclass, the second a
            // location, any later one the daily cycle. The other criteria of a document are merely
            // stored in its header, so a new document needs its own rule here.
            const bool wanted = d == 0 ? p.subclass == doc.subclass : d == 1 ? p.putId == doc.putIt : p.cycle == "日";
            if (!wanted)
                continue;
            for (const Quantity& q : quantities) {
                if (q.prodId != p.id || q.stockId != w.id)
                    continue;
                // The first document has been counted: the counted quantity and its difference.
                const double counted = q.qty - static_cast<double>(n % 3 == 1);
                total += q.qty * p.stdCost;
                char key[48];
                std::snprintf(key, sizeof key, "%s%d", doc.keyTime, 10 + n * 7 % 90);
                // PT_QTY and ER_QTY go in empty, and the line is stored before its ledger entry,
                // since the server fills them in from that entry.
                line({big5(doc.number), big5(p.id), big5(p.name), big5(p.scale), big5(p.barcode), number(q.qty),
                      big5(p.unit), textOrNull(p.putIt), Value(), textOrNull(p.cycle), Value(),
                      n == 0 && d == 0 ? big5("外箱破損") : Value(), big5(w.id), Value(), number(p.stdCost), Value(),
                      Value(), number(p.avgCost), big5(key), Value()});
                // Its count is an entry of the ledger, from which the server derives PT_QTY and ER_QTY.
                if (d == 0)
                    entry({big5(doc.number), big5(p.id), big5(w.id), big5(p.putIt), number(counted),
                           big5(kEmployees[doc.employee].id)});
                ++n;
            }
        }
        const Employee& e = kEmployees[doc.employee];
        header({big5(doc.number), big5(doc.date), big5(doc.cycle), textOrNull(doc.putIt), big5(e.id), big5(e.name),
                big5(w.id), big5(w.name), number(cents(total)), big5(doc.store), big5(doc.date), big5(e.id),
                big5(doc.subclass), big5(doc.kind)});
    }
    // Comes with the same transaction, so the past documents are committed together with the rest.
    loadPastDocuments(attachment, tra, products, quantities, today);
    tra.commit();
}

// Appends count products numbered after the highest G id, each with one stock row in W01, so
// repeated calls extend the data. The seed fixes what the products look like, and the existing
// rows decide their numbers. Nothing happens when count is zero or negative.
void generateProducts(fb::Attachment& attachment, int count, unsigned seed)
{
    if (count <= 0)
        return;
    fb::Transaction tra(attachment);
    int first = 1;
    {
        // Comparing the ids as text finds the highest number because they are padded to seven
        // digits. With G0000120 stored, numbering goes on at 121; without any G product MAX yields
        // a null and first stays 1. The demo's ids start with A, B or C and are not considered.
        fb::Statement last(attachment, tra, "SELECT MAX(PROD_ID) FROM PRODUCT WHERE PROD_ID STARTING WITH 'G'");
        fb::ResultSet rs = last.open(tra);
        std::vector<Value> row;
        if (rs.fetch(row) && row[0].isText())
            first = static_cast<int>(std::strtol(std::string(row[0].bytes().substr(1)).c_str(), nullptr, 10)) + 1;
    }
    // Works whether or not the demo was loaded before, as the warehouse may already exist.
    fb::Statement(attachment, tra,
                  "UPDATE OR INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?) MATCHING (STOCK_ID)")
        .execute(tra, {big5("W01"), big5("總倉")});

    fb::Statement product(attachment, tra,
                          "INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PROD_SCALE, PROD_BARCODE, UNITNAME, PUT_IT,"
                          " PT_CLASS, STD_COST, AVG_COST, FLAG, STOCK_QTY, PD_ITEMID, PUT_ID)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    fb::Statement quantity(attachment, tra, "INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, ?, ?)");

    // The texts that repeat are encoded once.
    std::vector<Value> cycles, units, subclasses;
    for (const char* c : kCycles)
        cycles.push_back(big5(c));
    for (const char* u : {"包", "瓶", "罐", "盒", "箱"})
        units.push_back(big5(u));
    for (const Subclass& s : kSubclasses)
        subclasses.push_back(big5(s.id));
    std::vector<Value> names;
    for (const Item& it : kItems)
        names.push_back(big5(std::string(it.name) + " " + it.scale));
    const Value goods = big5("商品"), gift = big5("贈品"), kept = big5("Y"), notKept = big5("N"), w01 = big5("W01");

    std::mt19937 rnd(seed);
    // Reused for all rows to spare allocations. Each pass assigns all thirteen and three elements,
    // so no value carries over; their order follows the column lists above.
    std::vector<Value> row(13), qty(3);
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        char id[32], loc[32], scale[32];
        std::snprintf(id, sizeof id, "G%07d", n);
        // One draw supplies all the attributes through different shifts. The bit ranges overlap,
        // so attributes are not independent of each other.
        const std::uint32_t r = rnd();
        const Value& name = names[r % names.size()];
        std::string nameText(name.bytes());
        // The name is already Big5 and the suffix plain ASCII, which has the same bytes there, so
        // the two can be joined without encoding again.
        nameText += " #" + std::to_string(n);
        // Aisles 1 to 40 and shelves 1 to 8.
        std::snprintf(loc, sizeof loc, "G%02u-%02u", (r >> 8) % 40 + 1, (r >> 14) % 8 + 1);
        std::snprintf(scale, sizeof scale, "%ug", (r >> 4) % 900 + 50);
        // Between 5.00 and 504.99.
        const double cost = cents(5.0 + static_cast<double>((r >> 10) % 50000) / 100.0);
        // Id, scale, barcode and location are pure ASCII and skip the Big5 conversion.
        row[0] = Value::fromBytes(id);
        row[1] = Value::fromBytes(data::TextCodec::big5().fit(nameText, 50));
        row[2] = Value::fromBytes(scale);
        // The running number makes the barcode unique among the generated products.
        row[3] = Value::fromBytes(ean13(472000000000LL + n));
        row[4] = units[(r >> 3) % units.size()];
        row[5] = Value::fromBytes(loc);
        row[6] = cycles[(r >> 20) % cycles.size()];
        row[7] = number(cost);
        row[8] = number(cents(cost * 1.02));
        // One in twenty is not counted: not goods, or no stock kept.
        row[9] = (r >> 24) % 20 == 0 ? gift : goods;
        // The top six bits give 0 to 63, of which 1, 21, 41 and 61 mean that no stock is kept.
        // Such a product still gets its quantity row below.
        row[10] = (r >> 26) % 20 == 1 ? notKept : kept;
        row[11] = subclasses[(r >> 12) % subclasses.size()];
        row[12] = row[5];
        product.execute(tra, row);
        qty[0] = row[0];
        qty[1] = w01;
        qty[2] = number(static_cast<double>((r >> 5) % 500));
        quantity.execute(tra, qty);
    }
    tra.commit();
}

} // namespace varnok::schema
