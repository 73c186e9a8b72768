// The dialog as the clerk sees it: files added, the records and the lines left out side by
// side, confirmation before an upload is taken twice, OK writing the records.
#include "data/cds/io.h"
#include "terminal/importdialog.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/tempdir.h"
#include "tests/terminal/terminaltest.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace varnok;
using platform::MessageButton;

namespace {

// Flattens a model into its display texts, with the column headings as row 0. One comparison then
// checks captions, order and cells, and a model of two records gives three rows.
std::vector<std::vector<QString>> table(const QAbstractItemModel& m)
{
    std::vector<std::vector<QString>> rows;
    std::vector<QString> header;
    for (int c = 0; c < m.columnCount(); ++c)
        header.push_back(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    rows.push_back(header);
    for (int r = 0; r < m.rowCount(); ++r) {
        std::vector<QString> row;
        for (int c = 0; c < m.columnCount(); ++c)
            row.push_back(m.data(m.index(r, c), Qt::DisplayRole).toString());
        rows.push_back(row);
    }
    return rows;
}

// dir must stay declared before folder, whose initializer reads it. The tests declare the Host
// before the dialog, so the folder outlives the dialog that works in it.
struct Host {
    test::TempDir dir{"pt600-dialog"};
    std::string folder = dir.withSeparator();

    QString file(const std::string& name, const std::string& bytes) const
    {
        test::writeFile(dir / name, bytes);
        return QString::fromStdString((dir / name).string());
    }
    // Each call opens a new dialog on the same folder, so a second one can know about earlier
    // uploads only from what the first left on disk.
    std::unique_ptr<terminal::ImportDialog> dialog() const
    {
        terminal::DriverSettings s;
        s.read.layout = terminal::layoutForClass(2);
        auto d = std::make_unique<terminal::ImportDialog>(folder, s);
        d->show();
        return d;
    }
};

} // namespace

TEST(Dialog, ShowsEveryRecordAndEveryLineLeftOutThenWritesTheRecords)
{
    Host host;
    test::ScriptedMessages boxes;
    auto d = host.dialog();
    QString a = host.file("a.csv", "A01-02,A010001,12\nA01-02,,5\nA01-03,A010002,3\n");
    QString b = host.file("b.csv", test::big5("PROD_ID,儲位,備註\nA020001,A02-02,冷藏\nA020002,A02-02\n"));
    EXPECT_EQ(d->addFiles({a, b}), 2);
    EXPECT_TRUE(boxes.shown().empty());

    using T = std::vector<std::vector<QString>>;
    EXPECT_EQ(table(*d->recordsModel()), (T{
        {"行號", "檔案", "儲位", "商品編號", "數量", "備註"},
        {"1", "a.csv", "A01-02", "A010001", "12", ""},
        {"3", "a.csv", "A01-03", "A010002", "3", ""},
        {"2", "b.csv", "A02-02", "A020001", "", "冷藏"},
    }));
    T rejects = table(*d->rejectsModel());
    // The heading and one rejected line from each file.
    ASSERT_EQ(rejects.size(), 3u);
    EXPECT_EQ(rejects[0], (std::vector<QString>{"行號", "檔案", "原因", "內容"}));
    EXPECT_EQ(rejects[1], (std::vector<QString>{"2", "a.csv", "缺少商品編號", "A01-02,,5"}));
    EXPECT_EQ(rejects[2][0], "3");
    EXPECT_EQ(rejects[2][1], "b.csv");
    EXPECT_TRUE(rejects[2][2].startsWith("欄位數不符"));
    EXPECT_EQ(d->findChild<QListWidget*>("files")->count(), 2);

    QPushButton* ok = d->findChild<QPushButton*>("okButton");
    ASSERT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    cds::Packet p = cds::readPacketFile(host.folder + "temppdt.dat");
    // The records file puts the product before the location, unlike the dialog's table, and a
    // column that an upload lacks is written as null rather than as empty text.
    EXPECT_EQ(test::fieldNames(p), (std::vector<std::string>{"PROD_ID", "PUT_ID", "QTY", "備註"}));
    EXPECT_EQ(test::recordRows(p), (std::vector<std::vector<std::string>>{
        {"A010001", "A01-02", "12", "<null>"},
        {"A010002", "A01-03", "3", "<null>"},
        {"A020001", "A02-02", "<null>", "冷藏"},
    }));
}

TEST(Dialog, AnUploadTakenBeforeIsAddedOnlyWhenTheClerkConfirms)
{
    Host host;
    test::ScriptedMessages boxes;
    QString a = host.file("a.csv", "A01-02,A010001,12\n");
    QString copy = host.file("copy.csv", "A01-02,A010001,12\n");
    {
        // The scope destroys the first dialog before the second opens, so the second question
        // rests on the finished import and not on a list still open.
        auto d = host.dialog();
        ASSERT_EQ(d->addFiles({a}), 1);
        EXPECT_EQ(d->addFiles({copy}), 0); // the same content again: the scripted clerk says no
        ASSERT_EQ(boxes.shown().size(), 1u);
        // take() also empties the list, so the next size check counts new boxes alone.
        EXPECT_TRUE(boxes.take()[0].contains("內容相同"));
        d->findChild<QPushButton*>("okButton")->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);
    }
    auto d = host.dialog();
    // Only a.csv was imported; copy.csv is recognised by its content, not its name.
    EXPECT_EQ(d->addFiles({copy}), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.take()[0].contains("轉入過"));
    EXPECT_FALSE(d->findChild<QPushButton*>("okButton")->isEnabled());
    // Queued for the next box; until here the script was empty and the answer No.
    boxes.answer(MessageButton::Yes);
    EXPECT_EQ(d->addFiles({copy}), 1);
    EXPECT_EQ(d->recordCount(), 1u);
}

TEST(Dialog, AFileThatCannotBeReadIsReportedAndNotAdded)
{
    Host host;
    test::ScriptedMessages boxes;
    auto d = host.dialog();
    QString header = host.file("header.csv", "PROD_ID,PROD_ID\nA,B\n");
    EXPECT_EQ(d->addFiles({QString::fromStdString(host.folder + "missing.csv"), header}), 0);
    std::vector<QString> texts = boxes.take();
    // One box for each failed file, in the order they were passed.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].contains("missing.csv") && texts[0].contains("找不到檔案")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("header.csv") && texts[1].contains("重複")) << texts[1].toStdString();
    EXPECT_TRUE(d->uploads().empty());
}
