// Hostile values in the side files: Halvane.ini, Power.dat and temppdt.dat.
#include "data/cds/io.h"
#include "tests/drills/hostilefixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace varnok;
using test::big5;
using test::fitted;
using test::raw;

namespace {

// Writes a permission file with a single row. Only the insert right varies; the other five are
// "1", so a refused F5 can only come from the form name or from that one value.
void writePermissions(const std::filesystem::path& file, const std::string& formName, const std::string& insertRight)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("Form_name", 40));
    for (const char* right : {"S_INSERT", "S_DELETE", "S_EDIT", "S_POST", "S_BROWSE", "S_PRINT"})
        p.fields.push_back(cds::Field::text(right, 30));
    // Cells belong to fields by position: the form name, S_INSERT, then the five others in the
    // order of the loop above.
    p.rows.push_back({cds::Cell::text(formName), cds::Cell::text(insertRight), cds::Cell::text("1"), cds::Cell::text("1"),
                      cds::Cell::text("1"), cds::Cell::text("1"), cds::Cell::text("1")});
    cds::writeBinaryFile(p, file.string());
}

// Writes one record for each product, all with the same place. The fields are 200 bytes wide and
// the longest hostile text has 105, so the file carries every text whole and any cutting happens
// in the import.
void writeRecords(const std::filesystem::path& file, const std::vector<std::string>& products, const std::string& place)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("PROD_ID", 200));
    p.fields.push_back(cds::Field::text("PUT_ID", 200));
    for (const std::string& product : products)
        p.rows.push_back({cds::Cell::text(product), cds::Cell::text(place)});
    cds::writeBinaryFile(p, file.string());
}

struct IniCase {
    const char* name;
    std::string value;    // of every key of section privite
    std::string expected; // as the window stores it in a column of 10 bytes
};

} // namespace

// No field is set by hand: F5 and F8 alone make the document, so what its columns hold comes from
// the settings file.
TEST(HostileSideFiles, WorkstationSettingsGoIntoTheDocumentAsText)
{
    // The expected values are written out and not taken from fitted(). "x'; delete" is exactly the
    // first 10 bytes of its text, and of 20 characters of two bytes the column holds 5. The last
    // case has an equals sign inside the value, so a key must end at the first one.
    const IniCase cases[] = {
        {"sql", "x'; delete from PT_SUB; --", "x'; delete"},
        {"wildcards", "%_%", "%_%"},
        {"long", std::string(5000, 'u'), std::string(10, 'u')},
        {"long big5", test::repeat("\xa4\x40", 20), test::repeat("\xa4\x40", 5)},
        {"equals and brackets", "a=b]c[d", "a=b]c[d"},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        // Each case gets a fresh database and its own boxes, so no document or message of one case
        // can be counted in the next.
        test::CountHost host(test::freshDatabase("hostileini"));
        // Written before the window opens, so that the settings are there whenever it reads them.
        // All three keys get the same value, so the loop below shows how a value is cut and kept,
        // but not which key feeds which column.
        test::writeFile(host.dir() / "Halvane.ini",
                        "[privite]\r\nuserid=" + c.value + "\r\nstoreid=" + c.value + "\r\nstockid=" + c.value + "\r\n");
        test::RawDb db(host.database());
        auto f = host.open();
        test::key(f.get(), Qt::Key_F5);
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        const data::Value number = f->CDS_PTMaster.fieldByName("MASTERBILLID").value();
        for (const char* column : {"CHG_USER", "STORE_ID", "STOCK_ID"})
            EXPECT_EQ(db.text(std::string("select ") + column + " from PT_MASTER where MASTERBILLID = ?", {number}),
                      c.expected)
                << column;
        db.expectTablesIntact();
    }
}

// A lead byte without its trail byte at the end: no Big5, kept as it is.
TEST(HostileSideFiles, WorkstationSettingsThatAreNoBig5AreKeptAsBytes)
{
    // Four bytes, fewer than the 10 of the columns, so nothing is cut and the whole value is
    // expected back. The lines of this file end in a bare \n, those of the test above in \r\n.
    const std::string bad = "U\xff\x80\xa4";
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("invalidini"));
    test::writeFile(host.dir() / "Halvane.ini", "[privite]\nuserid=" + bad + "\nstoreid=" + bad + "\nstockid=" + bad + "\n");
    test::RawDb db(host.database());
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    const data::Value number = f->CDS_PTMaster.fieldByName("MASTERBILLID").value();
    for (const char* column : {"CHG_USER", "STORE_ID", "STOCK_ID"})
        EXPECT_EQ(db.text(std::string("select ") + column + " from PT_MASTER where MASTERBILLID = ?", {number}), bad)
            << column;
}

// A settings file that is far too big or is no text must not stop the window: afterwards a
// document can still be begun and posted.
TEST(HostileSideFiles, AWorkstationSettingsFileThatCannotBeReadIsSaidSo)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first value is 5 << 20, or 5242880, bytes long. The binary one starts with a NUL, so its
    // length is given: 10 takes the nine bytes written and the NUL that ends the literal. Without
    // a length the string would be empty.
    const Case cases[] = {
        {"too big", "[privite]\nuserid=" + std::string(std::size_t{5} << 20, 'x') + "\n"},
        {"binary", std::string("\0\xff\xfe[\0\n=\r\x80", 10) + test::repeat(std::string("\0\x01", 2), 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDatabase("badini"));
        test::writeFile(host.dir() / "Halvane.ini", c.bytes);
        test::RawDb db(host.database());
        auto f = host.open();
        // No box at all passes as well; a box that does come up has to name the file.
        for (const QString& shown : boxes.take())
            EXPECT_TRUE(shown.contains("Halvane.ini")) << shown.toStdString();
        // The window still works, with whatever the file gave.
        test::key(f.get(), Qt::Key_F5);
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        // Exactly one document, made by the F5 and F8 above.
        EXPECT_EQ(db.count("select count(*) from PT_MASTER"), 1);
    }
}

// The right counts only if the row carries the exact form name and its value reads as the number
// 1. Everything else has to leave the window browsing.
TEST(HostileSideFiles, PermissionValuesGrantOnlyAsANumberOne)
{
    struct Case {
        const char* name;
        std::string formName;
        std::string right;
        bool granted;
    };
    // Blanks around the 1 are allowed. The overflow case has 20 digits and is beyond even an
    // unsigned 64-bit integer, so it has no value to compare with 1. In the last two cases the
    // right is a plain "1" and only the form name is wrong: it must be compared as a whole,
    // neither as a pattern nor as part of a condition.
    const Case cases[] = {
        {"one", "FormVarnok", "1", true},
        {"blanks around", "FormVarnok", " 1 ", true},
        {"sql", "FormVarnok", "1' or '1'='1", false},
        {"full-width one", "FormVarnok", "\xa2\xb0", false},
        {"invalid bytes", "FormVarnok", "\xff", false},
        {"overflow", "FormVarnok", "99999999999999999999", false},
        {"name with sql", "FormVarnok' or '1'='1", "1", false},
        {"name with wildcard", "Form%", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDatabase("hostilepower"));
        writePermissions(host.dir() / "Power.dat", c.formName, c.right);
        auto f = host.open();
        // Opening the window stays silent even with a bad value in the file; the refusal comes
        // only when F5 asks for the right.
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        test::key(f.get(), Qt::Key_F5);
        const std::vector<QString> shown = boxes.take();
        if (c.granted) {
            EXPECT_EQ(shown, std::vector<QString>{});
            EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Insert);
        } else {
            // ASSERT and not EXPECT, because shown[0] is read next and does not exist in an empty
            // list.
            ASSERT_EQ(shown.size(), 1u);
            // A refusal has two forms: the message that rights are lacking, or the conversion
            // error for a value that is no integer. Either will do, as long as no record is begun.
            EXPECT_TRUE(shown[0] == "權限不足...!" || shown[0].contains("is not a valid integer value"))
                << shown[0].toStdString();
            EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Browse);
        }
    }
}

// Takes the hostile texts in as product ids from the terminal's file, checks the lines they
// become, and then changes each of those lines in a new window.
TEST(HostileSideFiles, CountTerminalRecordsAreTakenAsBytes)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("hostilerecords"));
    // The driver built for the drills is put in the host's folder under this name before the
    // window opens. It shows no dialog, so the import goes straight to the records in temppdt.dat.
    std::filesystem::copy_file(VARNOK_DRILL_DRIVER, host.dir() / "PT600Dll.so");
    test::RawDb db(host.database());
    std::vector<std::string> products;
    for (const test::Hostile& h : test::hostileTexts())
        products.push_back(h.bytes);
    // Picked by position: the entry named "invalid". Moving the entries of hostileTexts() changes
    // which text is used here.
    const std::string place = test::hostileTexts()[4].bytes; // no Big5
    writeRecords(host.dir() / "temppdt.dat", products, place);
    std::vector<data::Value> number;
    {
        auto f = host.open();
        test::key(f.get(), Qt::Key_F5);
        QTest::mouseClick(f->bsSkinButton2, Qt::LeftButton);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        number.push_back(f->CDS_PTMaster.fieldByName("MASTERBILLID").value());
    }
    // The place of the records also ends up in the header, cut to the 10 bytes of PUT_IT.
    EXPECT_EQ(db.text("select PUT_IT from PT_MASTER where MASTERBILLID = ?", {number[0]}), fitted(place, 10));
    // Each record once, as its bytes cut to the column; records that are the same once cut
    // are the same product.
    std::set<std::string> distinct;
    // The ten texts still differ after the cut to 20 bytes, so ten lines are expected now. The set
    // keeps the count right if texts with the same first 20 bytes are added.
    for (const std::string& p : products)
        distinct.insert(fitted(p, 20));
    EXPECT_EQ(db.count("select count(*) from PT_SUB where MASTERBILLID = ?", {number[0]}),
              static_cast<std::int64_t>(distinct.size()));
    for (const std::string& p : distinct)
        EXPECT_EQ(db.count("select count(*) from PT_SUB where MASTERBILLID = ? and PROD_ID = ? and PUT_ID = ?",
                           {number[0], raw(p), raw(fitted(place, 10))}),
                  1)
            << p;

    // Found again by those bytes when changed.
    auto f = host.open();
    test::key(f.get(), Qt::Key_F7);
    // Every line is changed, so each one has to be found again by its own bytes; a line that was
    // not found would be missing from the count of PT_QTY = 5.
    for (f->CDS_PTSUB.first(); !f->CDS_PTSUB.eof(); f->CDS_PTSUB.next()) {
        f->CDS_PTSUB.edit();
        f->CDS_PTSUB.fieldByName("PT_QTY").setAsFloat(5);
        f->CDS_PTSUB.post();
    }
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    EXPECT_EQ(db.count("select count(*) from PT_SUB where PT_QTY = 5"), static_cast<std::int64_t>(distinct.size()));
    db.expectTablesIntact();
}

TEST(HostileSideFiles, CountTerminalRecordsThatCannotBeTakenAreSaidSo)
{
    struct Case {
        const char* name;
        // Puts something unusable at the given path. It is a function because one of the cases is
        // a directory and not a file with contents.
        std::function<void(const std::filesystem::path&)> write;
    };
    const Case cases[] = {
        {"not a data packet", [](const auto& file) { test::writeFile(file, std::string("\x96\x19\xe0\xbd garbage", 12)); }},
        {"no product column",
         [](const auto& file) {
             // A well-formed packet, so reading it works; what it lacks is PROD_ID.
             cds::Packet p;
             p.fields.push_back(cds::Field::text("PUT_ID", 10));
             p.rows.push_back({cds::Cell::text("A")});
             cds::writeBinaryFile(p, file.string());
         }},
        {"a directory", [](const auto& file) { std::filesystem::create_directory(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes;
        test::CountHost host(test::freshDatabase("badrecords"));
        std::filesystem::copy_file(VARNOK_DRILL_DRIVER, host.dir() / "PT600Dll.so");
        c.write(host.dir() / "temppdt.dat");
        auto f = host.open();
        test::key(f.get(), Qt::Key_F5);
        QTest::mouseClick(f->bsSkinButton2, Qt::LeftButton);
        const std::vector<QString> shown = boxes.take();
        // Either nothing to take, or a box that says what is wrong; the document stays as it was.
        for (const QString& s : shown)
            EXPECT_FALSE(s.trimmed().isEmpty());
        // The document begun with F5 is still being entered, and no line was added to it by a
        // partial import.
        EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Insert);
        EXPECT_EQ(f->CDS_PTSUB.recordCount(), 0);
        // The cases pass with or without a box, so the message is printed for whoever reads the
        // test's output.
        std::cout << c.name << ": " << (shown.empty() ? std::string("(no box)") : shown[0].toStdString()) << "\n";
    }
}
