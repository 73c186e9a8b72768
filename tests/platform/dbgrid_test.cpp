/*
 * Drives a grid bound to a small in-memory dataset and checks both ends of the binding: changes
 * made on the dataset must appear in the grid, and clicks and keys in the grid must move or edit
 * the dataset. Results are read from the model, from cell geometry, from painted pixels and from
 * the dataset's state. The fixture loads the rows, links source and grid and shows the window for
 * each test, with a model tester attached that aborts the run on an inconsistent model. Keys need
 * the window active, and work left to the event loop needs processEvents() before it is checked.
 */
#include "data/textcodec.h"
#include "platform/dbgrid.h"
#include "tests/support/qtgtest.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/windows.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace varnok;
using data::FieldDef;
using platform::DBGrid;
using platform::DataSetModel;

namespace {

// A text value holds Big5 bytes rather than a QString, so the test data is converted here before
// it is loaded.
data::Value text(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }
data::Value number(double d) { return data::Value::fromDouble(d); }

// Count lines, shown in a grid of four of their columns.
class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count on these rows: PROD_ID runs from P0 to P4, NOW_QTY is 0.5, 1.5, 2.5, 3.5
        // and then null, and REMARK is null throughout, which gives the drawing tests cells
        // without text.
        std::vector<std::vector<data::Value>> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({text(QString("P%1").arg(i)), text(QString("品名%1").arg(i)),
                            i == 4 ? data::Value() : number(i + 0.5), {}, text("x")});
        ds.loadData({FieldDef::text("PROD_ID", 20, "商品編號"), FieldDef::text("PROD_NAME", 50, "商品名稱"),
                     FieldDef::number("NOW_QTY", "現有數量"), FieldDef::text("REMARK", 50, "備註"),
                     FieldDef::text("PUT_ID", 5)},
                    std::move(rows));
        source.setDataSet(&ds);
        window = std::make_unique<QWidget>();
        window->resize(800, 400);
        new QVBoxLayout(window.get());
        // The layout gives the grid to the window, which then owns it. The plain pointer is good
        // for as long as the window lives.
        grid = new DBGrid("grid");
        window->layout()->addWidget(grid);
        // A width of 0 asks for the default width of the field. PUT_ID is left out on purpose, so
        // that five fields give four columns.
        grid->bind(&source, {{"PROD_ID", 98}, {"PROD_NAME", 218}, {"NOW_QTY", 0}, {"REMARK", 0}});
        tester = std::make_unique<QAbstractItemModelTester>(grid->dataSetModel(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        test::showActive(window.get());
    }
    QAbstractItemModel* model() const { return grid->model(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    /// The cell editor open in the grid, or null.
    QLineEdit* editor() const
    {
        // The editor is found through the keyboard focus, and a line edit counts only when it lies
        // inside the grid's viewport, so one elsewhere in a window is not taken for it.
        auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return e && grid->viewport()->isAncestorOf(e) ? e : nullptr;
    }
    /// Types into the current cell as a person does: the first key opens the editor, which
    /// takes the rest; Enter stores it (the delegate does so from the event loop).
    void typeInCell(const QString& s)
    {
        // For "abc" the grid gets "a" and the editor gets "bc". If the grid opens no editor the
        // rest is dropped, so a test that needs one has to check editor() itself.
        QTest::keyClicks(grid, s.left(1));
        if (editor())
            QTest::keyClicks(editor(), s.mid(1));
    }
    void enter()
    {
        // Needs an open editor, because the key goes straight to it and not to the grid.
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The rectangle is in viewport coordinates, which is why clicks and grabbed pictures also use
    // the viewport. It leaves out the grid line at the right and bottom of the cell.
    QRect cellRect(int row, int column) const { return grid->visualRect(model()->index(row, column)); }
    void click(int row, int column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(row, column).center());
        QCoreApplication::processEvents();
    }

    test::ScriptedMessages boxes;
    // Members are destroyed in reverse order: the tester first, then the window with its grid,
    // then the source, then the dataset. Each goes before the thing it refers to, so keep this
    // order when adding members.
    data::ClientDataSet ds{"CDS_PTSUB"};
    data::DataSource source{"DS_PTSUB"};
    std::unique_ptr<QWidget> window;
    DBGrid* grid = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(DBGridTest, ShowsTheBoundColumnsWithTheirLabelsAndWidths)
{
    ASSERT_EQ(model()->rowCount(), 5);
    ASSERT_EQ(model()->columnCount(), 4);
    const char* titles[] = {"商品編號", "商品名稱", "現有數量", "備註"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // The role carries vertical alignment flags as well, so the mask keeps just the horizontal
        // part for the comparison.
        EXPECT_EQ(model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  Qt::AlignLeft);
    }
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_EQ(grid->columnWidth(0), 98);
    EXPECT_EQ(grid->columnWidth(1), 218);
    // Defaults from the display width: 15 characters for a number, the width for a text.
    int charWidth = grid->fontMetrics().averageCharWidth();
    // Lower bounds only, since a column may be wider than its characters need.
    EXPECT_GE(grid->columnWidth(2), 15 * charWidth);
    EXPECT_GE(grid->columnWidth(3), 50 * charWidth);
    EXPECT_LT(grid->columnWidth(2), grid->columnWidth(3));

    EXPECT_EQ(cell(0, 0), "P0");
    EXPECT_EQ(cell(2, 1), "品名2");
    EXPECT_EQ(cell(1, 2), "1.5");
    EXPECT_EQ(cell(4, 2), "") << "null shows empty";
    EXPECT_EQ(model()->index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // A width the user gave stays when the rows are fetched again.
    grid->setColumnWidth(0, 150);
    ds.loadData(ds.fieldDefs(), {{text("Q1"), text("q"), number(1), {}, {}}});
    EXPECT_EQ(cell(0, 0), "Q1");
    EXPECT_EQ(grid->columnWidth(0), 150);
    ds.loadData(ds.fieldDefs(), {});
    EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(DBGridTest, AllFieldsFollowTheDataSetShown)
{
    grid->bindAllFields(&source);
    ASSERT_EQ(model()->columnCount(), 5);
    EXPECT_EQ(model()->headerData(4, Qt::Horizontal).toString(), "PUT_ID") << "no label: the name";
    // A title set through the model lasts until the source shows another dataset. After the round
    // trip below, column 0 has its field's label again and not this one.
    model()->setHeaderData(0, Qt::Horizontal, "代號");
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), "代號");

    // Another dataset: its own fields and labels again.
    data::ClientDataSet result("CDS_Query");
    result.loadData({FieldDef::text("A", 5), FieldDef::text("B", 5)}, {{text("a1"), text("b1")}});
    source.setDataSet(&result);
    ASSERT_EQ(model()->columnCount(), 2);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(cell(0, 1), "b1");
    // This also takes the source off `result`, a local that is destroyed before the fixture's
    // source is.
    source.setDataSet(&ds);
    EXPECT_EQ(model()->headerData(0, Qt::Horizontal).toString(), "商品編號");
}

TEST_F(DBGridTest, CurrentRowFollowsTheDataSetAndAClickMovesIt)
{
    // The moves lead to rows 3, 0, 4 and 3. Each target differs from the one before, so a grid
    // that missed a move would be caught.
    for (auto move : std::vector<std::function<void()>>{[&] { ds.moveTo(3); }, [&] { ds.first(); }, [&] { ds.last(); },
                                                        [&] { ds.prior(); }}) {
        move();
        EXPECT_EQ(grid->currentIndex().row(), ds.recNo());
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(ds.recNo(), {}));
    }
    int scrolls = 0;
    // Set after the moves above, so it counts just the three gestures below, which lead to rows 1,
    // 2 and 4. A grid that answered the dataset's move with another move of its own would push the
    // count past three.
    ds.afterScroll = [&](data::ClientDataSet&) { ++scrolls; };
    click(1, 1);
    EXPECT_EQ(ds.recNo(), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 2);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(scrolls, 3);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(4, {}));
}

TEST_F(DBGridTest, RowChangesReachTheViewOneRowAtATime)
{
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model(), &QAbstractItemModel::rowsRemoved);
    // A reset makes a view drop its current cell and read everything again, so none may occur
    // while single rows change; close() at the end is the one place where it is expected.
    QSignalSpy reset(model(), &QAbstractItemModel::modelReset);
    // The row signals carry the parent, the first row and the last row, so argument 1 is the first
    // row affected.
    auto rowOf = [](const QSignalSpy& spy) { return spy.last().at(1).toInt(); };

    ds.moveTo(2);
    ds.insert(); // before the current row, which it becomes
    ds.fieldByName("PROD_ID").setAsString("NEW");
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rowOf(inserted), 2);
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(cell(2, 0), "NEW");
    EXPECT_EQ(cell(3, 0), "P2");
    EXPECT_EQ(grid->currentIndex().row(), 2);

    ds.append(); // posts the first, starts one at the end
    // Six rows stood before append(), so the new one has index 6. Cancelling removes that same
    // index and leaves six rows again.
    EXPECT_EQ(rowOf(inserted), 6);
    EXPECT_EQ(grid->currentIndex().row(), 6);
    ds.cancel(); // the untouched new row goes
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(rowOf(removed), 6);
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), ds.recNo());

    ds.moveTo(0);
    ds.deleteRecord();
    // Deleting row 0 moves P1 up into its place, so the current row number stays 0 although the
    // record under it is another.
    EXPECT_EQ(rowOf(removed), 0);
    EXPECT_EQ(cell(0, 0), "P1");
    EXPECT_EQ(grid->currentIndex().row(), 0);

    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    ds.moveTo(3);
    ds.edit();
    ds.fieldByName("NOW_QTY").setAsFloat(7.25);
    // Starting the edit may signal a change of its own, so the number of signals is left open and
    // the last one is examined. Both of its corners must lie in row 3, which shows that no other
    // row is told to repaint.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.last().at(1).toModelIndex().row(), 3);
    EXPECT_EQ(cell(3, 2), "7.25");
    ds.post();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model()->rowCount(), ds.recordCount());

    ds.close();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model()->rowCount(), 0);
}

// The grid places rows by their number; Qt's own row header, told of the same rows, must agree
// wherever the rows were inserted or removed, and the current row stays in view.
TEST_F(DBGridTest, RowsArePlacedAsTheRowHeaderPlacesThemAndTheCurrentOneIsInView)
{
    // An ASSERT that fails in here leaves only this lambda, and the test goes on with its next
    // step. The trace tells which step a failure belongs to.
    auto agrees = [&](const char* step) {
        SCOPED_TRACE(step);
        const int current = grid->currentIndex().row();
        ASSERT_EQ(current, ds.recNo());
        EXPECT_EQ(grid->verticalHeader()->count(), ds.recordCount());
        // The rows at both ends and around the current one are where a wrong offset would show.
        // With the current row at 0, its neighbour -1 is skipped, and rows probed twice do no
        // harm.
        for (int row : {0, 1, current - 1, current, current + 1, ds.recordCount() - 1}) {
            if (row < 0 || row >= ds.recordCount())
                continue;
            const QRect r = cellRect(row, 1);
            EXPECT_EQ(r.top(), grid->rowViewportPosition(row)) << "row " << row;
            EXPECT_EQ(r.left(), grid->columnViewportPosition(1));
            // The cell's rectangle lacks the line below it while the header's row height includes
            // it: with lines on, a cell 24 pixels high belongs to a row of 25.
            EXPECT_EQ(r.height() + (grid->showGrid() ? 1 : 0), grid->rowHeight(row));
        }
        EXPECT_TRUE(grid->viewport()->rect().contains(cellRect(current, 0))) << "current row " << current;
    };
    // Each append() posts the row before it, so only the last one needs the post() after the loop.
    // Five rows become 65, more than the window can show.
    for (int i = 0; i < 60; ++i) {
        ds.append();
        ds.fieldByName("PROD_ID").setAsString(QString("A%1").arg(i));
    }
    ds.post();
    agrees("appended below the view");
    ds.first();
    agrees("back at the first");
    ds.moveTo(30);
    // Each new row goes in front of the current one and takes its number, so the current row stays
    // 30 while the later rows move down. At the end I19 is at row 30, I0 at row 49, and there are
    // 85 rows.
    for (int i = 0; i < 20; ++i) {
        ds.insert();
        ds.fieldByName("PROD_ID").setAsString(QString("I%1").arg(i));
        ds.post();
    }
    agrees("inserted in the middle");
    // Each deletion brings the next row up to number 30, so this takes I19 down to I10 and leaves
    // 75 rows.
    for (int i = 0; i < 10; ++i)
        ds.deleteRecord();
    agrees("removed in the middle");
    ds.last();
    agrees("at the last");
    grid->scrollTo(model()->index(10, 0), QAbstractItemView::PositionAtTop);
    // Row 10 can reach the very top because enough rows follow it to fill the view, so the
    // position is checked exactly.
    EXPECT_EQ(cellRect(10, 0).top(), 0);
    grid->scrollTo(model()->index(40, 3), QAbstractItemView::PositionAtCenter);
    EXPECT_TRUE(grid->viewport()->rect().contains(cellRect(40, 3)));
}

TEST_F(DBGridTest, EditingACellStartsEditingItsRowAfterTheGate)
{
    grid->setEditable(true);
    int asked = 0;
    grid->beforeEdit = [&] { ++asked; };
    click(1, 3);
    typeInCell("abc");
    ASSERT_NE(editor(), nullptr);
    // Three characters were typed but the gate was asked once: it guards the start of an edit and
    // not every key.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ds.state(), data::DataSetState::Edit);
    EXPECT_EQ(ds.recNo(), 1);
    enter();
    // Enter puts the text into the field. The row itself is posted only when another row is
    // chosen, as the next click shows.
    EXPECT_EQ(ds.fieldByName("REMARK").asString(), "abc");

    // Another row: the edited one is posted.
    click(3, 3);
    EXPECT_EQ(ds.state(), data::DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(cell(1, 3), "abc");
    EXPECT_EQ(ds.changeCount(), 1);

    // A number column takes the number typed.
    QTest::keyClick(grid, Qt::Key_Left);
    typeInCell("12.5");
    enter();
    EXPECT_EQ(ds.fieldByName("NOW_QTY").asFloat(), 12.5);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DBGridTest, RefusedEditOpensNoEditor)
{
    grid->setEditable(true);
    // The gate refuses by throwing. The grid has to catch this, show the text in a message and
    // leave the dataset browsing.
    grid->beforeEdit = [] { throw std::runtime_error("not allowed"); };
    click(2, 3);
    QTest::keyClicks(grid, "z");
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(ds.state(), data::DataSetState::Browse);
    EXPECT_EQ(boxes.take(), std::vector<QString>{"not allowed"});

    // A refused value leaves the cell as it was.
    grid->beforeEdit = nullptr;
    click(2, 2);
    // "many" is no number. The editor still accepts the letters, and the refusal comes when Enter
    // tries to store them.
    typeInCell("many");
    enter();
    EXPECT_EQ(cell(2, 2), "2.5");
    // take() has emptied the list once already, so this counts only the message for the refused
    // number.
    EXPECT_EQ(boxes.take().size(), 1u);
}

TEST_F(DBGridTest, ReadOnlyGridEditsNothing)
{
    // setEditable() is not called in this test, so it also fixes that a grid is read-only to begin
    // with.
    click(1, 3);
    QTest::keyClicks(grid, "abc");
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(model()->flags(model()->index(1, 3)) & Qt::ItemIsEditable);
    // Writing to the model directly shows that the model refuses as well, not just the view that
    // would open the editor.
    EXPECT_FALSE(model()->setData(model()->index(1, 3), "abc", Qt::EditRole));
    EXPECT_EQ(ds.state(), data::DataSetState::Browse);
}

TEST_F(DBGridTest, InsertKeyAndDownOnTheLastRowStartNewLines)
{
    grid->setEditable(true);
    click(2, 0);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(ds.state(), data::DataSetState::Insert);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // Leaving the untouched new line drops it; the row below is reached.
    QTest::keyClick(grid, Qt::Key_Down);
    QCoreApplication::processEvents();
    // The new line stood at row 2 and had pushed P2 down to row 3. Dropping it brings P2 back to
    // row 2, so the row number is unchanged although Down was pressed.
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldByName("PROD_ID").asString(), "P2");
    EXPECT_EQ(grid->currentIndex().row(), 2);

    ds.last();
    // The last row is 4, so Down starts a new line at row 5. The second Down finds that line
    // untouched and must leave the count at 6.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds.state(), data::DataSetState::Insert);
    EXPECT_EQ(ds.recNo(), 5);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(ds.recordCount(), 6) << "no second line after an untouched one";
}

TEST_F(DBGridTest, AlternateRowColours)
{
    grid->setRowColors(Qt::white, QColor(255, 255, 128));
    EXPECT_EQ(model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 128));
    EXPECT_EQ(model()->index(2, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    grid->repaint();
    const QImage shown = grid->viewport()->grab().toImage();
    // The REMARK column is null, so the centre of its cells shows bare background. Row 0 is left
    // out here because it is the current row and would show the selection colour.
    const QPoint odd = cellRect(1, 3).center(), even = cellRect(2, 3).center();
    EXPECT_EQ(QColor(shown.pixel(odd)), QColor(255, 255, 128));
    EXPECT_EQ(QColor(shown.pixel(even)), QColor(Qt::white));
}

namespace {

/// Pixels of `area` in `image` of another colour than `background`.
int inked(const QImage& image, const QRect& area, const QColor& background)
{
    // QRect's right() and bottom() are the last pixels inside the area, so both loops include
    // them. The area has to lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += QColor(image.pixel(x, y)) != background;
    return n;
}

} // namespace

// What the grid draws, read off its pixels: a line on the last pixel of each cell, the current
// row in the selection colour, each text inside its cell, numbers to the right; no lines when
// they are off.
TEST_F(DBGridTest, DrawsItsLinesCellsAndTexts)
{
    // Three pure colours, so that a pixel can be told apart as line, selection or background by
    // plain equality.
    const QColor line(255, 0, 0), selection(0, 0, 255), white(Qt::white);
    window->setStyleSheet("QTableView { background: #ffffff; gridline-color: #ff0000;"
                          " selection-background-color: #0000ff; }");
    // Makes row 0 the selected one, which leaves row 1 in its ordinary colours for the checks on
    // lines and text.
    ds.first();
    QCoreApplication::processEvents();
    QImage shown = grid->viewport()->grab().toImage();
    // Refers to `shown` itself and not to a copy, so after the second grab below it reads the new
    // picture.
    auto at = [&](int x, int y) { return QColor(shown.pixel(x, y)); };

    const QRect name = cellRect(1, 1), quantity = cellRect(1, 2), remark = cellRect(1, 3);
    // The cell's rectangle stops short of its line, so the pixel just past right() or bottom() is
    // where the line is drawn.
    EXPECT_EQ(at(name.right() + 1, name.center().y()), line);
    EXPECT_EQ(at(name.center().x(), name.bottom() + 1), line);
    EXPECT_EQ(at(name.center().x(), name.top() - 1), line) << "the line under the row above";
    EXPECT_EQ(at(remark.right() + 1, remark.center().y()), line);

    const QRect current = cellRect(0, 3);
    EXPECT_EQ(at(current.center().x(), current.center().y()), selection);
    // REMARK is null here, so every pixel must be the selection colour: neither text nor a focus
    // frame may appear.
    EXPECT_EQ(inked(shown, current, selection), 0) << "an empty cell of the current row";

    EXPECT_GT(inked(shown, name, white), 0) << "the name is drawn";
    EXPECT_EQ(inked(shown, remark, white), 0) << "an empty cell draws nothing";
    // The quantity cell is split at its centre into halves that share no pixel column. "1.5" is
    // short enough to fit in the right half, so any ink in the left one means wrong alignment.
    QRect left = quantity, right = quantity;
    left.setRight(quantity.center().x());
    right.setLeft(quantity.center().x() + 1);
    EXPECT_EQ(inked(shown, left, white), 0) << "a number sits at the right";
    EXPECT_GT(inked(shown, right, white), 0);

    grid->setShowGrid(false);
    EXPECT_FALSE(grid->showGrid());
    shown = grid->viewport()->grab().toImage();
    // `name` was measured while the lines were on, so these are the same pixels that held the line
    // colour before.
    EXPECT_NE(at(name.right() + 1, name.center().y()), line);
    EXPECT_NE(at(name.center().x(), name.bottom() + 1), line);
}
