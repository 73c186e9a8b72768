// The terminal's records taken into a document on a bare connection, without a window or driver.
#include "data/cds/io.h"
#include "settings/profile.h"
#include "tests/documents/count/documentsfixture.h"
#include "tests/support/tempdir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

using namespace varnok;
namespace fs = std::filesystem;

namespace {

// temppdt.dat as a terminal driver leaves it: product, place.
void writeRecords(const fs::path& file, const std::vector<std::pair<const char*, const char*>>& records)
{
    // The cells of a row are matched to fields by position, so product and place must be pushed in
    // the order of the two fields.
    cds::Packet p;
    p.fields.push_back(cds::Field::text("PROD_ID", 20));
    p.fields.push_back(cds::Field::text("PUT_ID", 10));
    for (auto [product, place] : records)
        p.rows.push_back({cds::Cell::text(product), cds::Cell::text(place)});
    cds::writeBinaryFile(p, file.string());
}

QStringList column(data::ClientDataSet& ds, const char* name)
{
    QStringList out;
    // The column index is looked up once, and the rows are then read by number, in dataset order.
    const int c = ds.fieldByName(name).index();
    for (int r = 0; r < ds.recordCount(); ++r)
        out << data::fromBig5(ds.cell(r, c).bytes());
    return out;
}

} // namespace

// Imports the same file twice into a new document, after a first attempt with no file there.
// Repeated products are dropped both within the file and against the lines already listed.
TEST(Import, EachProductOnceWithItsFirstPlaceAndANewDocumentTakesTheFirst)
{
    test::Documents d("import");
    test::TempDir dir("varnok-import");
    d.docs.open();
    d.docs.CDS_PTMaster.append();
    d.docs.loadLines();
    // Set before the import, so that the lines it adds are started by startLine.
    d.docs.CDS_PTSUB.onNewRecord = [&](data::ClientDataSet&) { d.docs.startLine(); };

    const fs::path records = dir / "temppdt.dat";
    d.docs.importTerminalRecords(records.string()); // no file: nothing happens
    EXPECT_EQ(d.docs.CDS_PTSUB.recordCount(), 0);

    // The second A1 is dropped together with its place L9, so the first place read stands. Product
    // numbers are compared with case: a2 is not A2 and gets its own line.
    writeRecords(records, {{"A1", "L1"}, {"A2", "L2"}, {"A1", "L9"}, {"a2", "L3"}});
    d.docs.importTerminalRecords(records.string());
    // The new document had no place, so it takes L1 from the first record.
    EXPECT_EQ(d.docs.CDS_PTMaster.fieldByName("PUT_IT").asString(), "L1");
    EXPECT_EQ(column(d.docs.CDS_PTSUB, "PROD_ID"), QStringList({"A1", "A2", "a2"}));
    EXPECT_EQ(column(d.docs.CDS_PTSUB, "PUT_ID"), QStringList({"L1", "L2", "L3"}));
    // PUT_IT on a line is the document's place, L1 throughout, while PUT_ID keeps the place of the
    // line's own record.
    EXPECT_EQ(column(d.docs.CDS_PTSUB, "PUT_IT"), QStringList({"L1", "L1", "L1"}));
    d.docs.importTerminalRecords(records.string()); // the same file again adds nothing
    EXPECT_EQ(d.docs.CDS_PTSUB.recordCount(), 3);
}
