// A delete that the server refuses, as the drills meet it: the window must stay on the
// document it tried to delete, with that document's lines.
#include "tests/forms/count/countfixture.h"

#include <gtest/gtest.h>

using namespace varnok;
using test::big5;

namespace {

QString number(forms::TFormVarnok& f)
{
    return f.CDS_PTMaster.fieldByName("MASTERBILLID").asString();
}

QStringList lines(forms::TFormVarnok& f)
{
    QStringList out;
    const int c = f.CDS_PTSUB.fieldByName("PROD_ID").index();
    for (int r = 0; r < f.CDS_PTSUB.recordCount(); ++r)
        out << data::fromBig5(f.CDS_PTSUB.cell(r, c).bytes());
    return out;
}

} // namespace

// FAULT (forms/count/formvarnok.cpp, TFormVarnok::CDS_PTMasterAfterDelete, with
// data::ClientDataSet::cancelUpdates): when the server refuses the delete, cancelUpdates puts
// the document back but keeps the neighbour that became current as the current row, and no
// afterScroll follows: the window shows the next document's header over the lines of the one
// it tried to delete. The next F7/F8 then writes the next document's number into those lines
// and moves them to it on the server. After a refused delete the window should stay on the
// document it tried to delete (or load the lines of the one it shows).
TEST(RefusedDelete, DISABLED_KeepsTheDocumentAndItsLinesTogether)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("refuseddelete"));
    for (const char* n : {"202612010001", "202612020001"}) {
        host.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, '2026/12/01')", {big5(n)});
        host.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, ?)", {big5(n), big5(QStringLiteral("L") + n)});
    }
    auto f = host.open();
    ASSERT_EQ(number(*f), "202612010001");
    // Another workstation changes the document meanwhile: the delete is refused.
    host.exec("update PT_MASTER set PUT_IT = 'THEIRS' where MASTERBILLID = '202612010001'");
    boxes.answer(platform::MessageButton::Yes);
    test::key(f.get(), Qt::Key_F6);
    const std::vector<QString> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].contains("Record not found or changed by another user")) << shown[1].toStdString();
    EXPECT_EQ(lines(*f), QStringList{"L202612010001"}) << "shown: " << number(*f).toStdString();
    EXPECT_EQ(number(*f), "202612010001");

    test::key(f.get(), Qt::Key_F7);
    test::key(f.get(), Qt::Key_F8);
    boxes.take();
    EXPECT_EQ(host.scalar("select MASTERBILLID as V from PT_SUB where PROD_ID = 'L202612010001'"), "202612010001");
}
