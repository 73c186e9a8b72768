// The count planner's window on a real embedded database, on the offscreen platform.
#include "data/firebird/fb.h"
#include "data/textcodec.h"
#include "documents/plan/due.h"
#include "forms/count/formvarnok.h"
#include "forms/plan/formptplan.h"
#include "forms/results/formptresult.h"
#include "platform/dbedit.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/forms/windowhost.h"
#include "tests/support/scriptedmessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace varnok;

namespace {

// Two warehouses; in W01 six goods: P1 and P2 hold the value, P3 has none left; all but P6 were
// counted on a document adjusted two days before the host's clock (2026/12/22).
std::string planDatabase()
{
    // Stock value is cost times quantity: P1 100 x 10 = 1000, P2 50 x 3 = 150, P3 nothing, and P4
    // to P6 2 each. Of the total of 1156, P1 is about 86.5% and P2 about 13%, which is what puts
    // them in classes A and B. Changing a cost or quantity here can shift the classes expected
    // below.
    const std::string database = test::freshDatabase("plan");
    fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
    db.executeImmediate("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('W01', 'North')");
    db.executeImmediate("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('W02', 'South')");
    for (const char* row : {"'P1', 100, 'A01'", "'P2', 50, 'A01'", "'P3', 9, 'B01'", "'P4', 1, 'B01'",
                            "'P5', 1, 'B01'", "'P6', 1, 'B01'"})
        db.executeImmediate(std::string("INSERT INTO PRODUCT (PROD_ID, AVG_COST, PUT_ID, FLAG, STOCK_QTY) VALUES (") +
                            row + ", '\xb0\xd3\xab\x7e', 'Y')");
    for (std::string row : {"'P1', 10", "'P2', 3", "'P3', 0", "'P4', 2", "'P5', 2", "'P6', 2"})
        db.executeImmediate(std::string("INSERT INTO STORE_QTY (PROD_ID, NOW_QTY, STOCK_ID) VALUES (") + row +
                            ", 'W01')");
    db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D1', 'W01')");
    // P6 is left off D1 on purpose, so that one product has no count at all.
    for (const char* p : {"P1", "P2", "P3", "P4", "P5"})
        db.executeImmediate(std::string("INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID, PT_QTY) VALUES ('D1', '") +
                            p + "', 'W01', 2)");
    // The PT_APPLY row is what makes D1 an adjusted document. Without it D1 would be open and its
    // products would be left out of the plan, as happens with D2 in a later test.
    db.executeImmediate("INSERT INTO PT_APPLY (MASTERBILLID, APPLY_DATE, APPLIED_AT, MOVEMENTS) "
                        "VALUES ('D1', '2026/12/20', CURRENT_TIMESTAMP, 1)");
    db.detach();
    return database;
}

// Returns the texts in the order shown, so the comparisons check the sorting of the list too.
// Every row must have an item in the column, as the item is used without a null check.
std::vector<QString> column(const QTableWidget* grid, int c)
{
    std::vector<QString> out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out.push_back(grid->item(r, c)->text());
    return out;
}

} // namespace

TEST(PlanWindow, BrowsesTheWarehousesAndTypesNothingIn)
{
    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormPtPlan> host(planDatabase(), {{"FormPtPlan"}});
    auto f = host.open();
    EXPECT_EQ(f->windowTitle(), "盤點計畫");
    EXPECT_EQ(f->EditStock->text(), "W01");
    // The buttons for changing records must not exist at all, rather than be hidden or disabled.
    for (const char* gone : {"dbSBtnNew1", "dbSBtnDelete1", "dbSBtnEdit", "dbSBtnSave", "dbSBtnCancel"})
        EXPECT_EQ(f->findChild<QToolButton*>(gone), nullptr) << gone;
    // In the count window F5, F7 and F8 start, edit and save a document. Here the keys must raise
    // no box and leave the window in its browsing state.
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
        QTest::keyClick(f.get(), k);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料檢視狀態...");
    // The warehouse fields follow the record, so one step forward shows W02 with its name.
    f->dbSBtnNext->click();
    EXPECT_EQ(f->EditStock->text(), "W02");
    EXPECT_EQ(f->EditStockName->text(), "South");
}

TEST(PlanWindow, ThePreviewShowsEachDueProductWithItsClassLastCountAndReasonAndTheTotals)
{
    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormPtPlan> host(planDatabase(), {{"FormPtPlan"}});
    auto f = host.open();
    // The defaults of a warehouse without settings.
    EXPECT_EQ(f->EditBoundA->text(), "80");
    EXPECT_EQ(f->EditPerYearC->text(), "1");
    EXPECT_FALSE(f->EditSeed->text().isEmpty());
    // A sample of all the rest: the list is the same whatever the seed.
    f->EditSampleSize->setText("4");
    f->EditSeed->setText("7");
    f->ButtonPreview->click();
    EXPECT_TRUE(boxes.take().empty());
    // P1 (1000) is A, P2 (150) B; P6 never counted; P3 has none left; the rest drawn.
    EXPECT_EQ(column(f->GridDue, 0), (std::vector<QString>{"P6", "P3", "P1", "P2", "P4", "P5"}));
    EXPECT_EQ(column(f->GridDue, 2), (std::vector<QString>{"C", "C", "A", "B", "C", "C"}));
    EXPECT_EQ(column(f->GridDue, 3), (std::vector<QString>{"從未盤點", "2026/12/20", "2026/12/20", "2026/12/20",
                                                           "2026/12/20", "2026/12/20"}));
    // Column 4 is the stock on hand from STORE_QTY, which explains the 0 for P3.
    EXPECT_EQ(column(f->GridDue, 4), (std::vector<QString>{"2", "0", "10", "3", "2", "2"}));
    EXPECT_EQ(column(f->GridDue, 7), (std::vector<QString>{"從未盤點", "庫存為零或負數", "隨機抽樣", "隨機抽樣",
                                                           "隨機抽樣", "隨機抽樣"}));
    // The classes add up to the six rows, and so do the locations: P1 and P2 lie in A01, the other
    // four in B01.
    EXPECT_EQ(f->LabelTotals->text(), "應盤 6 筆：A 類 1 筆、B 類 1 筆、C 類 4 筆；儲位：A01 2 筆、B01 4 筆");

    // The cycle and the sample switched off leave P6 out, P3 still due.
    f->CheckCycle->setChecked(false);
    // With both switches off, only the rule for products out of stock still applies.
    f->CheckSample->setChecked(false);
    f->ButtonPreview->click();
    EXPECT_EQ(column(f->GridDue, 0), (std::vector<QString>{"P3"}));

    // Counted every day, A's and B's last count of two days ago is overdue; narrowed to A01.
    f->CheckCycle->setChecked(true);
    // 365 counts a year allow one day between counts, so the count of 2026/12/20 is late on
    // 2026/12/22. At the default of 12 a year it was not, which is why the first preview gave the
    // sample as the reason. The sample stays off here, so nothing else can bring P1 and P2 in.
    f->EditPerYearA->setText("365");
    f->EditPerYearB->setText("365");
    // P3 is still due for want of stock but lies in B01, so the location filter removes it.
    f->EditLocation->setText("A01");
    f->ButtonPreview->click();
    EXPECT_EQ(column(f->GridDue, 0), (std::vector<QString>{"P1", "P2"}));
    EXPECT_EQ(column(f->GridDue, 7), (std::vector<QString>{"逾期未盤", "逾期未盤"}));
    EXPECT_EQ(column(f->GridDue, 2), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(f->LabelTotals->text(), "應盤 2 筆：A 類 1 筆、B 類 1 筆；儲位：A01 2 筆");
}

TEST(PlanWindow, LeavesOutWhatAnOpenDocumentListsAndWhatItMadeItself)
{
    const std::string database = planDatabase();
    {
        // D2 of W01 is not adjusted: its line of P6 counts in its warehouse; P4 is not due anyway.
        fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
        // No PT_APPLY row is added for D2, which is what keeps it open.
        db.executeImmediate("INSERT INTO PT_MASTER (MASTERBILLID, STOCK_ID) VALUES ('D2', 'W01')");
        db.executeImmediate("INSERT INTO PT_SUB (MASTERBILLID, PROD_ID) VALUES ('D2', 'P6')");
        db.executeImmediate("INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, STOCK_ID) VALUES ('D2', 'P4', 'W01')");
        db.detach();
    }
    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormPtPlan> host(database, {{"FormPtPlan"}});
    auto f = host.open();
    f->CheckSample->setChecked(false);
    f->ButtonPreview->click();
    // A product held by an open document still appears in the grid, after the due ones and with
    // the document's number as its reason.
    EXPECT_EQ(column(f->GridDue, 0), (std::vector<QString>{"P3", "P6"}));
    EXPECT_EQ(column(f->GridDue, 7), (std::vector<QString>{"庫存為零或負數", "已在盤點單 D2 中"}));
    // The grid has two rows, but only P3 can go on a new document; due() leaves P6 out.
    ASSERT_EQ(f->due().size(), 1u);
    EXPECT_EQ(f->LabelTotals->text(), "應盤 1 筆：C 類 1 筆；儲位：B01 1 筆；1 筆已在未調整的盤點單中，不產生");

    // The answer has to be queued before the click, because the question is asked and answered
    // inside it.
    boxes.answer(platform::MessageButton::Yes);
    f->ButtonMake->click();
    EXPECT_EQ(boxes.take(), (std::vector<QString>{"確定以 1 項應盤商品產生 1 張盤點單嗎？",
                                                  "已產生盤點單 1 張：202612220001"}));
    // The next plan leaves out what this one made, and has nothing to make.
    f->ButtonPreview->click();
    // In the order of the due list: P6 never counted, then P3 out of stock.
    EXPECT_EQ(column(f->GridDue, 7), (std::vector<QString>{"已在盤點單 D2 中", "已在盤點單 202612220001 中"}));
    // Both rows are still shown, yet each is on an open document, so there is nothing to make and
    // the button goes off.
    EXPECT_TRUE(f->due().empty());
    EXPECT_FALSE(f->ButtonMake->isEnabled());
    EXPECT_EQ(f->LabelTotals->text(), "應盤 0 筆；2 筆已在未調整的盤點單中，不產生");
}

TEST(PlanWindow, BadFiltersAreSaidAndLeaveThePreviewAsItWas)
{
    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormPtPlan> host(planDatabase(), {{"FormPtPlan"}});
    auto f = host.open();
    // With the sample off, the list does not depend on the seed, which one of the cases changes.
    f->CheckSample->setChecked(false);
    f->ButtonPreview->click();
    const std::vector<QString> before = column(f->GridDue, 0);
    ASSERT_FALSE(before.empty());
    struct Case {
        QLineEdit* box;
        QString typed;
        QString said;
    };
    // "nan" and "8e1" would pass an ordinary conversion to a number, so they show that the boxes
    // are stricter than that. The 30 is a valid number on its own and fails only with the other
    // bound: 80 + 30 = 110, over 100%.
    const Case cases[] = {
        {f->EditSeed, "12x", "種子「12x」不是整數..!"},
        {f->EditBoundA, "abc", "A類價值%「abc」不是數字..!"},
        {f->EditBoundA, "nan", "A類價值%「nan」不是數字..!"},
        {f->EditBoundA, "8e1", "A類價值%「8e1」不可用指數寫法..!"},
        {f->EditBoundB, "30", "A 類 80% 加 B 類 30% 須在 0 到 100% 之間..!"},
        {f->EditPerYearB, "0", "B 類每年盤點次數 0 須在 1 到 365 之間..!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QString kept = c.box->text();
        c.box->setText(c.typed);
        f->ButtonPreview->click();
        const std::vector<QString> shown = boxes.take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].indexOf(c.said), -1) << shown[0].toStdString();
        // The refused preview must keep the old rows rather than clear the grid.
        EXPECT_EQ(column(f->GridDue, 0), before);
        // Put back so that the next case fails for its own value and not for this one.
        c.box->setText(kept);
    }
}

TEST(PlanWindow, ClassSettingsAreKeptPerWarehouseWithTheEditRight)
{
    struct Case {
        const char* what;
        int edit;
        std::vector<QString> shown;
        // What the database must hold afterwards: the typed 24 when saving is allowed, otherwise
        // the default of 12.
        int keptA;
    };
    const Case cases[] = {
        {"may keep", 1, {}, 24},
        {"may not", 0, {"權限不足...!"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedMessages boxes;
        test::WindowHost<forms::TFormPtPlan> host(planDatabase(), {{"FormPtPlan", 1, 1, c.edit, 1, 1, 1}});
        auto f = host.open();
        f->EditPerYearA->setText("24");
        f->ButtonClasses->click();
        EXPECT_EQ(boxes.take(), c.shown);
        // A connection of its own reads what was really stored, not what the window still shows.
        data::Connection check;
        check.open(settings::namedConnection("Tolmar"));
        EXPECT_EQ(documents::plan::classSettings(check, "W01").counts.a, c.keptA);
        // W02 has no settings, so it must show the default of 12 even after 24 was kept for W01.
        f->dbSBtnNext->click();
        EXPECT_EQ(f->EditPerYearA->text(), "12");
        f->dbSBtnPrior->click();
        // Coming back reloads the stored value. In the refused case the typed 24 is gone and 12 is
        // shown again.
        EXPECT_EQ(f->EditPerYearA->text(), QString::number(c.keptA));
    }
}

TEST(PlanWindow, MakesTheDocumentsOfItsPreviewWithTheInsertRightAndTheCountWindowOpensThem)
{
    // One database serves all the cases and the windows after them. The first two cases make
    // nothing, so the third still gets the numbers from 0001 on.
    const std::string database = planDatabase();
    std::vector<std::string> numbers;
    {
        struct Case {
            const char* what;
            int insert;
            std::vector<QString> shown;
            std::size_t made;
        };
        // The clerk says no, then yes; without the right nothing is asked.
        const Case cases[] = {
            {"may not make", 0, {"權限不足...!"}, 0},
            {"says no", 1, {"確定以 2 項應盤商品產生 2 張盤點單嗎？"}, 0},
            {"says yes", 1,
             {"確定以 2 項應盤商品產生 2 張盤點單嗎？", "已產生盤點單 2 張：202612220001、202612220002"}, 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            test::ScriptedMessages boxes;
            test::WindowHost<forms::TFormPtPlan> host(database, {{"FormPtPlan", c.insert, 1, 1, 1, 1, 1}});
            auto f = host.open();
            EXPECT_FALSE(f->ButtonMake->isEnabled());
            f->CheckSample->setChecked(false);
            f->ButtonPreview->click();
            // P6 never counted (B01), P3 out of stock (B01); one document each.
            ASSERT_EQ(f->due().size(), 2u);
            EXPECT_TRUE(f->ButtonMake->isEnabled());
            // Set after the preview, so the limit takes effect when the documents are made: two
            // due products at one each give two documents.
            f->EditMaxProducts->setText("1");
            // Without the insert right the queued No is not needed, since the refusal comes before
            // any question.
            boxes.answer(c.made ? platform::MessageButton::Yes : platform::MessageButton::No);
            f->ButtonMake->click();
            EXPECT_EQ(boxes.take(), c.shown);
            EXPECT_EQ(f->made().size(), c.made);
            for (const auto& m : f->made())
                numbers.push_back(m.number);
        }
    }
    // The numbers follow the due list, so the first document holds P6 and the second P3. The
    // checks below rely on this.
    ASSERT_EQ(numbers, (std::vector<std::string>{"202612220001", "202612220002"}));

    test::ScriptedMessages boxes;
    test::WindowHost<forms::TFormVarnok> host(database, {{"FormVarnok"}});
    auto f = host.open();
    // Moving to a document also brings up its lines, so CDS_PTSUB then holds only the products of
    // that number.
    ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", data::Value::fromBytes(numbers[0])));
    EXPECT_EQ(f->CDS_PTMaster.fieldByName("STOCK_ID").asString(), "W01");
    ASSERT_EQ(f->CDS_PTSUB.recordCount(), 1);
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("PROD_ID").asString(), "P6");
    // The planner copied the stock on hand onto the line: 2 for P6, as in STORE_QTY.
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("NOW_QTY").asString(), "2");
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("KEYINTIME").asString(), "20261222-10000005");
    ASSERT_TRUE(f->CDS_PTMaster.locate("MASTERBILLID", data::Value::fromBytes(numbers[1])));
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("PROD_ID").asString(), "P3");
    EXPECT_TRUE(boxes.take().empty());
    // Closes the count window before the results window opens on the same database.
    f.reset();

    // The count-results window counts it: a scan of P6 is the line's count.
    test::WindowHost<forms::TFormPtResult> results(database, {{"FormPtResult"}, {"FormPtResultMgr"}});
    auto r = results.open();
    ASSERT_TRUE(r->CDS_PTMaster.locate("MASTERBILLID", data::Value::fromBytes(numbers[0])));
    ASSERT_EQ(r->lines().size(), 1u);
    // The number after the star is the quantity, so this counts two of P6. It stays pending until
    // saveCounts() writes it.
    r->scan("P6*2");
    r->saveCounts();
    EXPECT_FALSE(r->hasPendingCounts());
    EXPECT_TRUE(boxes.take().empty());
    fb::Attachment db = fb::Attachment::connect(test::embeddedParams(database));
    // Read straight from the table, so the check does not depend on the window's own copy of the
    // line.
    EXPECT_EQ(test::rows(db, "select PT_QTY from PT_SUB where MASTERBILLID = '" + numbers[0] + "'").at(0).at(0).toDouble(),
              2.0);
    db.detach();
}
