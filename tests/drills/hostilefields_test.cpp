// Hostile text in the header and the lines, through the fields, and text in the database that
// is no code page 950: stored as bytes, found again by them, never part of a statement.
#include "tests/drills/hostilefixture.h"

#include "platform/dbcombobox.h"
#include "platform/dblookupcombo.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;
using test::fitted;
using test::raw;

namespace {

// The width is in bytes and is used only for the expected value: a test gives the field the whole
// text and compares the database with fitted(text, width). A width that differs from the column's
// makes the long texts fail, not the short ones.
struct Column {
    const char* name;
    int width;
};

// Every text column a clerk fills; the date (the number is made of it) and the employee id (it
// is looked up) among them.
const Column kHeader[] = {{"BILL_DATE", 10}, {"PUT_IT", 10}, {"EMPLOYEE_ID", 10}, {"EMPLOYEE_NAME", 20}, {"STOCK_ID", 10},
                          {"STOCK_NAME", 20}, {"STORE_ID", 10},   {"PD_ITEMID", 10},     {"PT_CLASS", 2}};
// These go into PT_SUB, one line for each text. Like the header columns, their names are pasted
// into the select statements below, so they have to be plain column names; the hostile text itself
// goes in as a parameter.
const Column kLine[] = {{"PROD_ID", 20}, {"PROD_NAME", 50}, {"PROD_SCALE", 30}, {"UNITNAME", 10}, {"REMARK", 50}};

} // namespace

// Runs in three rounds over the same documents: one is written for each hostile text, a second
// window changes them all, and then it deletes them all. What the window shows is never the proof;
// the rows are read through RawDb, on another connection, so only committed data counts.
TEST(HostileFields, AreStoredAsBytesAndTheDocumentIsFoundAgain)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("hostilefields"));
    test::RawDb db(host.database());
    // Filled in the order of hostileTexts(), so numbers[i] belongs to text i. The second round
    // relies on that to know which bytes a document must hold.
    std::vector<data::Value> numbers;
    {
        // The block closes the first window before the second one opens, so the later rounds start
        // from what the database holds and not from what this window still has in memory.
        auto f = host.open();
        for (const test::Hostile& h : test::hostileTexts()) {
            SCOPED_TRACE(h.name);
            test::key(f.get(), Qt::Key_F5);
            for (const Column& c : kHeader)
                f->CDS_PTMaster.fieldByName(c.name).setAsBytes(h.bytes);
            // The line is not posted here: F8 is pressed with it still being entered, and it has
            // to reach PT_SUB with the header.
            f->CDS_PTSUB.append();
            for (const Column& c : kLine)
                f->CDS_PTSUB.fieldByName(c.name).setAsBytes(h.bytes);
            test::key(f.get(), Qt::Key_F8);
            // An empty list means that no box came up at all, neither an error nor a question.
            EXPECT_EQ(boxes.take(), std::vector<QString>{});
            numbers.push_back(f->CDS_PTMaster.fieldByName("MASTERBILLID").value());
            // For example "x'); delete from PT_SUB; --" leaves "x'); delet" in a column of 10
            // bytes and "x'" in PT_CLASS. The long Big5 text, one letter and 40 characters of two
            // bytes, leaves 9 bytes of 10, because the tenth would be half a character. A missing
            // row or a null gives no text and fails too.
            for (const Column& c : kHeader)
                EXPECT_EQ(db.text(std::string("select ") + c.name + " from PT_MASTER where MASTERBILLID = ?", {numbers.back()}),
                          fitted(h.bytes, c.width))
                    << c.name;
            for (const Column& c : kLine)
                EXPECT_EQ(db.text(std::string("select ") + c.name + " from PT_SUB where MASTERBILLID = ?", {numbers.back()}),
                          fitted(h.bytes, c.width))
                    << c.name;
        }
    }
    // Read back by a new window: each document is found by the bytes it was read with when
    // it is changed and posted again, and keeps them.
    auto f = host.open();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const test::Hostile& h = test::hostileTexts()[i];
        SCOPED_TRACE(h.name);
        // The key is passed as the Value read after posting, so no decoding and encoding again can
        // change it on the way. ASSERT stops here because the steps below would otherwise change
        // another document.
        ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", numbers[i]));
        // PT_SUB holds one line for each document by now, so a count of 1 also shows that the
        // lines follow the header that was located.
        ASSERT_EQ(f->CDS_PTSUB.recordCount(), 1);
        test::key(f.get(), Qt::Key_F7);
        // One harmless column is changed in the header and one in the line, so both tables have
        // something to update while the hostile columns must come through untouched.
        f->CDS_PTMaster.fieldByName("PT_KIND").setAsString("2");
        f->CDS_PTSUB.edit();
        f->CDS_PTSUB.fieldByName("PT_QTY").setAsFloat(7);
        f->CDS_PTSUB.post();
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        EXPECT_EQ(db.count("select count(*) from PT_MASTER where MASTERBILLID = ? and PT_KIND = '2' and PUT_IT = ?",
                           {numbers[i], raw(fitted(h.bytes, 10))}),
                  1);
        EXPECT_EQ(db.count("select count(*) from PT_SUB where MASTERBILLID = ? and PT_QTY = 7 and REMARK = ?",
                           {numbers[i], raw(fitted(h.bytes, 50))}),
                  1);
    }
    // An update that went in as a second row would raise these counts, and one that dropped a row
    // would lower them.
    EXPECT_EQ(db.count("select count(*) from PT_MASTER"), static_cast<std::int64_t>(numbers.size()));
    EXPECT_EQ(db.count("select count(*) from PT_SUB"), static_cast<std::int64_t>(numbers.size()));
    db.expectTablesIntact();

    // And deleted by them, with their lines.
    for (const data::Value& n : numbers) {
        ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", n));
        // The answer is set before the key is pressed, because the question comes up while F6 is
        // being handled.
        boxes.answer(platform::MessageButton::Yes);
        test::key(f.get(), Qt::Key_F6);
    }
    EXPECT_EQ(boxes.take().size(), numbers.size()); // the questions only
    EXPECT_EQ(db.count("select count(*) from PT_MASTER"), 0);
    EXPECT_EQ(db.count("select count(*) from PT_SUB"), 0);
}

// Rows written by other programs, with bytes that are no code page 950 text in every column
// the window reads, the number among them.
TEST(HostileFields, TextInTheDatabaseThatIsNoBig5IsKeptAsItWas)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("invalidbig5"));
    test::RawDb db(host.database());
    const std::string bad = "\xff\x80\xa4";
    // The literal is split after \x80 because a hex escape takes every hex digit that follows it:
    // written in one piece, 0001 would become part of the escape. The number is 10 bytes long:
    // four digits, two bytes that are no text, four digits.
    const data::Value number = raw("2026\xff\x80" "0001");
    db.exec("insert into EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) values (?, ?)", {raw("E\xff"), raw(bad)});
    db.exec("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values (?, ?)", {raw("C\xff"), raw(bad)});
    db.exec("insert into STOCK_ITEM (STOCK_ID, STOCK_NAME) values ('W01', ?)", {raw(bad)});
    db.exec("insert into PRODUCT (PROD_ID, PROD_NAME, PROD_SCALE, FLAG, STOCK_QTY, PD_ITEMID) values (?, ?, ?, ?, 'Y', ?)",
            {raw("P\xff"), raw(bad), raw(bad), big5("商品"), raw("C\xff")});
    db.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, PT_CLASS, PUT_IT, EMPLOYEE_ID, EMPLOYEE_NAME, STOCK_ID, "
            "STOCK_NAME, STORE_ID, CHG_DATE, CHG_USER, PD_ITEMID, PT_KIND) values (?, ?, ?, ?, ?, ?, 'W01', ?, ?, ?, ?, ?, '0')",
            {number, raw("2026/\xff\x80/01"), raw("\xff"), raw(bad), raw("E\xff"), raw(bad), raw(bad), raw(bad), raw(bad),
             raw(bad), raw("C\xff")});
    // PROD_SCALE is left null here while the product has one. That and REMARK tell this line from
    // the generated one later on.
    db.exec("insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, REMARK, KEYINTIME) values (?, ?, ?, ?, ?)",
            {number, raw("P\xff"), raw(bad), raw(bad), raw(bad)});

    auto f = host.open();
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    // The document is current as soon as the window opens, with its number unchanged byte for
    // byte. The test needs no locate because it is the only one.
    ASSERT_EQ(f->CDS_PTMaster.fieldByName("MASTERBILLID").value(), number);
    ASSERT_EQ(f->CDS_PTSUB.recordCount(), 1);
    // Changed and posted: found by the bytes it came with, which stay. Lines generated from
    // products with such names take their bytes too.
    test::key(f.get(), Qt::Key_F7);
    f->CDS_PTMaster.fieldByName("PT_KIND").setAsString("3"); // no condition: every product
    QTest::mouseClick(f->bsSkinButton1, Qt::LeftButton);
    // The line that was there and one for the only product in the table.
    ASSERT_EQ(f->CDS_PTSUB.recordCount(), 2);
    // Generating may leave either line current, so the old one is looked up by its remark before
    // it is edited.
    ASSERT_TRUE(f->CDS_PTSUB.locate("REMARK", raw(bad)));
    f->CDS_PTSUB.edit();
    f->CDS_PTSUB.fieldByName("PT_QTY").setAsFloat(3);
    f->CDS_PTSUB.post();
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    EXPECT_EQ(db.count("select count(*) from PT_MASTER where MASTERBILLID = ? and PT_KIND = '3' and PT_CLASS = ? and "
                       "PUT_IT = ? and EMPLOYEE_ID = ? and EMPLOYEE_NAME = ? and BILL_DATE = ? and PD_ITEMID = ?",
                       {number, raw("\xff"), raw(bad), raw("E\xff"), raw(bad), raw("2026/\xff\x80/01"), raw("C\xff")}),
              1);
    // PROD_ID and PROD_NAME are the same in both lines; only the generated one has a PROD_SCALE,
    // so the count is 1 and not 2.
    EXPECT_EQ(db.count("select count(*) from PT_SUB where MASTERBILLID = ? and PROD_ID = ? and PROD_NAME = ? "
                       "and PROD_SCALE = ?",
                       {number, raw("P\xff"), raw(bad), raw(bad)}),
              1)
        << "the generated line";
    EXPECT_EQ(db.count("select count(*) from PT_SUB where MASTERBILLID = ? and PT_QTY = 3 and REMARK = ?", {number, raw(bad)}),
              1);

    // Deleted by them, with its lines.
    boxes.answer(platform::MessageButton::Yes);
    test::key(f.get(), Qt::Key_F6);
    EXPECT_EQ(boxes.take().size(), 1u);
    EXPECT_EQ(db.count("select count(*) from PT_MASTER"), 0);
    EXPECT_EQ(db.count("select count(*) from PT_SUB"), 0);
    db.expectTablesIntact();
}

namespace {

// Ids of other programs that end in a lead byte without its trail byte: no text decodes them.
struct Lists {
    // The order of the members matters: db needs the database of host, and as members are
    // destroyed in reverse, the window goes first, while the host and the scripted boxes still
    // exist.
    test::ScriptedMessages boxes;
    test::CountHost host{test::freshDatabase("lists")};
    test::RawDb db{host.database()};
    std::unique_ptr<forms::TFormVarnok> f;
    Lists()
    {
        // The rows go in before the window opens, so that its lists can hold them from the start.
        db.exec("insert into STOCK_ITEM (STOCK_ID) values (?)", {raw("W\xa4")});
        db.exec("insert into PROD_ITEM (PD_ITEMID, PD_ITEMNAME) values (?, ?)", {raw("C\xa4"), big5("小類名")});
        db.exec("insert into EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) values (?, ?)", {raw("E\xa4"), raw("\xff\xa4")});
        f = host.open();
        // A new document is begun, so that a chosen id has a record to go into.
        test::key(f.get(), Qt::Key_F5);
    }
    // Posts the document and reads one column of it back. Unless PT_MASTER has exactly one row the
    // result is a null Value, which equals none of the expected ids, so the caller's comparison
    // fails.
    data::Value posted(const char* column)
    {
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        auto r = db.rows(std::string("select ") + column + " from PT_MASTER");
        return r.size() == 1 ? r[0][0] : data::Value();
    }
};

} // namespace

TEST(HostileFields, AnIdChosenFromALookUpListIsStoredAsItsBytes)
{
    Lists l;
    l.f->wwDBLookupCombo1->showPopup();
    l.f->wwDBLookupCombo1->chooseRow(0);
    // The name arrives with the choice, before anything is posted, and as bytes too.
    EXPECT_EQ(l.f->CDS_PTMaster.fieldByName("EMPLOYEE_NAME").value(), raw("\xff\xa4"));
    l.f->wwDBLookupCombo2->showPopup();
    l.f->wwDBLookupCombo2->chooseRow(0);
    // posted() presses F8, so it has to come before the two reads below, which see only what is in
    // the database.
    EXPECT_EQ(l.posted("EMPLOYEE_ID"), raw("E\xa4"));
    EXPECT_EQ(l.db.text("select PD_ITEMID from PT_MASTER"), "C\xa4");
    EXPECT_EQ(l.db.text("select EMPLOYEE_NAME from PT_MASTER"), "\xff\xa4");
}

TEST(HostileFields, AnIdChosenFromThePickListIsStoredAsItsBytes)
{
    Lists l;
    l.f->wwDBLookupCombo2->showPopup();
    l.f->wwDBLookupCombo2->chooseRow(0);
    EXPECT_EQ(l.f->Edit1->text(), "小類名");
    QComboBox* box = l.f->bsSkinDBComboBox1;
    ASSERT_EQ(box->count(), 1);
    box->showPopup();
    // The row is made current in the popup and taken with Return, as a clerk would do it, so the
    // widget's own handling of a choice is what stores the id.
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    EXPECT_EQ(l.posted("STOCK_ID"), raw("W\xa4"));
}
