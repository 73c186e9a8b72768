/*
 * Checks how a window reads its rights from Power.dat and what it does when the value, the row,
 * the column or the whole file is missing. Each test sets up a Host, which points the host folder
 * at a temporary directory, writes the permission file there and then opens the window, in that
 * order, because the rights are loaded while the window is created. The outcome is read from the
 * table's state, from GetPowerValue and from the boxes shown.
 */
#include "data/cds/io.h"
#include "data/textcodec.h"
#include "forms/base/formbasedata.h"
#include "settings/hostfolder.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempdir.h"
#include "tests/support/windows.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace varnok;

namespace {

// A data-entry window over an in-memory table that loads its permissions from the host
// folder's Power.dat, as every window does.
class Form : public forms::TFormBaseData {
public:
    Form()
    {
        // The name the rows below must carry to apply to this window.
        setObjectName("FormVarnok");
        table.loadData({data::FieldDef::text("ID", 10)}, {{data::Value::fromBytes("A")}, {data::Value::fromBytes("B")}});
        DataSource1.setDataSet(&table);
    }
    data::ClientDataSet table{"CDS_Table"};
};

using Cell = std::optional<int>; // empty: a null right

// Power.dat with the given rows (form name, then the rights of `columns`).
void writePower(const test::TempDir& host, const std::vector<std::string>& columns,
                const std::vector<std::pair<std::string, std::vector<Cell>>>& rows)
{
    // The name column comes first and the rights follow in the order of columns. Rights are
    // matched by position, so each row needs as many cells as there are columns.
    cds::Packet p;
    p.fields.push_back(cds::Field::text("Form_name", 30));
    for (const auto& c : columns)
        p.fields.push_back(cds::Field::integer(c));
    for (const auto& [name, rights] : rows) {
        cds::Row row{cds::Cell::text(name)};
        // An empty optional becomes a default-made cell, which is stored as null and not as 0.
        for (Cell c : rights)
            row.push_back(c ? cds::Cell::integer(*c) : cds::Cell());
        p.rows.push_back(row);
    }
    cds::writeBinaryFile(p, (host / "Power.dat").string());
}

const std::vector<std::string> kRights{"S_INSERT", "S_DELETE", "S_EDIT", "S_POST", "S_BROWSE", "S_PRINT"};

// The override is global, so it is cleared again for the tests that follow. The destructor body
// runs before dir is destroyed, so the setting does not outlast the directory it names.
struct Host {
    test::TempDir dir{"varnok-power"};
    Host() { settings::overrideHostFolderForTesting(dir.withSeparator()); }
    ~Host() { settings::overrideHostFolderForTesting({}); }
};

// Showing the window also runs its browse check, so boxes from that check are already there when
// this returns.
std::unique_ptr<Form> openForm()
{
    auto f = forms::TFormBaseData::create<Form>();
    test::showActive(f.get());
    return f;
}

} // namespace

TEST(Permissions, OnlyTheValueOneGrants)
{
    struct Case {
        Cell insert;
        bool granted;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        // A new folder for each case, so no case can read the file of the one before.
        Host host;
        writePower(host.dir, kRights, {{"FormVarnok", {c.insert, 1, 1, 1, 1, 1}}});
        test::ScriptedMessages boxes;
        auto f = openForm();
        QTest::keyClick(f.get(), Qt::Key_F5);
        // The number in the failure text is the stored value; 99 stands for null.
        EXPECT_EQ(f->table.state() == data::DataSetState::Insert, c.granted) << (c.insert ? *c.insert : 99);
        EXPECT_EQ(boxes.take(), c.granted ? std::vector<QString>{} : std::vector<QString>{"權限不足...!"});
    }
}

TEST(Permissions, TheFirstRowWithExactlyTheWindowsNameDecides)
{
    Host host;
    // Rows one and three would both give 1 for S_INSERT. The expected 0 therefore proves two
    // things: the name is compared with case, and of two equal names the first one wins.
    writePower(host.dir, kRights,
               {{"formvarnok", {1, 1, 1, 1, 1, 1}}, {"FormVarnok", {0, 1, 1, 1, 1, 1}}, {"FormVarnok", {1, 1, 1, 1, 1, 1}}});
    test::ScriptedMessages boxes;
    auto f = openForm();
    EXPECT_EQ(f->GetPowerValue("FormVarnok", "S_INSERT"), 0);
    EXPECT_EQ(f->GetPowerValue("FormVarnok", "S_DELETE"), 1);
    // A name that matches no row gives 0, a plain refusal without a box.
    EXPECT_EQ(f->GetPowerValue("FORMVARNOK", "S_DELETE"), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Permissions, WithoutAPermissionTableNothingGatedRuns)
{
    Host host; // no Power.dat
    test::ScriptedMessages boxes;
    auto f = openForm();
    std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u); // the creation step, then the browse check at show
    EXPECT_TRUE(shown[0].contains("無法開啟檔案") && shown[0].contains("Power.dat")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "CDS_Power: 資料尚未開啟，無法執行這項操作..!");
    // The failed browse check is an error and not a refusal, so Timer1 is not started and the
    // window stays up for the keys below.
    EXPECT_FALSE(f->Timer1->isActive());
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"CDS_Power: 資料尚未開啟，無法執行這項操作..!"});
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);
    // Cancel and Close are never gated.
    f->table.edit();
    QTest::keyClick(f.get(), Qt::Key_F9);
    EXPECT_EQ(f->table.state(), data::DataSetState::Browse);
    EXPECT_TRUE(boxes.take().empty());
}

TEST(Permissions, ARightMissingFromTheTableIsAnError)
{
    Host host;
    // S_PRINT is left out of the columns and the row alike. Nothing complains while the window
    // opens; the gap shows only when F2 asks for that right.
    writePower(host.dir, {"S_INSERT", "S_DELETE", "S_EDIT", "S_POST", "S_BROWSE"}, {{"FormVarnok", {1, 1, 1, 1, 1}}});
    test::ScriptedMessages boxes;
    auto f = openForm();
    QTest::keyClick(f.get(), Qt::Key_F2);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"CDS_Power: 找不到欄位「S_PRINT」..!"});
}

TEST(Permissions, AWindowWithoutARowFadesOutAfterASecond)
{
    Host host;
    writePower(host.dir, kRights, {{"FormOther", {1, 1, 1, 1, 1, 1}}});
    test::ScriptedMessages boxes;
    // Not openForm, because exec has to show the window itself and returns once the fade has
    // closed it.
    auto f = forms::TFormBaseData::create<Form>();
    EXPECT_EQ(f->exec(), QDialog::Rejected);
    EXPECT_EQ(f->fadeSteps().size(), 25u);
    // The window is left at the value of the last fade step.
    EXPECT_EQ(f->alphaBlendValue(), 5);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Permissions, ChangesToTheTableTakeEffectInTheNextWindow)
{
    Host host;
    writePower(host.dir, kRights, {{"FormVarnok", {1, 1, 1, 1, 1, 1}}});
    test::ScriptedMessages boxes;
    auto first = openForm();
    // Replaces the file while the first window is open. That window goes on with the rights it
    // loaded, so a right taken away here still reads 1 there and 0 in a window opened afterwards.
    writePower(host.dir, kRights, {{"FormVarnok", {0, 1, 1, 1, 1, 1}}});
    EXPECT_EQ(first->GetPowerValue("FormVarnok", "S_INSERT"), 1);
    auto second = openForm();
    EXPECT_EQ(second->GetPowerValue("FormVarnok", "S_INSERT"), 0);
}
