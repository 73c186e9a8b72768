/*
 * Drives the count window against a Firebird server, and for comparison an embedded file, to check
 * what several posts or one bad line do to the stored documents. The windows are worked by keys
 * and through their datasets, and the outcome is read back through CountHost's separate
 * connection, which sees committed rows only. The server's password has to be in the environment
 * before a window or that connection opens.
 */
#include "tests/forms/count/countfixture.h"

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;

// Two workstations on the shared server number documents of one date.
TEST(CountServer, TwoWorkstationsPostingOneDateGetTwoNumbers)
{
    test::ScriptedMessages boxes;
    std::string db = test::freshServerDatabase("twonumbers");
    fb::ConnectParams p = test::serverParams(db);
    // CountHost takes a user but no password, so the password goes through ISC_PASSWORD, which the
    // Firebird client reads when it connects. It is unset at the end so that later tests in the
    // process do not inherit it.
    setenv("ISC_PASSWORD", p.password.c_str(), 1);
    test::CountHost host(db, {"FormVarnok"}, p.user);
    auto a = host.open();
    auto b = host.open();
    test::key(a.get(), Qt::Key_F5);
    test::key(b.get(), Qt::Key_F5);
    // Nothing is posted yet, so both windows propose the same number. It is settled at the save:
    // the first F8 stores 0001, and the second finds it taken and stores 0002.
    EXPECT_EQ(a->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220001");
    EXPECT_EQ(b->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220001");
    for (auto* w : {a.get(), b.get()}) {
        w->CDS_PTSUB.append();
        // The product names the window it came from, so the queries below show whose lines went
        // under which number.
        w->CDS_PTSUB.fieldByName("PROD_ID").setAsString(w == a.get() ? "FROM-A" : "FROM-B");
    }
    test::key(a.get(), Qt::Key_F8);
    test::key(b.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(host.scalar("select PROD_ID as V from PT_SUB where MASTERBILLID = '202612220001'"), "FROM-A");
    EXPECT_EQ(host.scalar("select PROD_ID as V from PT_SUB where MASTERBILLID = '202612220002'"), "FROM-B");
    unsetenv("ISC_PASSWORD");
}

// The lines of a large document go to a server in blocks, to an embedded file one by one; one
// line refused, inside a block or among the last lines, still fails the whole post with that
// line's own refusal, and nothing of the new document is stored.
TEST(CountServer, ALineRefusedAmongManyStoresNothingOfTheNewDocument)
{
    for (const bool server : {true, false})
        for (const char* refused : {"P0040", "P0098"}) {
            SCOPED_TRACE(std::string(server ? "server, " : "embedded, ") + refused);
            test::ScriptedMessages boxes;
            const std::string db = server ? test::freshServerDatabase("refusedline") : test::freshDatabase("refusedline");
            const fb::ConnectParams p = server ? test::serverParams(db) : fb::ConnectParams{};
            if (server)
                setenv("ISC_PASSWORD", p.password.c_str(), 1);
            test::CountHost host(db, {"FormVarnok"}, p.user);
            // Added before the window opens. The products run from P0001 to P0100, so exactly one
            // of the hundred lines breaks the constraint.
            host.exec(QStringLiteral("alter table PT_SUB add constraint CK_PT_SUB_TEST check (PROD_ID <> '%1')")
                          .arg(QString::fromLatin1(refused)));
            auto f = host.open();
            test::key(f.get(), Qt::Key_F5);
            for (int i = 1; i <= 100; ++i) {
                f->CDS_PTSUB.append();
                f->CDS_PTSUB.fieldByName("PROD_ID").setAsString(QString::asprintf("P%04d", i));
            }
            test::key(f.get(), Qt::Key_F8);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_TRUE(boxes.shown()[0].text.startsWith("資料不符合資料庫的規定..!")) << boxes.shown()[0].text.toStdString();
            EXPECT_TRUE(boxes.shown()[0].detail.contains("CK_PT_SUB_TEST")) << boxes.shown()[0].detail.toStdString();
            boxes.clear();
            EXPECT_EQ(f->CDS_PTMaster.state(), data::DataSetState::Insert);
            // All hundred lines still count as unsent, those ahead of the refused one too, which
            // lets the second F8 send the whole document.
            EXPECT_EQ(f->CDS_PTSUB.changeCount(), 100);
            EXPECT_EQ(host.scalar("select count(*) as V from PT_MASTER"), "0");
            EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB"), "0");
            // Without the refused line the same document goes whole.
            ASSERT_TRUE(f->CDS_PTSUB.locate("PROD_ID", big5(refused)));
            f->CDS_PTSUB.edit();
            f->CDS_PTSUB.fieldByName("PROD_ID").setAsString("Q0001");
            f->CDS_PTSUB.post();
            test::key(f.get(), Qt::Key_F8);
            EXPECT_TRUE(boxes.take().empty());
            EXPECT_EQ(host.scalar("select count(*) as V from PT_SUB where MASTERBILLID = ?",
                                  {big5(f->CDS_PTMaster.fieldByName("MASTERBILLID").asString().toLatin1().constData())}),
                      "100");
            unsetenv("ISC_PASSWORD");
        }
}
