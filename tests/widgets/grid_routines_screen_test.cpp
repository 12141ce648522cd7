// The shared routines on grids, input controls and the input method.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "driving.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"

using quilbo::Money;
using namespace quilbo::ui;
using namespace quilbo::test;

namespace {

// A grid of `rows` rows: column 1 a list whose items belong to the row,
// column 2 a text "t<row>".
void Fill(SheetGrid& g, int rows) {
  g.setMaxCols(2);
  g.setMaxRows(rows);
  for (int r = 1; r <= rows; ++r) {
    const QString n = QString::number(r);
    // The tab-separated string gives the items "" and "itemN". Index 1 selects "itemN", which
    // becomes the cell text.
    g.setCellType(r, 1, CellType::list("\titem" + n + "\t"));
    g.setListIndex(r, 1, 1);
    g.setText(r, 2, "t" + n);
  }
}

// Rows are 1-based and run up to maxRows.
QStringList Column(const SheetGrid& g, int col) {
  QStringList out;
  for (int r = 1; r <= g.maxRows(); ++r) out << g.text(r, col);
  return out;
}

}  // namespace

TEST(GridRoutinesTest, DeleteGridRowAsksThenMovesTheRowsBelowUp) {
  struct Case {
    int rows, row;
    Answer answer;
    QStringList texts;  // column 2 afterwards
    QStringList lastItems;
  };
  // After a confirmed delete, the row count stays the same, the rows below move up one place and
  // the last row's text is blanked. The last row's list items stay those it had, for example
  // item5. An answer of No changes nothing.
  const Case cases[] = {
      {5, 1, Answer::Yes, {"t2", "t3", "t4", "t5", ""}, {"", "item5"}},
      {5, 3, Answer::Yes, {"t1", "t2", "t4", "t5", ""}, {"", "item5"}},
      {5, 5, Answer::Yes, {"t1", "t2", "t3", "t4", ""}, {"", "item5"}},  // the last row is only blanked
      {5, 2, Answer::No, {"t1", "t2", "t3", "t4", "t5"}, {"", "item5"}},
      {1, 1, Answer::Yes, {""}, {"", "item1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows " << c.rows << " row " << c.row);
    SheetGrid g;
    Fill(g, c.rows);
    MessageRecorder boxes;
    boxes.answerNext(c.answer);
    EXPECT_EQ(DeleteGridRow(g, c.row), c.answer);
    ASSERT_EQ(boxes.seen().size(), 1u);
    const MessageRequest& box = boxes.seen()[0];
    EXPECT_EQ(box.text, "可以删除被选择的行吗？");
    EXPECT_EQ(box.title, "确认");
    EXPECT_EQ(box.icon, Icon::Exclamation);
    EXPECT_EQ(box.buttons, Buttons::YesNo);
    EXPECT_EQ(box.defaultButton, Answer::Yes);

    EXPECT_EQ(g.maxRows(), c.rows);
    EXPECT_EQ(Column(g, 2), c.texts);
    // Each list cell went with its row; the last place keeps its formats.
    for (int r = 1; r < c.rows; ++r) {
      // After Yes, each row from the deleted one downwards holds the row below it. For 5 rows with
      // row 3 deleted, row 3 shows item4 and row 4 shows item5.
      const int from = (c.answer == Answer::Yes && r >= c.row) ? r + 1 : r;
      EXPECT_EQ(g.listItems(r, 1), (QStringList{"", "item" + QString::number(from)}));
      EXPECT_EQ(g.text(r, 1), "item" + QString::number(from));
    }
    EXPECT_EQ(g.listItems(c.rows, 1), c.lastItems);
    if (c.answer == Answer::Yes) {
      EXPECT_EQ(g.text(c.rows, 1), "");
      // The active row stays at the deleted row's number, which now holds the row that moved up.
      EXPECT_EQ(g.activeRow(), c.row);
    }
    EXPECT_TRUE(g.redraw());
  }
}

TEST(GridRoutinesTest, ClearAndLockGridBlocks) {
  SheetGrid g;
  Fill(g, 4);
  g.lockBlock(1, 4, 2, 2, true);
  // The clear covers rows 2–3 and columns 1–2. It blanks the texts but keeps the list items and
  // the column 2 locks set just before.
  ClearGridBlock(g, 2, 3, 1, 2);
  EXPECT_EQ(Column(g, 2), (QStringList{"t1", "", "", "t4"}));
  EXPECT_EQ(Column(g, 1), (QStringList{"item1", "", "", "item4"}));
  EXPECT_EQ(g.listItems(2, 1), (QStringList{"", "item2"}));
  for (int r = 1; r <= 4; ++r) EXPECT_TRUE(g.locked(r, 2));
  EXPECT_FALSE(g.locked(1, 1));
  // A block reaching beyond the grid is cut to it.
  ClearGridBlock(g, 1, 99, 1, 99);
  EXPECT_EQ(Column(g, 2), (QStringList{"", "", "", ""}));
  // Bounds of 0 to 99 are cut to the grid, so this unlocks every cell.
  g.lockBlock(0, 99, 0, 99, false);
  EXPECT_FALSE(g.locked(4, 2));
}

TEST(GridRoutinesTest, ClearInputControlsResetsEachControlByItsKind) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* text = new ByteLimitedEdit(20);
  auto* number = new NumberBox;
  auto* date = new DateBox;
  auto* sets = new QComboBox;
  auto* blankFirst = new QComboBox;
  auto* empty = new QComboBox;
  auto* typed = new QComboBox;
  auto* plain = new QLineEdit;
  auto* grid = new SheetGrid(2, 1);
  // The layout makes each widget a child of form, and form is what ClearInputControls receives.
  for (QWidget* w : std::initializer_list<QWidget*>{text, number, date, sets, blankFirst, empty, typed, plain, grid})
    layout->addWidget(w);
  text->setText("公司");
  number->setDecimals(2);
  number->setValue(*Money::parse(u"12.5"));
  date->setDateText("2024/04/01");
  sets->addItems({"01 家庭", "02 商店"});
  sets->setCurrentIndex(1);
  blankFirst->addItems({" ", "A"});
  blankFirst->setCurrentIndex(1);
  typed->setEditable(true);
  typed->addItems({"房租", "水电"});
  typed->setEditText("别的");
  plain->setText("stays");
  grid->setText(1, 1, "cell");

  // Each control is reset by its kind: a byte-limited edit is emptied; a number box goes to zero
  // shown with its decimals; a date box becomes null; a fixed list returns to its first entry; an
  // editable list returns to its first item. A plain QLineEdit and the grid are left untouched.
  ClearInputControls(form);

  EXPECT_EQ(text->text(), "");
  EXPECT_TRUE(number->value().isZero());
  EXPECT_EQ(number->text(), "0.00");
  EXPECT_TRUE(date->isNull());
  EXPECT_EQ(sets->currentText(), "01 家庭");
  EXPECT_EQ(blankFirst->currentIndex(), 1);  // a blank first entry is left alone
  EXPECT_EQ(empty->currentIndex(), -1);
  EXPECT_EQ(typed->currentText(), "房租");
  EXPECT_EQ(plain->text(), "stays");
  EXPECT_EQ(grid->text(1, 1), "cell");
}

TEST(GridRoutinesTest, SwitchInputMethodActsOnTheFocusedWidget) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* name = new ByteLimitedEdit(40);
  auto* grid = new SheetGrid(2, 2);
  layout->addWidget(name);
  layout->addWidget(grid);
  ShowActive(form);
  Focus(*name);

  struct Case {
    int mode;
    bool enabled;  // input method afterwards
  };
  // Modes 0 and 7 turn the input method on, while 1, 2 and -1 turn it off. The final 1 checks that
  // switching off still works after it was on.
  const Case cases[] = {{1, false}, {2, false}, {-1, false}, {0, true}, {7, true}, {1, false}};
  for (const Case& c : cases) {
    SwitchInputMethod(c.mode);
    EXPECT_EQ(name->testAttribute(Qt::WA_InputMethodEnabled), c.enabled) << c.mode;
    // The Latin-only hint is always the opposite of the enabled attribute.
    EXPECT_EQ(name->inputMethodHints().testFlag(Qt::ImhLatinOnly), !c.enabled) << c.mode;
  }
  // A grid passes the plain keyboard on to the cell editors it opens.
  Focus(*grid);
  grid->setActiveCell(1, 2);
  SwitchInputMethod(1);
  // F2 opens a cell editor, which takes the focus away from the grid.
  Press(Qt::Key_F2);
  ASSERT_TRUE(grid->isEditing());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, grid);
  EXPECT_FALSE(editor->testAttribute(Qt::WA_InputMethodEnabled));
  // Switched inside the editor, the grid keeps it for the next one.
  SwitchInputMethod(0);
  EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));
  Press(Qt::Key_Return);
  Press(Qt::Key_F2);
  // Return commits the edit and F2 opens a new editor, which gets the mode last set inside the
  // previous one.
  EXPECT_TRUE(QApplication::focusWidget()->testAttribute(Qt::WA_InputMethodEnabled));
}
