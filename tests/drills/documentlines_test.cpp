// What the workstation drills met, each alone on an embedded database: the window shows a
// document over its own lines, and a post never stores lines without their document.
#include "data/firebird/fb.h"
#include "tests/forms/count/countfixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <span>
#include <thread>

using namespace varnok;
using test::big5;

namespace {

const char* const kNumbers[] = {"202612010001", "202612020001", "202612030001"};

QString number(forms::TFormVarnok& f)
{
    return f.CDS_PTMaster.fieldByName("MASTERBILLID").asString();
}

QString lineOf(const char* number)
{
    return QStringLiteral("L") + number;
}

// Documents as the window writes them (changed today by U01), each with one line "L" + its
// number; the window shows document `row`.
std::unique_ptr<forms::TFormVarnok> openOnDocuments(test::CountHost& host, int documents, int row)
{
    for (const char* n : std::span(kNumbers, static_cast<std::size_t>(documents))) {
        host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, CHG_DATE, CHG_USER) "
                  "values (?, '2026/12/01', '2026/12/22', 'U01')",
                  {big5(n)});
        host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, ?)", {big5(n), big5(lineOf(n))});
    }
    auto f = host.open();
    for (int i = 0; i < row; ++i)
        QTest::mouseClick(f->dbSBtnNext, Qt::LeftButton);
    EXPECT_EQ(number(*f), kNumbers[row]);
    return f;
}

// The lines the window holds are those of the document it shows, and an edit posted now
// leaves every line where it was.
void expectLinesFollow(test::CountHost& host, forms::TFormVarnok& f, test::ScriptedMessages& boxes, int documents)
{
    for (int r = 0; r < f.CDS_PTSUB.recordCount(); ++r)
        EXPECT_EQ(data::fromBig5(f.CDS_PTSUB.cell(r, 0).bytes()), number(f)) << "a line of another document";
    test::key(&f, Qt::Key_F7);
    test::key(&f, Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    for (const char* n : std::span(kNumbers, static_cast<std::size_t>(documents))) {
        const QString stored = host.scalar("select MASTERBILLID as V from PT_SUB where PROD_ID = ?", {big5(lineOf(n))});
        EXPECT_TRUE(stored.isEmpty() || stored == n) << lineOf(n).toStdString() << " moved to " << stored.toStdString();
    }
}

struct Case {
    const char* name;
    int documents;
    int row;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedDelete : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(RefusedDelete, StaysOnTheDocumentWithItsLines)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("refuseddelete"));
    auto f = openOnDocuments(host, GetParam().documents, GetParam().row);
    // Another workstation changes the document meanwhile: the server refuses the delete.
    host.exec("update PT_MASTER set PUT_IT = 'THEIRS' where MASTERBILLID = ?", {big5(number(*f))});
    boxes.answer(platform::MessageButton::Yes);
    test::key(f.get(), Qt::Key_F6);
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("資料已被其他人修改或刪除")) << shown[1].toStdString();
    EXPECT_EQ(number(*f), kNumbers[GetParam().row]);
    expectLinesFollow(host, *f, boxes, GetParam().documents);
}

INSTANTIATE_TEST_SUITE_P(Drill, RefusedDelete,
                         ::testing::Values(Case{"FirstOfTwo", 2, 0}, Case{"MiddleOfThree", 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A document deleted before the current one moves every row up: a refresh that kept the row
// position showed the next header over these lines, and the next post moved them to it.
TEST(RefreshButton, AfterAnotherWorkstationDeletedADocumentTheLinesFollow)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("refresh"));
    auto f = openOnDocuments(host, 3, 1);
    host.exec("delete from PT_MASTER where MASTERBILLID = ?", {big5(kNumbers[0])});
    QTest::mouseClick(f->dbSBtnRefresh, Qt::LeftButton);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    expectLinesFollow(host, *f, boxes, 3);
}

// The change date and user a post sets are those already stored: the header sends no statement,
// and only the lines would go, without their document.
TEST(DeletedMeanwhile, APostThatChangesOnlyLinesIsRefused)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("deletedmeanwhile"));
    auto f = openOnDocuments(host, 2, 0);
    host.exec("delete from PT_MASTER where MASTERBILLID = ?", {big5(kNumbers[0])});
    test::key(f.get(), Qt::Key_F7);
    f->CDS_PTSUB.append();
    f->CDS_PTSUB.fieldByName("PROD_ID").setAsString("ADDED");
    test::key(f.get(), Qt::Key_F8);
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u) << "told saved";
    EXPECT_TRUE(shown[0].contains("資料已被其他人修改或刪除")) << shown[0].toStdString();
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where PROD_ID = 'ADDED'"), "0");
}

// Another workstation's delete of the document is still uncommitted when the post begins: a
// post that only looked for its header would find it, store the lines and then lose them to
// the delete, leaving them without a document.
TEST(DeletedMeanwhile, APostWhileAnotherWorkstationDeletesTheDocumentIsRefused)
{
    using namespace std::chrono_literals;
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("deleting"));
    auto f = openOnDocuments(host, 2, 0);
    fb::Attachment other = fb::Attachment::connect(test::embeddedParams(host.database()));
    fb::Transaction deleting(other);
    fb::Statement(other, deleting, "delete from PT_MASTER where MASTERBILLID = ?").execute(deleting, {big5(kNumbers[0])});
    test::key(f.get(), Qt::Key_F7);
    f->CDS_PTSUB.append();
    f->CDS_PTSUB.fieldByName("PROD_ID").setAsString("ADDED");
    // The delete commits well after the post has begun, whether the post waits for it or not.
    std::thread committer([&deleting] {
        std::this_thread::sleep_for(500ms);
        deleting.commit();
    });
    test::key(f.get(), Qt::Key_F8);
    committer.join();
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u) << "told saved";
    EXPECT_TRUE(shown[0].contains("資料已被其他人修改或刪除")) << shown[0].toStdString();
    EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where PROD_ID = 'ADDED'"), "0");
}
