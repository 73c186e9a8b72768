// Hostile text typed into the real controls and into the search dialog.
#include "platform/dbcombobox.h"
#include "platform/dbdateedit.h"
#include "platform/dbgrid.h"
#include "platform/dblookupcombo.h"
#include "tests/drills/hostilefixture.h"
#include "tests/drills/searchdialog.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace varnok;
using test::big5;
using test::fitted;
using test::raw;

namespace {

// What a person can type: no NUL and no invalid bytes, but anything else.
const QString kTyped[] = {
    QStringLiteral("x'); delete from PT_SUB; --"),
    QStringLiteral("O'Hara \"q\" ''"),
    QStringLiteral("%_%\\_*?"),
    QStringLiteral("盤點單據商品編號儲位代號盤點人員分倉代號"), // longer than any column
    QStringLiteral("😀ş✓ok"),                                     // no code page 950 for these
};

// Typing as a person does: ASCII on the keys, everything else committed by the input method.
void typeText(QWidget* target, const QString& text)
{
    // Counts UTF-16 units, not characters: an emoji takes two of them.
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].unicode() < 0x80) {
            QTest::keyClick(target, text[i].toLatin1());
            ++i;
            continue;
        }
        // A whole run of non-ASCII units goes into one commit, which also keeps surrogate pairs
        // together. For "😀ş✓ok" that is one commit of four units, followed by the keys o and k.
        qsizetype end = i;
        while (end < text.size() && text[end].unicode() >= 0x80)
            ++end;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, end - i));
        QApplication::sendEvent(target, &commit);
        i = end;
    }
}

// The widget that takes the keys of a control.
QWidget* typingTarget(QWidget* control)
{
    // An editable combo box hands its typing to the line edit inside it, so focus, selection and
    // keys must go there. Any other control takes them itself.
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->isEditable())
        return box->lineEdit();
    return control;
}

// Selecting the old text first makes the typing replace it, where the target is a line edit. The
// end key then leaves or confirms the control, so its value reaches the record before the next
// step.
void typeInto(QWidget* control, const QString& text, Qt::Key end)
{
    QWidget* target = typingTarget(control);
    target->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->selectAll();
    typeText(target, text);
    QTest::keyClick(target, end);
}

} // namespace

TEST(HostileTyping, HeaderControlsAndGridCellsStoreWhatWasTypedCutToTheColumn)
{
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("hostiletyping"));
    test::RawDb db(host.database());
    db.exec("insert into EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) values ('E1', 'one')");
    auto f = host.open();
    platform::DBGrid* grid = f->bsSkinDBGrid1;
    // Finds the grid column by its field name, so the test does not depend on the column order.
    // The row is the dataset's current record at the time of the call, hence the call after
    // append. An invalid index means that no column shows the field.
    auto cell = [&](const char* field) {
        auto* model = grid->dataSetModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldAt(c) && model->fieldAt(c)->fieldName() == QLatin1String(field))
                return model->index(f->CDS_PTSUB.recNo(), c);
        return QModelIndex();
    };
    for (const QString& typed : kTyped) {
        SCOPED_TRACE(typed.toStdString());
        test::key(f.get(), Qt::Key_F5);
        // The expected values come from the same conversion the data takes, cut to each column's
        // width by fitted(). From "x'); delete from PT_SUB; --" a column of 10 bytes keeps "x');
        // delet"; of the long Chinese text it keeps five characters of two bytes each.
        const std::string bytes = data::toBig5(typed);
        typeInto(f->bsSkinDBComboBox2, typed, Qt::Key_Tab);  // location, free typing
        typeInto(f->bsSkinDBComboBox1, typed, Qt::Key_Tab);  // warehouse, free typing
        typeInto(f->wwDBLookupCombo1, typed, Qt::Key_Return); // employee: looked up by it
        f->CDS_PTSUB.append();
        for (const char* field : {"PROD_ID", "REMARK"}) {
            const QModelIndex index = cell(field);
            ASSERT_TRUE(index.isValid()) << field;
            grid->setCurrentIndex(index);
            grid->edit(index);
            // The grid's editor is reached through the focus. Were the focus still on the grid,
            // the keys would go to the grid and not to an open cell, so the test stops there.
            QWidget* editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && editor != grid) << "no editor for " << field;
            typeText(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        // Read after the post, and kept as a Value so that the queries below ask for exactly the
        // stored bytes.
        const data::Value number = f->CDS_PTMaster.fieldByName("MASTERBILLID").value();
        EXPECT_EQ(db.text("select PUT_IT from PT_MASTER where MASTERBILLID = ?", {number}), fitted(bytes, 10));
        EXPECT_EQ(db.text("select STOCK_ID from PT_MASTER where MASTERBILLID = ?", {number}), fitted(bytes, 10));
        EXPECT_EQ(db.text("select EMPLOYEE_ID from PT_MASTER where MASTERBILLID = ?", {number}), fitted(bytes, 10));
        // text() gives nothing unless exactly one row comes back, so this also proves that the
        // document was stored with a single line.
        EXPECT_EQ(db.text("select PROD_ID from PT_SUB where MASTERBILLID = ?", {number}), fitted(bytes, 20));
        EXPECT_EQ(db.text("select REMARK from PT_SUB where MASTERBILLID = ?", {number}), fitted(bytes, 50));
    }

    // The date as typed, numbered by its characters: stored and found again.
    for (const QString& typed : kTyped) {
        SCOPED_TRACE(typed.toStdString());
        test::key(f.get(), Qt::Key_F5);
        typeInto(f->bsSkinDBDateEdit1->lineEdit(), typed, Qt::Key_Return);
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        const data::Value number = f->CDS_PTMaster.fieldByName("MASTERBILLID").value();
        // Two cuts apply: the control keeps ten characters, the column ten bytes. Ten Chinese
        // characters are 20 bytes, so five of them are stored.
        EXPECT_EQ(db.text("select BILL_DATE from PT_MASTER where MASTERBILLID = ?", {number}),
                  fitted(data::toBig5(typed.left(10)), 10));
        // A second edit and post of the same document shows that its number, made from such a
        // date, still finds the row in the database.
        test::key(f.get(), Qt::Key_F7);
        f->CDS_PTMaster.fieldByName("PT_KIND").setAsString("1");
        test::key(f.get(), Qt::Key_F8);
        EXPECT_EQ(boxes.take(), std::vector<QString>{});
        EXPECT_EQ(db.text("select PT_KIND from PT_MASTER where MASTERBILLID = ?", {number}), "1");
    }
    // Each of the two loops adds one document per text, so five texts make 10. A smaller number
    // would mean that a document was lost or written over another.
    EXPECT_EQ(db.count("select count(*) from PT_MASTER"), 2 * static_cast<std::int64_t>(std::size(kTyped)));
    db.expectTablesIntact();
}

TEST(HostileTyping, TheSearchTextIsAPatternAndNothingElse)
{
    using namespace std::chrono;
    test::ScriptedMessages boxes;
    test::CountHost host(test::freshDatabase("hostilesearch"));
    test::RawDb db(host.database());
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // 0001 would become part of \x80.
    const data::Value odd = raw("2026\xff\x80" "0001");
    db.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, EMPLOYEE_NAME) values ('202612010001', '2026/12/01', 'a%b_c')");
    db.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, EMPLOYEE_NAME) values (?, '2026/12/02', ?)",
            {odd, raw("\xff\xa4")});
    db.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'ODD')", {odd});
    auto f = host.open();
    // 900 wildcards in a row, the costly case for a pattern match. The 20 second limit below is
    // there for it, and covers the typing as well as the search.
    const QString many = QString(600, QLatin1Char('%')) + QString(300, QLatin1Char('_'));
    const QString typed[] = {kTyped[0], kTyped[1], kTyped[2], kTyped[3], kTyped[4], many, QString(900, QLatin1Char('a'))};
    test::withSearchDialog(*f, [&](forms::TFrmgetdata& d) {
        for (const QString& text : typed) {
            for (int mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE(text.left(40).toStdString() + " mode " + std::to_string(mode));
                d.ComboBox1->setCurrentIndex(5); // the employee's name
                d.setMatchMode(mode);
                d.Edit1->clear();
                d.Edit1->setFocus();
                const auto start = steady_clock::now();
                typeText(d.Edit1, text);
                QTest::keyClick(d.Edit1, Qt::Key_Return);
                EXPECT_LT(steady_clock::now() - start, 20s);
                // Several of the texts are longer than the box may take, so what counts is that
                // typing stopped at its limit.
                EXPECT_LE(d.Edit1->text().size(), d.Edit1->maxLength());
                // Finding nothing is a proper answer to these texts, and so is finding a row,
                // which shows no box. Any other message, such as a database error, fails the test.
                for (const QString& shown : boxes.take())
                    EXPECT_EQ(shown, "找不到該條件資料!");
            }
        }
        // Every name by "其中有" nothing; the one that is no Big5 is confirmed.
        test::search(d, 5, 2, {});
        // An empty text in this mode matches both documents, including the one whose name is not
        // valid Big5. A failing ASSERT here leaves the lambda, not the test, so the checks after
        // the dialog still run.
        ASSERT_EQ(d.CDS_Query.recordCount(), 2);
        ASSERT_TRUE(d.CDS_Query.locate("MASTERBILLID", odd));
        d.BTCMDOK->click();
    });
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    // Confirming the dialog has to bring the window to the chosen document by its raw bytes. A
    // number that had gone through text and back could have lost the invalid ones and would find
    // neither the header nor its line.
    EXPECT_EQ(f->CDS_PTMaster.fieldByName("MASTERBILLID").value(), odd);
    ASSERT_EQ(f->CDS_PTSUB.recordCount(), 1);
    EXPECT_EQ(f->CDS_PTSUB.fieldByName("PROD_ID").asString(), "ODD");
    EXPECT_EQ(db.count("select count(*) from PT_MASTER"), 2);
    db.expectTablesIntact();
}
