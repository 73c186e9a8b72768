/*
 * Drives the data-bound controls with key and mouse events against an in-memory dataset and checks
 * both directions between field and control. The fixture binds each control to one shared
 * DataSource, so moving the dataset or setting a field updates them all. Text goes back only while
 * the dataset is editing: on Enter, on leaving the control, or on post, while a pick is stored at
 * once. Exceptions raised on the way end up as messages collected in boxes. Tests that move focus
 * call show() first, because focus events need an active window. The gauge has no field and is
 * tested alone.
 */
#include "data/textcodec.h"
#include "platform/command.h"
#include "platform/dbcombobox.h"
#include "platform/dbdateedit.h"
#include "platform/dbedit.h"
#include "platform/dblookupcombo.h"
#include "platform/dbradiogroup.h"
#include "platform/gauge.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/windows.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace varnok;
using data::FieldDef;
using platform::DBComboBox;
using platform::DBDateEdit;
using platform::DBEdit;
using platform::DBLookupCombo;
using platform::DBRadioGroup;
using platform::Gauge;

namespace {

// Field values are held as Big5 bytes, so test literals are converted first; a character such as 日
// takes two bytes.
data::Value text(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }

const QStringList kClasses{"日", "週", "月", "年"};
// Runs parallel to kKindValues: the caption at an index is shown and the value at the same index
// is stored, so 週期 at index 2 is stored as "2". Reorder both together.
const QStringList kKinds{"類別", "儲位", "週期", "盤點機"};
const QStringList kKindValues{"0", "1", "2", "3"};

// A header record with one field per kind of control, and an employee list to look up.
class DBControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row 0 holds values found in every pick list. Row 1 has W9 and 季, which the stock and
        // class lists lack. Row 2 is mostly null, with a kind of 7 that matches no radio item.
        // Several tests rely on these differences.
        ds.loadData({FieldDef::text("BILL_ID", 12), FieldDef::text("BILL_DATE", 10), FieldDef::text("STOCK_ID", 10),
                     FieldDef::text("PT_CLASS", 2), FieldDef::text("EMPLOYEE_ID", 10), FieldDef::text("PT_KIND", 1),
                     FieldDef::number("QTY")},
                    {{text("A1"), text("2024/01/05"), text("W1"), text("日"), text("E01"), text("0"),
                      data::Value::fromDouble(1.5)},
                     {text("B2"), text("2024/02/29"), text("W9"), text("季"), text("E02"), text("3"),
                      data::Value::fromDouble(2)},
                     {text("C3"), {}, {}, {}, {}, text("7"), {}}});
        source.setDataSet(&ds);
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        new QVBoxLayout(window.get());
        // Gives focus somewhere to go when a test has to leave a bound control.
        other = add(new QLineEdit);
    }

    // The layout hands the widget to the window, which then owns it, so the returned pointer lasts
    // until the window is destroyed.
    template <typename W>
    W* add(W* w)
    {
        window->layout()->addWidget(w);
        return w;
    }
    DBEdit* edit(const char* field)
    {
        auto* e = add(new DBEdit(QString("e_") + field));
        e->bind(&source, field);
        return e;
    }
    DBDateEdit* dateEdit()
    {
        auto* d = add(new DBDateEdit("date"));
        d->bind(&source, "BILL_DATE");
        return d;
    }
    DBComboBox* stockBox()
    {
        // This box accepts typed text as well as picks, so a value outside W1 and W2 can be stored
        // through it.
        auto* c = add(new DBComboBox("stock", true));
        c->addItem("W1");
        c->addItem("W2");
        c->bind(&source, "STOCK_ID");
        return c;
    }
    DBComboBox* classBox()
    {
        auto* c = add(new DBComboBox("class", false));
        c->addItems(kClasses);
        c->bind(&source, "PT_CLASS");
        return c;
    }
    DBLookupCombo* employeeBox()
    {
        auto* c = add(new DBLookupCombo("employee"));
        c->bind(&source, "EMPLOYEE_ID");
        c->setLookup(&employees, "EMPLOYEE_ID", {{"EMPLOYEE_ID", 10, "人員代號"}, {"EMPLOYEE_NAME", 20, "人員姓名"}});
        // The employee list is loaded on the first drop-down and kept after that. Until then the
        // control has just the field's own code to show, which the row tests depend on.
        c->beforeDropDown = [this] {
            ++dropDowns;
            if (!employees.active())
                employees.loadData({FieldDef::text("EMPLOYEE_ID", 10), FieldDef::text("EMPLOYEE_NAME", 20)},
                                   {{text("E01"), text("陳大文")}, {text("E02"), text("林小美")}, {text("E03"), text("王一")}});
        };
        return c;
    }
    DBRadioGroup* kindGroup()
    {
        auto* g = add(new DBRadioGroup("kind", "資料轉入方式", kKinds, kKindValues));
        g->bind(&source, "PT_KIND");
        return g;
    }
    QString value(const char* field) const { return ds.fieldByName(field).asString(); }
    void show() { test::showActive(window.get()); }

    test::ScriptedMessages boxes;
    data::ClientDataSet ds{"CDS_Doc"};
    data::ClientDataSet employees{"CDS_Employee"};
    data::DataSource source{"DS_Doc"};
    std::unique_ptr<QWidget> window; // goes before the source it is bound to
    QLineEdit* other = nullptr;
    int dropDowns = 0;
};

void clickItem(DBRadioGroup* g, int i)
{
    QAbstractButton* b = g->button(i);
    // Aims near the left edge because a radio button reacts to clicks on its mark and caption; the
    // centre of a button stretched by the layout could miss both.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

void typeOver(QWidget* w, const QString& s)
{
    // Selecting everything first lets the first typed key replace the old text in one change, with
    // no empty text in between.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, s);
}

} // namespace

TEST_F(DBControls, EachControlShowsItsFieldOnEveryRow)
{
    struct Case {
        const char* field;
        std::function<QString()> shown;
    };
    DBEdit* id = edit("BILL_ID");
    DBEdit* qty = edit("QTY");
    DBDateEdit* date = dateEdit();
    DBComboBox* stock = stockBox();
    DBComboBox* cls = classBox();
    DBLookupCombo* emp = employeeBox();
    // The combo boxes are read through shownText because a value that is not an item leaves no
    // current item to read.
    const Case cases[] = {
        {"BILL_ID", [&] { return id->text(); }},
        {"QTY", [&] { return qty->text(); }},
        {"BILL_DATE", [&] { return date->text(); }},
        {"STOCK_ID", [&] { return stock->shownText(); }},
        {"PT_CLASS", [&] { return cls->shownText(); }},
        {"EMPLOYEE_ID", [&] { return emp->currentText(); }},
    };
    // Coming back to row 0 after the mostly null row checks that empty values leave nothing behind
    // in the controls.
    for (int row : {0, 1, 2, 0}) {
        ds.moveTo(row);
        for (const Case& c : cases)
            EXPECT_EQ(c.shown(), value(c.field)) << c.field << " on row " << row;
    }

    // Values that are none of the items: shown as they are, the list left alone.
    ds.moveTo(1);
    EXPECT_EQ(stock->shownText(), "W9");
    EXPECT_EQ(cls->currentIndex(), -1);
    EXPECT_EQ(cls->shownText(), "季");
    // Still the four original items: showing 季 must not add it to the list.
    EXPECT_EQ(cls->count(), 4);
    EXPECT_EQ(qty->text(), "2");

    // A value set by code and a cancel show at once.
    ds.edit();
    ds.fieldByName("PT_CLASS").setAsString("月");
    ds.fieldByName("BILL_ID").setAsString("B2-X");
    EXPECT_EQ(cls->currentText(), "月");
    EXPECT_EQ(id->text(), "B2-X");
    ds.cancel();
    EXPECT_EQ(cls->shownText(), "季");
    EXPECT_EQ(id->text(), "B2");
}

TEST_F(DBControls, ListFilledAfterBindingStillShowsTheField)
{
    auto* cls = add(new DBComboBox("class", false));
    // Bound while the list is empty, the reverse of the order in classBox.
    cls->bind(&source, "PT_CLASS");
    ds.moveTo(1);
    // The window fills its pick lists after the controls are bound.
    cls->clear();
    cls->addItems(kClasses);
    // Qt selects the first item when items are added to an empty combo box, which would show 日 for
    // a row that holds 季. The control has to put the field's value back after the list changes.
    EXPECT_EQ(cls->currentIndex(), -1);
    EXPECT_EQ(cls->shownText(), "季");
    ds.moveTo(0);
    EXPECT_EQ(cls->currentIndex(), 0);
}

TEST_F(DBControls, TypedTextIsStoredOnEnterOnlyWhileEditing)
{
    struct Case {
        const char* field;
        QWidget* keys;
        std::function<QString()> shown;
    };
    DBEdit* id = edit("BILL_ID");
    DBDateEdit* date = dateEdit();
    DBComboBox* stock = stockBox();
    DBLookupCombo* emp = employeeBox();
    // The date control's keys go to its inner line edit, while the other controls take them
    // directly.
    const Case cases[] = {
        {"BILL_ID", id, [&] { return id->text(); }},
        {"BILL_DATE", date->lineEdit(), [&] { return date->text(); }},
        {"STOCK_ID", stock, [&] { return stock->currentText(); }},
        {"EMPLOYEE_ID", emp, [&] { return emp->currentText(); }},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QString before = value(c.field);
        // The dataset is still browsing here, so the keys and the Enter must both leave the text
        // and the field alone.
        typeOver(c.keys, "Q7");
        QTest::keyClick(c.keys, Qt::Key_Return);
        EXPECT_EQ(c.shown(), before) << "browsing: nothing typed";
        EXPECT_EQ(value(c.field), before);

        ds.edit();
        typeOver(c.keys, "Q7");
        EXPECT_EQ(c.shown(), "Q7");
        EXPECT_EQ(value(c.field), before) << "not stored before Enter";
        QTest::keyClick(c.keys, Qt::Key_Return);
        EXPECT_EQ(value(c.field), "Q7");
        // Cancelling restores the field and returns to browsing, the state that the first half of
        // the next case needs.
        ds.cancel();
        EXPECT_EQ(c.shown(), before);
    }

    // A control that is never writable.
    id->setAlwaysReadOnly(true);
    // Editing is on, so the flag set above is the one thing left to keep the keys out.
    ds.edit();
    typeOver(id, "Q8");
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_EQ(id->text(), value("BILL_ID"));
    EXPECT_TRUE(id->isReadOnly());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DBControls, LeavingTheControlOrPostingStoresTypedText)
{
    struct Case {
        const char* field;
        QWidget* keys;
    };
    DBEdit* id = edit("BILL_ID");
    DBDateEdit* date = dateEdit();
    DBComboBox* stock = stockBox();
    DBLookupCombo* emp = employeeBox();
    const Case cases[] = {{"BILL_ID", id}, {"BILL_DATE", date->lineEdit()}, {"STOCK_ID", stock}, {"EMPLOYEE_ID", emp}};
    show();
    // Both ways of storing without Enter. With post the control keeps its focus, so the dataset
    // has to collect the pending text itself before it saves the row.
    for (bool byPost : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + (byPost ? " by post" : " by focus"));
            ds.edit();
            c.keys->setFocus(Qt::TabFocusReason);
            typeOver(c.keys, byPost ? "P1" : "F1");
            if (byPost) {
                ds.post();
                EXPECT_EQ(value(c.field), "P1");
            } else {
                other->setFocus(Qt::TabFocusReason);
                EXPECT_EQ(value(c.field), "F1");
                // Undoes the focus round so that the post round starts from the original values.
                ds.cancel();
            }
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DBControls, RefusedValueLeavesFieldAndControlAndShowsOneBox)
{
    struct Case {
        const char* field;
        std::function<QString()> shown;
        std::function<void()> act;
    };
    DBEdit* id = edit("BILL_ID");
    DBDateEdit* date = dateEdit();
    DBComboBox* stock = stockBox();
    DBComboBox* cls = classBox();
    DBLookupCombo* emp = employeeBox();
    DBRadioGroup* kind = kindGroup();
    show();
    // Enter is refused first and the old text comes back, so leaving afterwards has nothing to
    // store. If the refused text stayed in the control, leaving would try again and show a second
    // box.
    auto typeEnterLeave = [&](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        typeOver(w, "BAD");
        QTest::keyClick(w, Qt::Key_Return);
        other->setFocus(Qt::TabFocusReason);
    };
    // Each action picks or types a value other than the one in row 0, for example employee row 2
    // (E03) over E01, so there is a real change for the field to refuse.
    const Case cases[] = {
        {"BILL_ID", [&] { return id->text(); }, [&] { typeEnterLeave(id); }},
        {"BILL_DATE", [&] { return date->text(); }, [&] { typeEnterLeave(date->lineEdit()); }},
        {"STOCK_ID", [&] { return stock->currentText(); }, [&] { typeEnterLeave(stock); }},
        {"PT_CLASS", [&] { return cls->shownText(); }, [&] { QTest::keyClick(cls, Qt::Key_Down); }},
        {"EMPLOYEE_ID", [&] { return emp->currentText(); },
         [&] {
             emp->showPopup();
             emp->chooseRow(2);
         }},
        {"PT_KIND", [&] { return kind->itemIndex() >= 0 ? kKindValues[kind->itemIndex()] : QString(); },
         [&] { clickItem(kind, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        data::Field& f = ds.fieldByName(c.field);
        QString before = f.asString();
        f.onValidate = [](data::Field& field) { throw std::runtime_error("refused " + field.asString().toStdString()); };
        ds.edit();
        c.act();
        EXPECT_EQ(f.asString(), before);
        EXPECT_EQ(c.shown(), before);
        // Taking the messages also empties the list, so each case counts its own box.
        std::vector<QString> shown = boxes.take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith("refused ")) << shown[0].toStdString();
        // Removed before the cancel so that the refusal cannot reach beyond this case.
        f.onValidate = nullptr;
        ds.cancel();
    }
}

TEST_F(DBControls, DatePickedInTheCalendarIsStoredAsYearMonthDay)
{
    DBDateEdit* date = dateEdit();
    show();
    date->showCalendar();
    // The popup pointer is null whenever no calendar is open, which is how the test tells open
    // from closed.
    EXPECT_EQ(date->calendarPopup(), nullptr) << "browsing: no calendar";
    EXPECT_FALSE(date->calendarButton()->isEnabled());

    ds.edit();
    QTest::mouseClick(date->calendarButton(), Qt::LeftButton);
    auto* cal = qobject_cast<QCalendarWidget*>(date->calendarPopup());
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->size(), QSize(200, 150));
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(cal->selectedDate(), QDate(2024, 1, 5)) << "opens on the field's date";

    // A click on the 15th of the month shown.
    auto* days = cal->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    // The grid also shows days of the neighbouring months. Around January 2024 these are the end
    // of December and early February, so a single cell reads 15.
    QModelIndex fifteenth;
    for (int r = 0; r < days->model()->rowCount() && !fifteenth.isValid(); ++r)
        for (int c = 0; c < days->model()->columnCount(); ++c)
            if (days->model()->index(r, c).data().toString() == "15")
                fifteenth = days->model()->index(r, c);
    ASSERT_TRUE(fifteenth.isValid());
    // Item views receive mouse events on their viewport, and visualRect gives coordinates relative
    // to it.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifteenth).center());
    EXPECT_EQ(value("BILL_DATE"), "2024/01/15");
    EXPECT_EQ(date->text(), "2024/01/15");
    EXPECT_EQ(date->calendarPopup(), nullptr);

    // From the keyboard: Alt+Down opens it, Enter takes the selected day.
    QTest::keyClick(date->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    cal = qobject_cast<QCalendarWidget*>(date->calendarPopup());
    ASSERT_NE(cal, nullptr);
    cal->setSelectedDate(QDate(2025, 3, 7));
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(value("BILL_DATE"), "2025/03/07");

    // Typed text is stored as typed, at most ten characters.
    typeOver(date->lineEdit(), "not a date at all");
    QTest::keyClick(date->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(value("BILL_DATE"), "not a date");
}

TEST_F(DBControls, TypedDatesAreStoredAsYearMonthDayOtherTextAsTyped)
{
    DBDateEdit* date = dateEdit();
    show();
    ds.edit();
    // A date is normalised when it has a four-digit year, one or two digits for month and day, the
    // same separator twice, and exists in the calendar. So 2026-1-5 becomes 2026/01/05, but
    // 2026/1-5 mixes separators, 2026/2/29 is not in a leap year and 2026/001/5 has three digits,
    // and these stay as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"2026/1/5", "2026/01/05"},   {"2026/12/5", "2026/12/05"},  {"2026/1/25", "2026/01/25"},
        {"2026/01/05", "2026/01/05"}, {"2026-1-5", "2026/01/05"},   {"2026.01.5", "2026/01/05"},
        {"2024/2/29", "2024/02/29"},  {"2026/2/29", "2026/2/29"},   {"2026/13/1", "2026/13/1"},
        {"2026/1-5", "2026/1-5"},     {"26/1/5", "26/1/5"},         {"2026/001/5", "2026/001/5"},
        {"2026/1/5x", "2026/1/5x"},   {"2026/1/", "2026/1/"},       {"not a date at all", "not a date"},
    };
    // All cases share one edit session, each typed over the result of the one before.
    for (auto [typed, stored] : cases) {
        typeOver(date->lineEdit(), typed);
        QTest::keyClick(date->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(value("BILL_DATE"), stored) << typed;
        EXPECT_EQ(date->text(), stored) << typed;
    }
    // Leaving the control stores the same way.
    date->lineEdit()->setFocus(Qt::TabFocusReason);
    typeOver(date->lineEdit(), "2025/3/7");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(value("BILL_DATE"), "2025/03/07");
}

TEST_F(DBControls, LookupDropDownListsTheRowsAndChoosingWritesTheKey)
{
    DBLookupCombo* emp = employeeBox();
    int validated = 0;
    ds.fieldByName("EMPLOYEE_ID").onValidate = [&](data::Field&) { ++validated; };
    show();
    ds.edit();
    emp->showPopup();
    EXPECT_EQ(dropDowns, 1);
    QTableView* list = emp->popupView();
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* m = list->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "人員代號");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "人員姓名");
    EXPECT_EQ(m->index(1, 1).data().toString(), "林小美");
    EXPECT_EQ(list->currentIndex().row(), 0) << "on the field's row";
    // The widths 10 and 20 given to setLookup are counts of characters, so the pixel width to
    // expect depends on the font.
    int charWidth = emp->fontMetrics().averageCharWidth();
    EXPECT_GE(list->columnWidth(0), 10 * charWidth);
    EXPECT_GE(list->columnWidth(1), 20 * charWidth);
    EXPECT_GT(list->columnWidth(1), list->columnWidth(0));

    // A click on a row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(m->index(2, 1)).center());
    EXPECT_EQ(emp->popupView(), nullptr);
    EXPECT_EQ(value("EMPLOYEE_ID"), "E03");
    EXPECT_EQ(emp->currentText(), "E03");
    // One choice must write the field once; a second write would run the validation twice.
    EXPECT_EQ(validated, 1);

    // The keyboard: F4 drops it down, Up and Enter choose.
    QTest::keyClick(emp, Qt::Key_F4);
    // Choosing closed the earlier popup, so its view has to be fetched again.
    list = emp->popupView();
    ASSERT_NE(list, nullptr);
    // The list opens on the field's row, now E03 at row 2, so one step up lands on E02.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(value("EMPLOYEE_ID"), "E02");
    EXPECT_EQ(validated, 2);

    // Browsing: the list drops down, choosing changes nothing.
    ds.post();
    emp->showPopup();
    // Row 0 is E01, so a write would be visible against the stored E02.
    emp->chooseRow(0);
    EXPECT_EQ(value("EMPLOYEE_ID"), "E02");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DBControls, LookupRefusedBeforeDropDownShowsNoList)
{
    DBLookupCombo* emp = employeeBox();
    // Replaces the fixture's handler, so the employee list stays unloaded and dropDowns is not
    // counted.
    emp->beforeDropDown = [] { throw std::runtime_error("no connection"); };
    show();
    ds.edit();
    emp->showPopup();
    EXPECT_EQ(emp->popupView(), nullptr);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"no connection"});
}

TEST_F(DBControls, LookupReportsEveryChangeOfItsText)
{
    DBLookupCombo* emp = employeeBox();
    // Attached after binding, so the E01 shown at that point is not recorded.
    QSignalSpy changes(emp, &DBLookupCombo::textChangedAnyWay);
    ds.moveTo(1); // shown for another row
    ds.edit();
    emp->showPopup();
    emp->chooseRow(2); // chosen
    typeOver(emp, "E9"); // typed
    QStringList texts;
    for (const auto& args : changes)
        texts << args.at(0).toString();
    // Moving to row 1 gives E02 and choosing row 2 gives E03. Typing over the selected text then
    // gives E and E9, one change for each key.
    EXPECT_EQ(texts, QStringList({"E02", "E03", "E", "E9"}));

    // A throwing handler is reported; the box keeps working.
    platform::connectCommand(emp, &DBLookupCombo::textChangedAnyWay, emp,
                             [](const QString&) { throw std::runtime_error("lookup failed"); });
    // Cancelling turns E9 back into E02. That single change runs the throwing handler once, hence
    // one box.
    ds.cancel();
    EXPECT_EQ(boxes.take(), std::vector<QString>{"lookup failed"});
    EXPECT_EQ(emp->currentText(), "E02");
}

TEST_F(DBControls, RadioGroupShowsTheFieldsItemOrNone)
{
    DBRadioGroup* kind = kindGroup();
    show();
    // Row 1 stores "3" and so shows item 3. Row 2 stores "7", which is none of the values, giving
    // -1; the return to row 0 checks that an item can be selected again after none was.
    const struct {
        int row;
        int item;
    } rows[] = {{0, 0}, {1, 3}, {2, -1}, {0, 0}};
    for (const auto& r : rows) {
        ds.moveTo(r.row);
        EXPECT_EQ(kind->itemIndex(), r.item) << "row " << r.row;
        // The buttons are checked one by one because itemIndex alone would not reveal a mark left
        // on the wrong button.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(kind->button(i)->isChecked(), i == r.item) << "row " << r.row << " item " << i;
    }

    // Browsing: a click is refused and the field's item comes back.
    clickItem(kind, 2);
    EXPECT_EQ(kind->itemIndex(), 0);
    EXPECT_EQ(value("PT_KIND"), "0");

    ds.edit();
    clickItem(kind, 2);
    EXPECT_EQ(value("PT_KIND"), "2");
    EXPECT_EQ(kind->itemIndex(), 2);
    ds.fieldByName("PT_KIND").setAsString("9");
    EXPECT_EQ(kind->itemIndex(), -1);
    // An exclusive button group normally keeps one button checked, so showing no item takes more
    // than unchecking the old one.
    EXPECT_EQ(kind->button(2)->isChecked(), false);
}

TEST_F(DBControls, ComboBoxPickIsStoredAtOnceOnlyWhileEditing)
{
    DBComboBox* cls = classBox();
    DBComboBox* stock = stockBox();
    show();
    // In a combo box the Down key normally moves to the next item, so while browsing the control
    // has to hold it back.
    QTest::keyClick(cls, Qt::Key_Down);
    QTest::keyClick(stock, Qt::Key_Down);
    EXPECT_EQ(cls->currentText(), "日") << "browsing: no other item";
    EXPECT_EQ(value("PT_CLASS"), "日");
    EXPECT_EQ(stock->currentText(), "W1");

    ds.edit();
    QTest::keyClick(cls, Qt::Key_Down);
    // Down moves from 日 to 週 and the field follows without Enter or a change of focus.
    EXPECT_EQ(value("PT_CLASS"), "週");
    QTest::keyClick(stock, Qt::Key_Down);
    EXPECT_EQ(value("STOCK_ID"), "W2");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(Gauge, StartsEmptyWithoutTextAndKeepsItsValueInRange)
{
    Gauge g("gauge");
    EXPECT_EQ(g.maxValue(), 100);
    EXPECT_EQ(g.progress(), 0);
    EXPECT_FALSE(g.isTextVisible());
    // The steps share one gauge and run in order, each starting from the state left by the one
    // before. Lowering the maximum to 50 meets a progress of 80 and pulls it down to 50; counting
    // up starts from 0 of 0, raises the maximum to 3 and adds one twice, giving 2.
    const struct {
        const char* step;
        std::function<void()> act;
        int max, progress;
    } steps[] = {
        {"within", [&] { g.setProgress(40); }, 100, 40},
        {"above", [&] { g.setProgress(150); }, 100, 100},
        {"below", [&] { g.setProgress(-5); }, 100, 0},
        {"raise max", [&] { g.setProgress(80), g.setMaxValue(500); }, 500, 80},
        {"lower max under value", [&] { g.setMaxValue(50); }, 50, 50},
        {"zero max", [&] { g.setMaxValue(0); }, 0, 0},
        {"count up", [&] { g.setMaxValue(3), g.setProgress(g.progress() + 1), g.setProgress(g.progress() + 1); }, 3, 2},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(g.maxValue(), s.max) << s.step;
        EXPECT_EQ(g.progress(), s.progress) << s.step;
    }
    g.resize(100, 20);
    g.repaint(); // zero of zero paints an empty bar
}
