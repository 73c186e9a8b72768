/*
 * Checks how a client dataset behaves towards the code that drives it: the order of its events,
 * what happens to a pending edit or insert when the cursor moves, what a failing handler leaves
 * behind, and how changes are undone. Most tests load the same small table of numbered documents,
 * take the dataset through a few operations, then look at the state, the row count and the current
 * row. One helper turns events into a string, so that a whole sequence is compared at once. The
 * last tests follow notifications from the dataset through a data source to its links, including
 * when one of the three is destroyed first.
 */
#include "data/clientdataset.h"
#include "data/datasource.h"
#include "data/errors.h"
#include "data/textcodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace varnok::data;

namespace {

Value text(const char* utf8) { return Value::fromBytes(toBig5(QString::fromUtf8(utf8))); }

// A small table of documents, loaded as a file would be.
void loadDocs(ClientDataSet& ds, int n)
{
    // Row i carries the ID DOCi and the quantity i, so a test can tell rows apart by either field.
    // With n = 0 the dataset is open but empty.
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({text(("DOC" + std::to_string(i)).c_str()), Value::fromDouble(i)});
    // The third argument is the display label, which appears in the message for a missing value;
    // the fourth makes ID required.
    ds.loadData({FieldDef::text("ID", 20, QString::fromUtf8("單號"), true), FieldDef::number("QTY")}, std::move(rows));
}

// Records every event and state report, in order.
struct Recorder : DataLink {
    std::vector<std::string> events;
    ClientDataSet& ds;
    DataSource src;
    // The handlers installed here capture this, so the recorder has to stay at its address while
    // the dataset can still raise events.
    explicit Recorder(ClientDataSet& d) : ds(d)
    {
        auto on = [this](const char* name) { return [this, name](ClientDataSet&) { events.push_back(name); }; };
        ds.afterOpen = on("afterOpen");
        ds.onNewRecord = on("newRecord");
        ds.afterInsert = on("afterInsert");
        ds.afterScroll = on("afterScroll");
        ds.beforePost = on("beforePost");
        ds.afterPost = on("afterPost");
        ds.afterCancel = on("afterCancel");
        ds.beforeDelete = on("beforeDelete");
        ds.afterDelete = on("afterDelete");
        src.onStateChange = [this](DataSource& s) {
            // Indexed by the numeric value of DataSetState, so the names must stay in the order of
            // that enum.
            static const char* names[] = {"inactive", "browse", "edit", "insert"};
            events.push_back(std::string("state:") + names[static_cast<int>(s.state())]);
        };
        src.setDataSet(&ds);
        // Drops whatever attaching the source reported, so the first take() starts with the test's
        // own operations.
        events.clear();
    }
    // Joins the recorded names with spaces and empties the list, so a comparison covers just what
    // happened since the previous call.
    std::string take()
    {
        std::string out;
        for (auto& e : events)
            out += (out.empty() ? "" : " ") + e;
        events.clear();
        return out;
    }
};

} // namespace

TEST(ClientDataSet, EventOrderOfEachOperation)
{
    ClientDataSet ds("CDS");
    Recorder r(ds);
    loadDocs(ds, 3);
    EXPECT_EQ(r.take(), "state:browse afterOpen afterScroll");

    ds.insert();
    // The state is already insert when onNewRecord runs, which lets that handler fill in default
    // values.
    EXPECT_EQ(r.take(), "state:insert newRecord afterInsert afterScroll");
    ds.fieldByName("ID").setAsString("NEW");
    ds.post();
    // beforePost comes ahead of the change to browse, while the row can still be written.
    EXPECT_EQ(r.take(), "beforePost state:browse afterPost");

    ds.edit();
    ds.cancel();
    // Cancelling an edit stays on the same row and reports no scroll; cancelling an insert, next,
    // removes the current row and does.
    EXPECT_EQ(r.take(), "state:edit state:browse afterCancel");

    ds.insert();
    // Discards the events of the insert, which were checked above, so the next comparison sees the
    // cancel alone.
    r.take();
    ds.cancel();
    EXPECT_EQ(r.take(), "state:browse afterCancel afterScroll");

    ds.deleteRecord();
    // A delete in browse state reports no change of state, just its own two events and the scroll
    // to another row.
    EXPECT_EQ(r.take(), "beforeDelete afterDelete afterScroll");

    ds.insert();
    r.take();
    ds.deleteRecord(); // deleting a new row only cancels it
    EXPECT_EQ(r.take(), "state:browse afterCancel afterScroll");

    ds.next();
    EXPECT_EQ(r.take(), "afterScroll");
}

TEST(ClientDataSet, NewRecordFailureDropsTheRowAndReturnsToThePreviousOne)
{
    ClientDataSet ds;
    loadDocs(ds, 3);
    // Moves to DOC2, so that going back to the previous row can be told from simply landing on the
    // first one.
    ds.next();
    // The handler throws from inside insert(), after the new row has been added. The exception
    // must reach the caller, but the row must go, the state must return to browse and the cursor
    // to DOC2.
    ds.onNewRecord = [](ClientDataSet&) { throw std::runtime_error("numbering failed"); };
    EXPECT_THROW(ds.insert(), std::runtime_error);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName("ID").asString(), "DOC2");
}

TEST(ClientDataSet, CancelledInsertReturnsToTheRowThatWasCurrent)
{
    // insert puts the new row before the current one and append puts it at the end, next to DOC3.
    // Going back to DOC2 in both cases shows that the earlier position is remembered and not taken
    // from the new row's neighbour.
    for (bool append : {false, true}) {
        ClientDataSet ds;
        loadDocs(ds, 3);
        ds.next();
        append ? ds.append() : ds.insert();
        EXPECT_EQ(ds.recordCount(), 4);
        ds.cancel();
        EXPECT_EQ(ds.recordCount(), 3);
        EXPECT_EQ(ds.fieldByName("ID").asString(), "DOC2") << (append ? "append" : "insert");
    }
}

TEST(ClientDataSet, MovingPostsAModifiedRowAndCancelsAnUntouchedOne)
{
    ClientDataSet ds;
    loadDocs(ds, 2);
    // Values set in onNewRecord count as defaults and do not mark the row as modified, so the
    // first next() drops it and the count stays at 2.
    ds.onNewRecord = [](ClientDataSet& d) { d.fieldByName("QTY").setAsFloat(7); };
    ds.insert(); // defaults only: not modified
    ds.next();
    EXPECT_EQ(ds.recordCount(), 2);

    ds.insert();
    ds.fieldByName("ID").setAsString("X");
    ds.next();
    EXPECT_EQ(ds.recordCount(), 3);
    // One change, not two: the insert that was cancelled leaves nothing in the change log.
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST(ClientDataSet, FieldsRefuseWritesOutsideEditAndValidateSeesTheNewValue)
{
    // The dataset gets a name here because error messages begin with it.
    ClientDataSet ds("CDS_PTMaster");
    loadDocs(ds, 1);
    try {
        ds.fieldByName("ID").setAsString("X");
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_STREQ(e.what(), "CDS_PTMaster: Dataset not in edit or insert mode");
    }
    // Posting in browse state is an error too, not a call without effect.
    EXPECT_THROW(ds.post(), DataSetError);

    Field& id = ds.fieldByName("ID");
    QString seen;
    // The handler runs when the field already shows the new value, and it may write to other
    // fields of the same row. If it throws, the field goes back to its former value: after BAD is
    // refused, it reads GOOD again.
    id.onValidate = [&](Field& f) {
        seen = f.asString();
        if (seen == "BAD")
            throw std::runtime_error("refused");
        f.dataSet().fieldByName("QTY").setAsFloat(99);
    };
    ds.edit();
    id.setAsString("GOOD");
    EXPECT_EQ(seen, "GOOD");
    EXPECT_EQ(ds.fieldByName("QTY").asFloat(), 99);
    EXPECT_THROW(id.setAsString("BAD"), std::runtime_error);
    EXPECT_EQ(id.asString(), "GOOD");
}

TEST(ClientDataSet, TextIsCutToTheWidthAtAWholeCharacter)
{
    ClientDataSet ds;
    // The width of 5 counts bytes in the code page, where each of these Chinese characters takes
    // two. Cutting 盤點單 at 5 would split the third character, so 4 bytes remain.
    ds.loadData({FieldDef::text("C", 5)}, {});
    ds.append();
    ds.field(0).setAsString(QString::fromUtf8("盤點單")); // 6 bytes
    EXPECT_EQ(ds.field(0).asString(), QString::fromUtf8("盤點"));
    // With the one-byte "a" in front, two whole characters fit exactly: 1 + 2 + 2 = 5.
    ds.field(0).setAsString(QString::fromUtf8("a盤點單"));
    EXPECT_EQ(ds.field(0).value().bytes().size(), 5u);
}

TEST(ClientDataSet, RequiredFieldIsCheckedAfterBeforePost)
{
    ClientDataSet ds;
    loadDocs(ds, 0);
    bool beforePost = false;
    // The required check has to come after this handler, so that a handler can still supply the
    // missing value, such as a document number.
    ds.beforePost = [&](ClientDataSet&) { beforePost = true; };
    ds.append();
    ds.fieldByName("QTY").setAsFloat(1);
    try {
        ds.post();
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Field '單號' must have a value"));
    }
    EXPECT_TRUE(beforePost);
    // A refused post leaves the row in insert state with its values, so the field can be filled in
    // and the post repeated.
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

TEST(ClientDataSet, CancelUpdatesRestoresRowsAndOrder)
{
    ClientDataSet ds;
    loadDocs(ds, 4);
    ds.next();
    // After the delete the cursor stands on the row that followed, so the edit below goes to DOC3.
    ds.deleteRecord(); // DOC2
    ds.edit();
    ds.fieldByName("QTY").setAsFloat(30); // DOC3
    ds.post();
    ds.first();
    ds.insert();
    ds.fieldByName("ID").setAsString("NEW");
    ds.post();
    // One delete, one edit and one insert. Posting an edit of a loaded row counts as a single
    // change.
    EXPECT_EQ(ds.changeCount(), 3);
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    // The IDs are collected in cursor order, so the test also fails if DOC2 comes back anywhere
    // but between DOC1 and DOC3.
    std::vector<QString> ids;
    for (ds.first(); !ds.eof(); ds.next())
        ids.push_back(ds.fieldByName("ID").asString() + "=" + ds.fieldByName("QTY").asString());
    EXPECT_EQ(ids, (std::vector<QString>{"DOC1=1", "DOC2=2", "DOC3=3", "DOC4=4"}));
}

TEST(ClientDataSet, ARowsValuesInOnePassAreItsCells)
{
    ClientDataSet ds;
    loadDocs(ds, 3);
    ds.next();
    ds.edit();
    ds.fieldByName("QTY").setAsFloat(20);
    ds.post(); // DOC2 unpacked and changed
    ds.last();
    ds.edit();
    ds.fieldByName("ID").setAsString("EDITED"); // DOC3 in its edit buffer
    ds.append();                                 // a new row, no cells yet (DOC3 posted)
    // Reads the row cell by cell through cell(), as the reference that rowValues() has to match.
    auto cells = [&](int row) {
        std::vector<Value> v;
        for (int f = 0; f < ds.fieldCount(); ++f)
            v.push_back(ds.cell(row, f));
        return v;
    };
    struct Case {
        const char* name;
        int row;
    };
    for (const Case& c : {Case{"a packed row", 0}, Case{"a changed row", 1}, Case{"a posted edit", 2},
                          Case{"the row being inserted", 3}}) {
        EXPECT_EQ(ds.rowValues(c.row), cells(c.row)) << c.name;
        // The size is checked as well, because two empty results would also compare equal.
        EXPECT_EQ(ds.rowValues(c.row).size(), 2u) << c.name;
    }
    EXPECT_EQ(ds.rowValues(1)[1].toDouble(), 20);
    EXPECT_EQ(ds.rowValues(2)[0], text("EDITED"));
    ds.fieldByName("ID").setAsString("NEW");
    EXPECT_EQ(ds.rowValues(3)[0], text("NEW")) << "the row being inserted shows its edit buffer";
    // The dataset has four rows here, the pending insert included, so 4 is the first index past
    // the end. Indexes out of range give an empty list and not an error.
    EXPECT_TRUE(ds.rowValues(4).empty());
    EXPECT_TRUE(ds.rowValues(-1).empty());
}

TEST(ClientDataSet, LookupAndLocate)
{
    ClientDataSet ds;
    loadDocs(ds, 5);
    EXPECT_EQ(ds.lookup("ID", text("DOC4"), "QTY").toDouble(), 4);
    EXPECT_TRUE(ds.lookup("ID", text("doc4"), "QTY").isNull()); // letter case counts
    ds.append();
    ds.fieldByName("ID").setAsString("DOC9");
    // the lookup ends the insert first, posting it, so the new row is found
    EXPECT_FALSE(ds.lookup("ID", text("DOC9"), "ID").isNull());
    // The insert happens at the first row, so the new DOC4 with quantity 40 stands ahead of the
    // loaded one with quantity 4.
    ds.first();
    ds.insert();
    ds.fieldByName("ID").setAsString("DOC4");
    ds.fieldByName("QTY").setAsFloat(40);
    ds.post(); // now two rows carry DOC4; the first in order wins
    EXPECT_EQ(ds.lookup("ID", text("DOC4"), "QTY").toDouble(), 40);

    // Locating the row that is already current still reports a scroll, hence two. A search that
    // finds nothing returns false and leaves the cursor on DOC3.
    int scrolls = 0;
    ds.afterScroll = [&](ClientDataSet&) { ++scrolls; };
    EXPECT_TRUE(ds.locate("ID", text("DOC3")));
    EXPECT_TRUE(ds.locate("ID", text("DOC3")));
    EXPECT_EQ(scrolls, 2);
    EXPECT_FALSE(ds.locate("ID", text("NONE")));
    EXPECT_EQ(ds.fieldByName("ID").asString(), "DOC3");
}

TEST(ClientDataSet, InsertingAtTheSamePlaceKeepsReverseOrder)
{
    ClientDataSet ds;
    loadDocs(ds, 0);
    // There is no post in the loop: insert() first posts the modified row still pending, then
    // places the new one before it. The last row, 999, is posted by first() below, and 0 ends up
    // at the end.
    for (int i = 0; i < 1000; ++i) {
        ds.insert();
        ds.fieldByName("ID").setAsString(QString::number(i));
    }
    ds.first();
    EXPECT_EQ(ds.recordCount(), 1000);
    EXPECT_EQ(ds.fieldByName("ID").asString(), "999");
    ds.last();
    EXPECT_EQ(ds.fieldByName("ID").asString(), "0");
}

TEST(ClientDataSet, DisabledControlsHearOneChangeWhenEnabled)
{
    ClientDataSet ds;
    loadDocs(ds, 3);
    struct Count : DataLink {
        int changes = 0, updates = 0;
        void dataSetChanged() override { ++changes; }
        void rowUpdated(int) override { ++updates; }
    } link;
    // The dataset is set before the link is added, and the counters are not reset afterwards, so
    // the counts cover the link's whole life.
    DataSource src;
    src.setDataSet(&ds);
    src.addLink(&link);
    ds.disableControls();
    // Three rows are visited, edited and posted while notifications are held back;
    // enableControls() then sends a single dataSetChanged in place of the separate row updates.
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.fieldByName("QTY").setAsFloat(0);
        ds.post();
    }
    EXPECT_EQ(link.updates, 0);
    ds.enableControls();
    EXPECT_EQ(link.changes, 1);
}

// Either end of a binding may go first, as a model may go before its view: the link, the
// source and the dataset each leave the others without a dangling end, and nothing tells the
// source's owner (it may be going too).
TEST(DataSource, EitherEndMayGoFirst)
{
    struct Link : DataLink {
        int detached_ = 0, scrolls = 0;
        void detached() override { ++detached_; }
        void scrolled() override { ++scrolls; }
    };
    enum class First { Link, Source, DataSet };
    for (First first : {First::Link, First::Source, First::DataSet}) {
        SCOPED_TRACE(static_cast<int>(first));
        // The three objects are held by pointer so that each case can destroy them in its own
        // order.
        auto ds = std::make_unique<ClientDataSet>();
        loadDocs(*ds, 3);
        auto src = std::make_unique<DataSource>();
        int ownerTold = 0;
        src->onStateChange = [&](DataSource&) { ++ownerTold; };
        src->onDataChange = [&](DataSource&, const Field*) { ++ownerTold; };
        src->setDataSet(ds.get());
        auto link = std::make_unique<Link>();
        link->setDataSource(src.get());
        // Binding may already have told the owner something; the count starts again so that it
        // shows just what the destruction and the later moves cause.
        ownerTold = 0;
        switch (first) {
        case First::Link:
            link.reset();
            ds->next(); // the source tells its links: none
            // The source still serves its owner without links: the move is reported once through
            // onDataChange.
            EXPECT_EQ(ownerTold, 1);
            src.reset();
            break;
        case First::Source:
            src.reset();
            // The link learns that its source is gone through one detached() call and a cleared
            // pointer, and the later move of the dataset no longer reaches it.
            EXPECT_EQ(link->dataSource(), nullptr);
            EXPECT_EQ(link->detached_, 1);
            ds->next(); // the dataset tells its sources: none
            EXPECT_EQ(link->scrolls, 0);
            break;
        case First::DataSet:
            ds.reset();
            EXPECT_EQ(src->dataSet(), nullptr);
            EXPECT_EQ(src->state(), DataSetState::Inactive);
            // The link stays bound to the source, which has merely lost its dataset. That is why
            // detached() comes twice in this case, once for the dataset and once more when the
            // source itself goes.
            EXPECT_EQ(link->dataSource(), src.get());
            EXPECT_EQ(link->activeDataSet(), nullptr);
            EXPECT_EQ(link->detached_, 1);
            EXPECT_EQ(ownerTold, 0);
            src.reset();
            EXPECT_EQ(link->detached_, 2);
            break;
        }
    }
}
