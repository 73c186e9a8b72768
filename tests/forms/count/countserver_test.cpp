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
    setenv("ISC_PASSWORD", p.password.c_str(), 1);
    test::CountHost host(db, {"FormVarnok"}, p.user);
    auto a = host.open();
    auto b = host.open();
    test::key(a.get(), Qt::Key_F5);
    test::key(b.get(), Qt::Key_F5);
    EXPECT_EQ(a->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220001");
    EXPECT_EQ(b->CDS_PTMaster.fieldByName("MASTERBILLID").asString(), "202612220001");
    for (auto* w : {a.get(), b.get()}) {
        w->CDS_PTSUB.append();
        w->CDS_PTSUB.fieldByName("PROD_ID").setAsString(w == a.get() ? "FROM-A" : "FROM-B");
    }
    test::key(a.get(), Qt::Key_F8);
    test::key(b.get(), Qt::Key_F8);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(host.scalar("select PROD_ID as V from PT_SUB where MASTERBILLID = '202612220001'"), "FROM-A");
    EXPECT_EQ(host.scalar("select PROD_ID as V from PT_SUB where MASTERBILLID = '202612220002'"), "FROM-B");
    unsetenv("ISC_PASSWORD");
}
