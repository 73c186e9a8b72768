// The count planner's window on a real embedded database, on the offscreen platform.
#include "data/firebird/fb.h"
#include "data/textcodec.h"
#include "forms/plan/formptplan.h"
#include "platform/dbedit.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/forms/windowhost.h"
#include "tests/support/scriptedmessages.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace varnok;

namespace {

std::string twoWarehouses()
{
    const std::string database = test::freshDatabase("plan");
    fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
    db.executeImmediate("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('W01', 'North')");
    db.executeImmediate("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('W02', 'South')");
    db.detach();
    return database;
}

} // namespace

TEST(PlanWindow, BrowsesTheWarehousesAndTypesNothingIn)
{
    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormPtPlan> host(twoWarehouses(), {{"FormPtPlan"}});
    auto f = host.open();
    EXPECT_EQ(f->windowTitle(), "盤點計畫");
    EXPECT_EQ(f->EditStock->text(), "W01");
    for (const char* gone : {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnSave", "dbSBtnCancel"})
        EXPECT_EQ(f->findChild<QToolButton*>(gone), nullptr) << gone;
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        QTest::keyClick(f.get(), k);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    f->dbSBtnNext->click();
    EXPECT_EQ(f->EditStock->text(), "W02");
    EXPECT_EQ(f->EditStockName->text(), "South");
}
