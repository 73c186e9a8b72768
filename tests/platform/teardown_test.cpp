// Either end of a binding may go first, as Qt's own tests let a model go before its view.
#include "data/textcodec.h"
#include "platform/dbcombobox.h"
#include "platform/dbdateedit.h"
#include "platform/dbedit.h"
#include "platform/dbgrid.h"
#include "platform/dblookupcombo.h"
#include "platform/dbradiogroup.h"
#include "platform/dbspeedbutton.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/windows.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace varnok;
using namespace varnok::platform;

namespace {

data::Value text(const char* s) { return data::Value::fromBytes(data::toBig5(QString::fromUtf8(s))); }

// Which of the three objects is destroyed while the other two still exist.
enum class First { Control, Source, DataSet };

const char* name(First f)
{
    return f == First::Control ? "control first" : f == First::Source ? "source first" : "dataset first";
}

// One kind of control: how it is made on a source, where the user types or clicks into it,
// and what it shows.
struct Kind {
    // make returns a control without a parent, which the test then puts into its window. use tries
    // to store or move something through the control. shown gives an empty string when nothing is
    // displayed, except for the grid, which reports its row count.
    const char* name;
    std::function<QWidget*(data::DataSource*)> make;
    std::function<void(QWidget*)> use;
    std::function<QString(QWidget*)> shown;
};

// Tries both ways a control can store its text: by Enter, and by losing the focus with a further
// character typed. `other` has to be in the same window to take the focus.
void typeEnterLeave(QWidget* input, QWidget* other)
{
    input->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(input, "Z9");
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, "Z");
    other->setFocus(Qt::TabFocusReason);
}

} // namespace

// A control whose source or dataset went shows nothing, stores nothing and says nothing (the
// window listening to it may be going too); a control that went first has left its source,
// which goes on without it.
TEST(Teardown, EitherEndOfABindingMayGoFirst)
{
    // Captured by reference below, because the table is built before any window exists. Each round
    // points it at a fresh line edit before `use` runs.
    QWidget* other = nullptr;
    const Kind kinds[] = {
        {"edit", [](data::DataSource* s) { auto* e = new DBEdit("e"); e->bind(s, "ID"); return e; },
         [&](QWidget* w) { typeEnterLeave(w, other); }, [](QWidget* w) { return static_cast<DBEdit*>(w)->text(); }},
        {"date", [](data::DataSource* s) { auto* d = new DBDateEdit("d"); d->bind(s, "ID"); return d; },
         [&](QWidget* w) { typeEnterLeave(static_cast<DBDateEdit*>(w)->lineEdit(), other); },
         [](QWidget* w) { return static_cast<DBDateEdit*>(w)->text(); }},
        {"combo",
         [](data::DataSource* s) {
             auto* c = new DBComboBox("c", true);
             c->addItems({"A1", "B2"});
             c->bind(s, "ID");
             return c;
         },
         [&](QWidget* w) { typeEnterLeave(w, other); }, [](QWidget* w) { return static_cast<DBComboBox*>(w)->shownText(); }},
        {"lookup", [](data::DataSource* s) { auto* c = new DBLookupCombo("l"); c->bind(s, "ID"); return c; },
         [&](QWidget* w) { typeEnterLeave(w, other); }, [](QWidget* w) { return static_cast<DBLookupCombo*>(w)->currentText(); }},
        {"radio",
         [](data::DataSource* s) {
             // The captions a and b stand for the values A1 and B2. The click goes to button 1, so
             // it asks for a value other than the stored A1 and a wrong store would be noticed.
             auto* g = new DBRadioGroup("r", "r", {"a", "b"}, {"A1", "B2"});
             g->bind(s, "ID");
             return g;
         },
         [](QWidget* w) { QTest::mouseClick(static_cast<DBRadioGroup*>(w)->button(1), Qt::LeftButton, {}, QPoint(8, 8)); },
         [](QWidget* w) {
             auto* g = static_cast<DBRadioGroup*>(w);
             return g->itemIndex() < 0 ? QString() : g->button(g->itemIndex())->text();
         }},
        {"grid",
         [](data::DataSource* s) {
             auto* g = new DBGrid("g");
             g->bind(s, {{"ID", 0}});
             g->setEditable(true);
             return g;
         },
         [](QWidget* w) {
             // Down comes first to try moving the current row, then the keys try to open an
             // editor. With no rows left, neither may have an effect.
             w->setFocus();
             QTest::keyClick(w, Qt::Key_Down);
             QTest::keyClicks(w, "Z9");
             QTest::keyClick(w, Qt::Key_Return);
         },
         [](QWidget* w) { return QString::number(static_cast<DBGrid*>(w)->dataSetModel()->rowCount()); }},
        {"button",
         [](data::DataSource* s) {
             // A button has no value to show, so being enabled counts as showing something and
             // being disabled as showing nothing.
             auto* b = new DBSpeedButton("b", "next", DBSpeedButton::Action::Next, DBSpeedButton::AtEnd);
             b->setDataSource(s);
             return b;
         },
         [](QWidget* w) { static_cast<DBSpeedButton*>(w)->click(); },
         [](QWidget* w) { return w->isEnabled() ? QStringLiteral("enabled") : QString(); }},
    };
    test::ScriptedMessages boxes;
    for (const Kind& kind : kinds) {
        // Seven kinds in three orders make 21 rounds. Each round builds its own dataset, source
        // and window, because it destroys them itself.
        for (First first : {First::Control, First::Source, First::DataSet}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + name(first));
            auto ds = std::make_unique<data::ClientDataSet>("CDS");
            ds->loadData({data::FieldDef::text("ID", 10)}, {{text("A1")}, {text("B2")}});
            auto source = std::make_unique<data::DataSource>("DS");
            source->setDataSet(ds.get());
            auto window = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(window.get());
            QWidget* control = kind.make(source.get());
            layout->addWidget(control);
            other = new QLineEdit;
            layout->addWidget(other);
            test::showActive(window.get());
            // The ends are removed in the middle of an edit, when a control could still have
            // something to store.
            ds->edit();
            // Whatever the window listens to on the control must stay quiet while an end goes.
            int heard = 0;
            if (auto* lookup = qobject_cast<DBLookupCombo*>(control))
                QObject::connect(lookup, &DBLookupCombo::textChangedAnyWay, [&] { ++heard; });
            control->setFocus(Qt::TabFocusReason);

            switch (first) {
            case First::Control:
                // Deleting a child widget takes it out of its parent, so the window will not
                // delete it a second time.
                delete control;
                // The source goes on telling its other links, the dataset goes on.
                ds->cancel();
                // Moves from A1 to the second row, B2, which then becomes C3. A control still
                // registered with the source would be called during these steps after its
                // destruction.
                ds->next();
                ds->edit();
                ds->fieldByName("ID").setAsString("C3");
                ds->post();
                EXPECT_EQ(ds->fieldByName("ID").asString(), "C3");
                source.reset();
                ds.reset();
                break;
            case First::Source:
            case First::DataSet:
                if (first == First::Source)
                    source.reset();
                else
                    ds.reset();
                EXPECT_EQ(heard, 0);
                // Already checked before any input, so the control must have cleared itself when
                // its source or dataset went and not at the next key.
                EXPECT_EQ(kind.shown(control), kind.name == std::string("grid") ? "0" : "");
                kind.use(control);
                // The dataset is left only when the source went first. It is still in its edit, so
                // the value is read before post() ends that edit.
                if (ds) {
                    EXPECT_EQ(ds->fieldByName("ID").asString(), "A1") << "nothing stored";
                    ds->post();
                }
                // The control still goes cleanly, and the other end after it.
                window.reset();
                // One of the two is already empty here, and resetting an empty pointer does
                // nothing, so the same lines serve both orders.
                source.reset();
                ds.reset();
                break;
            }
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// The lookup list of a box may go before the box: the box then drops down nothing.
TEST(Teardown, ALookupListMayGoBeforeItsBox)
{
    test::ScriptedMessages boxes;
    data::ClientDataSet ds("CDS");
    ds.loadData({data::FieldDef::text("ID", 10)}, {{text("E01")}});
    data::DataSource source("DS");
    source.setDataSet(&ds);
    // Declared after the dataset and the source, so the box is destroyed before either of them.
    DBLookupCombo box("employee");
    box.bind(&source, "ID");
    // Held by a pointer so that it can be destroyed in the middle of the test while the box lives
    // on.
    auto employees = std::make_unique<data::ClientDataSet>("CDS_Employee");
    employees->loadData({data::FieldDef::text("ID", 10)}, {{text("E01")}, {text("E02")}});
    box.setLookup(employees.get(), "ID", {{"ID", 10, "id"}});
    test::showActive(&box);
    ds.edit();
    // Shows first that the list does drop down, so that the null view later can only come from the
    // loss of the list.
    box.showPopup();
    ASSERT_NE(box.popupView(), nullptr);
    box.hidePopup();
    employees.reset();
    box.showPopup();
    EXPECT_EQ(box.popupView(), nullptr);
    // Row 1 was E02 in the lost list. The dataset is in an edit and could take a value, so the
    // field staying at E01 shows that the choice was ignored.
    box.chooseRow(1);
    EXPECT_EQ(ds.fieldByName("ID").asString(), "E01");
    EXPECT_TRUE(boxes.shown().empty());
}
