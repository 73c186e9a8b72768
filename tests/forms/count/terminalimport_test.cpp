/*
 * Checks the import of count-terminal records by clicking the count window's real button against a
 * fresh demo database. The tests put a driver library, PT600Dll.so, and a records file,
 * temppdt.dat, on disk, start or edit a document with F5 or F7, and then compare its header, its
 * lines, the message boxes and the PT600.ini that the import writes. The driver is copied before
 * the window opens, while records may be written later, since the import reads them at the click.
 * Failures must show one box, unload the driver and leave a document that can still be saved.
 */
#include "tests/forms/count/countfixture.h"

#include "data/cds/io.h"
#include "settings/profile.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace varnok;
using test::big5;
namespace fs = std::filesystem;

namespace {

struct Record {
    const char* product;
    const char* place;
};

// temppdt.dat as a terminal driver leaves it.
void writeRecords(const fs::path& file, const std::vector<Record>& records, bool withPlace = true)
{
    // Cells stand in the order of the fields, so without withPlace the location drops out of both
    // the field list and the rows. The place pointer is not read then and may be null. Each record
    // gets a quantity of 1.
    cds::Packet p;
    p.fields.push_back(cds::Field::text("PROD_ID", 20));
    if (withPlace)
        p.fields.push_back(cds::Field::text("PUT_ID", 10));
    p.fields.push_back(cds::Field::text("QTY", 10));
    // Each row made whole: GCC 12 sees a row grown cell by cell out of its bounds, wrongly.
    for (const Record& r : records)
        p.rows.push_back(withPlace ? cds::Row{cds::Cell::text(r.product), cds::Cell::text(r.place), cds::Cell::text("1")}
                                   : cds::Row{cds::Cell::text(r.product), cds::Cell::text("1")});
    cds::writeBinaryFile(p, file.string());
}

// Searches the process's own memory map in Linux's /proc, where a loaded library is listed with
// its path. A match after an import means the driver is still loaded.
bool mapped(const std::string& fileName)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(fileName) != std::string::npos)
            return true;
    return false;
}

// Members are destroyed in reverse order, so the form goes before its host and the host before the
// message script. Keep f last.
struct Window {
    test::ScriptedMessages boxes;
    test::CountHost host{test::freshDemoDatabase("import")};
    std::unique_ptr<forms::TFormVarnok> f;
    // The name picks the test library: "failing" copies testdriver_failing.so to PT600Dll.so. A
    // null pointer copies nothing, which gives the case of a missing driver.
    explicit Window(const char* driver = "nodialog")
    {
        if (driver)
            fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / (std::string("testdriver_") + driver + ".so"),
                          host.dir() / "PT600Dll.so");
        f = host.open();
    }
    fs::path records() const { return host.dir() / "temppdt.dat"; }
    void import() { QTest::mouseClick(f->bsSkinButton2, Qt::LeftButton); }
    // Reads the cells by row number, without stepping the form's current record, and converts
    // their Big5 bytes so that they compare with plain strings.
    QStringList lines(const char* column = "PROD_ID") const
    {
        QStringList out;
        int c = f->CDS_PTSUB.fieldByName(column).index();
        for (int r = 0; r < f->CDS_PTSUB.recordCount(); ++r)
            out << data::fromBig5(f->CDS_PTSUB.cell(r, c).bytes());
        return out;
    }
};

} // namespace

TEST(TerminalImport, NewDocumentTakesTheFirstLocationAndEachProductOnce)
{
    Window w;
    // MODE=5 has to be overwritten with 0 and the absent CLASS added, while PORT and the comment
    // line must survive. An import that rewrote the whole file would fail here.
    test::writeFile(w.host.dir() / "PT600.ini", "; the driver's own\n[PT600]\nPORT=COM1\nMODE=5\n");
    // Four records give three lines: the third repeats A010001 and its B09 is dropped, while
    // a010002 is a product apart from A010002.
    writeRecords(w.records(), {{"A010001", "A01-01"}, {"A010002", "A01-02"}, {"A010001", "B09"}, {"a010002", "C01"}});
    test::key(w.f.get(), Qt::Key_F5);
    w.import();
    EXPECT_TRUE(w.boxes.take().empty());
    EXPECT_EQ(w.f->CDS_PTMaster.fieldByName("PUT_IT").asString(), "A01-01");
    // Letter case counts; a product recorded twice keeps its first location.
    EXPECT_EQ(w.lines(), QStringList({"A010001", "A010002", "a010002"}));
    EXPECT_EQ(w.lines("PUT_ID"), QStringList({"A01-01", "A01-02", "C01"}));
    // PUT_IT on a line is the document's location, taken from the first record, whereas PUT_ID is
    // the location recorded for that product.
    EXPECT_EQ(w.lines("PUT_IT"), QStringList({"A01-01", "A01-01", "A01-01"}));
    EXPECT_EQ(w.lines("PROD_NAME"), QStringList({"", "", ""}));

    // PT600.ini has the two settings, and the driver's own lines are kept.
    settings::ProfileFile ini((w.host.dir() / "PT600.ini").string());
    EXPECT_EQ(ini.readString("PT600", "MODE"), "0");
    EXPECT_EQ(ini.readString("PT600", "CLASS"), "2");
    EXPECT_EQ(ini.readString("PT600", "PORT"), "COM1");
    EXPECT_NE(test::readFile(w.host.dir() / "PT600.ini").find("; the driver's own"), std::string::npos);

    // The same file again adds nothing.
    w.import();
    EXPECT_EQ(w.f->CDS_PTSUB.recordCount(), 3);
    // The driver is loaded for the import alone and must be gone once the click returns.
    EXPECT_FALSE(mapped("PT600Dll.so"));
}

TEST(TerminalImport, AnEditedDocumentKeepsItsLocationAndItsLines)
{
    Window w;
    test::key(w.f.get(), Qt::Key_F7);
    QString place = w.f->CDS_PTMaster.fieldByName("PUT_IT").asString();
    QStringList before = w.lines();
    ASSERT_FALSE(before.isEmpty());
    // The first record names a product already on the document, so its ZZ must be ignored; only
    // NEW1 is added, at the end. The temporary behind constData() lives until the end of this
    // statement, long enough for the call.
    writeRecords(w.records(), {{before.front().toUtf8().constData(), "ZZ"}, {"NEW1", "Q1"}});
    w.import();
    EXPECT_EQ(w.f->CDS_PTMaster.fieldByName("PUT_IT").asString(), place);
    EXPECT_EQ(w.lines(), before + QStringList{"NEW1"});
    EXPECT_NE(w.lines("PUT_ID").front(), "ZZ");
    EXPECT_EQ(w.lines("PUT_IT").back(), place);
}

TEST(TerminalImport, SideFilesAreInTheWorkstationFolderAndTheDriverInTheProgramFolder)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDemoDatabase("importstation"));
    test::WorkstationFolder station(host);
    fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "testdriver_nodialog.so", host.dir() / "PT600Dll.so");
    // A driver and records where clerks write are never taken.
    fs::copy_file(fs::path(VARNOK_TEST_DRIVERS) / "testdriver_failing.so", station.dir() / "PT600Dll.so");
    // Both folders hold records with different products, so the product on the imported line tells
    // which file was read.
    writeRecords(host.dir() / "temppdt.dat", {{"FROM-PROGRAMS", "P"}});
    writeRecords(station.dir() / "temppdt.dat", {{"FROM-STATION", "S"}});
    auto f = host.open();
    test::key(f.get(), Qt::Key_F5);
    QTest::mouseClick(f->bsSkinButton2, Qt::LeftButton);
    // The workstation folder's driver is the failing one, which would bring up a box. Silence
    // shows that the program folder's driver was used.
    EXPECT_TRUE(boxes.take().empty());
    ASSERT_EQ(f->CDS_PTSUB.recordCount(), 1);
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("PROD_ID").asString(), "FROM-STATION");
    EXPECT_TRUE(fs::exists(station.dir() / "PT600.ini"));
    EXPECT_FALSE(fs::exists(host.dir() / "PT600.ini"));
}

TEST(TerminalImport, WithoutARecordsFileOrWithAnEmptyOne)
{
    Window w;
    test::key(w.f.get(), Qt::Key_F5);
    // A marker value: it must outlast an import that finds no records file, yet be cleared by one
    // that finds a file without rows.
    w.f->CDS_PTMaster.fieldByName("PUT_IT").setAsString("KEEP");
    w.import();
    EXPECT_TRUE(w.boxes.take().empty());
    // The settings are written even when there turn out to be no records to take.
    EXPECT_TRUE(fs::exists(w.host.dir() / "PT600.ini"));
    EXPECT_EQ(w.f->CDS_PTMaster.fieldByName("PUT_IT").asString(), "KEEP");
    writeRecords(w.records(), {});
    w.import();
    EXPECT_TRUE(w.boxes.take().empty());
    EXPECT_EQ(w.f->CDS_PTMaster.fieldByName("PUT_IT").asString(), "");
    EXPECT_EQ(w.f->CDS_PTSUB.recordCount(), 0);
}

TEST(TerminalImport, GeneratingAfterAnImportDiscardsTheImportedLines)
{
    Window w;
    test::key(w.f.get(), Qt::Key_F5);
    writeRecords(w.records(), {{"ONLY-IMPORTED", "X"}});
    w.import();
    ASSERT_EQ(w.lines(), QStringList{"ONLY-IMPORTED"});
    w.f->CDS_PTMaster.fieldByName("PT_KIND").setAsString("3");
    QTest::mouseClick(w.f->bsSkinButton1, Qt::LeftButton);
    EXPECT_FALSE(w.lines().contains("ONLY-IMPORTED"));
    // More than one line shows that generating filled the document, not just that it emptied it.
    EXPECT_GT(w.lines().size(), 1);
}

TEST(TerminalImport, FailuresAreReportedAndLeaveTheDocumentAsItWas)
{
    // The message is matched as a part of what the box shows. The prepare step runs with the
    // window already open and before F5, so it can spoil files in the window's own folder.
    struct Case {
        const char* name;
        const char* driver;
        std::function<void(Window&)> prepare;
        const char* message;
        int linesAfter;
    };
    const Case cases[] = {
        {"no driver library", nullptr, [](Window&) {}, "Unable to Load DLL", 0},
        {"the driver fails", "failing", [](Window&) {}, "The count terminal does not answer on its port", 0},
        {"the driver throws a type of its own", "ownerror", [](Window&) {}, "The count terminal is busy sending", 0},
        {"the driver throws what is no exception", "notexception", [](Window&) {}, "無法辨識的錯誤（PortFault）", 0},
        {"the driver reports a failure", "reporting", [](Window&) {}, "PT600.ini 的 CLASS=9 無法使用", 0},
        {"not a records file", "nodialog", [](Window& w) { test::writeFile(w.records(), "PROD_ID,PUT_ID\nA,B\n"); },
         "temppdt.dat", 0},
        {"no location field", "nodialog",
         [](Window& w) { writeRecords(w.records(), {{"A", nullptr}}, false); }, "找不到欄位「PUT_ID」", 0},
        {"settings file cannot be written", "nodialog",
         [](Window& w) { fs::create_directory(w.host.dir() / "PT600.ini"); }, "PT600.ini", 0},
        {"settings file is read-only", "nodialog",
         [](Window& w) {
             // The file is written first, since the next step takes the write permission away.
             test::writeFile(w.host.dir() / "PT600.ini", "[PT600]\nMODE=5\n");
             fs::permissions(w.host.dir() / "PT600.ini", fs::perms::owner_read | fs::perms::group_read);
         },
         "PT600.ini：沒有存取權限", 0},
        // Only nothing at all under the name is no file; anything else there is reported.
        {"records file is a folder", "nodialog", [](Window& w) { fs::create_directory(w.records()); },
         "temppdt.dat：這是資料夾，不是檔案", 0},
        {"records file is a pipe", "nodialog", [](Window& w) { ASSERT_EQ(::mkfifo(w.records().c_str(), 0600), 0); },
         "temppdt.dat：不是一般檔案", 0},
        {"records file is a device", "nodialog", [](Window& w) { fs::create_symlink("/dev/null", w.records()); },
         "temppdt.dat：不是一般檔案", 0},
        {"records file is a dangling link", "nodialog",
         [](Window& w) { fs::create_symlink(w.host.dir() / "gone.dat", w.records()); },
         "temppdt.dat：這是連結，它指向的檔案不存在", 0},
    };
    for (const Case& c : cases) {
        Window w(c.driver);
        c.prepare(w);
        test::key(w.f.get(), Qt::Key_F5);
        w.import();
        // The box's text, or its detail where the text says what happened in the clerk's words.
        ASSERT_EQ(w.boxes.shown().size(), 1u) << c.name;
        const QString shown = w.boxes.shown()[0].text + '\n' + w.boxes.shown()[0].detail;
        // Emptied here so that the check after F8 sees only boxes raised by saving.
        w.boxes.clear();
        EXPECT_TRUE(shown.contains(c.message)) << c.name << ": " << shown.toStdString();
        EXPECT_EQ(w.f->CDS_PTSUB.recordCount(), c.linesAfter) << c.name;
        // The failed import must not cancel or post the new document.
        EXPECT_EQ(w.f->CDS_PTMaster.state(), data::DataSetState::Insert) << c.name;
        EXPECT_FALSE(mapped("PT600Dll.so")) << c.name;
        // The window goes on: the document is saved.
        test::key(w.f.get(), Qt::Key_F8);
        EXPECT_TRUE(w.boxes.take().empty()) << c.name;
        // Every case starts from a fresh database, so the saved document gets the same first
        // number of the day each time.
        EXPECT_EQ(w.host.scalar("select count(*) as V from PT_MASTER where MASTERBILLID = '202612220001'"), "1")
            << c.name;
    }
}

