// The grid driven as the user drives it: keys and input-method text sent to
// whatever holds the focus, offscreen.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "driving.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"
#include "screen_platform/ui/messages.h"

using quilbo::Money;
using quilbo::ui::CellType;
using quilbo::ui::SheetGrid;
using quilbo::ui::MessageRecorder;
using quilbo::ui::SplitListItems;
using namespace quilbo::test;

namespace {

Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// A window with the grid and a box after it, so that the focus can move on.
struct GridWindow {
  QWidget window;
  SheetGrid* grid;
  QLineEdit* after;
  explicit GridWindow(int rows, int cols) {
    auto* layout = new QVBoxLayout(&window);
    grid = new SheetGrid(rows, cols);
    after = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(after);
    window.resize(640, 480);
  }
  void show() {
    ShowActive(window);
    Focus(*grid);
  }
};

// Text, amount and list columns, as the day sheet's cash grids have them.
void MakeCashColumns(SheetGrid& g) {
  g.setColType(1, CellType::text(20));
  g.setColType(2, CellType::number(2, M("-999999999999.99"), M("999999999999.99")));
  g.setColType(3, CellType::list("\t现金\t银行存款\t"));
}

}  // namespace

TEST(SheetGridTest, ChangeFiresOnUserEditsOnlyNeverOnProgramFills) {
  quilbo::ui::MessageRecorder boxes;
  GridWindow w(4, 3);
  SheetGrid& g = *w.grid;
  MakeCashColumns(g);
  QSignalSpy spy(&g, &SheetGrid::changed);

  // Every kind of program fill, none of which is the user's edit.
  EXPECT_TRUE(g.setText(1, 1, "旧"));
  g.setValue(1, 2, M("5"));
  EXPECT_TRUE(g.setText(2, 2, "1,234.5"));
  EXPECT_TRUE(g.setListIndex(1, 3, 1));
  g.clearBlock(3, 3, 1, 3);
  g.setMaxRows(6);
  g.insertRow(2);
  g.removeRow(2);
  g.setRedraw(false);
  g.setText(4, 1, "批量");
  g.setRedraw(true);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(g.text(2, 2), "1,234.50");

  w.show();
  struct Case {
    int row, col;
    QString typed;
    Qt::Key finish;
    QString text;     // the cell afterwards
    bool changed;     // whether `changed` fired for it
  };
  const Case cases[] = {
      {1, 1, "abc", Qt::Key_Return, "abc", true},
      {1, 1, "abc", Qt::Key_Return, "abc", false},       // typed over with the same text
      {1, 1, "zzz", Qt::Key_Escape, "abc", false},       // Esc restores the cell
      {1, 2, "1234.5", Qt::Key_Tab, "1,234.50", true},
      {1, 2, "-0.1", Qt::Key_Tab, "-0.10", true},
      {1, 2, "12.345", Qt::Key_Tab, "-0.10", false},     // a third decimal: refused whole, the amount stays
      {1, 2, "x", Qt::Key_Tab, "-0.10", false},          // letters are refused
      {2, 3, "银", Qt::Key_Tab, "银行存款", true},        // a list cell finds its item by the typed start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    spy.clear();
    g.setActiveCell(c.row, c.col);
    Type(c.typed);
    Press(c.finish);
    EXPECT_EQ(g.text(c.row, c.col), c.text);
    ASSERT_EQ(spy.count(), c.changed ? 1 : 0);
    if (c.changed) {
      EXPECT_EQ(spy.at(0), (QList<QVariant>{c.row, c.col}));
    }
  }
  // The amount is exact: ten-thousandths, no floating point on the way.
  EXPECT_EQ(g.value(1, 2)->raw(), -1000);
  EXPECT_EQ(g.value(2, 2)->raw(), 12345000);
  EXPECT_FALSE(g.value(3, 2).has_value());  // an empty amount cell has no value
}

// An amount is stored exactly as typed or not at all: a text that is not an
// amount, or one the cell cannot hold, is refused whole with the reason and
// the cell keeps its value. Nothing is cut, rounded or read past a letter.
TEST(SheetGridTest, AmountCellTakesWhatWasTypedOrRefusesItWithAMessage) {
  quilbo::ui::MessageRecorder boxes;
  GridWindow w(1, 3);
  SheetGrid& g = *w.grid;
  MakeCashColumns(g);
  w.show();
  const QString notAmount = QStringLiteral("请输入正确的金额。");
  const QString range = QStringLiteral("金额超出可输入的范围（-999,999,999,999.99 ～ 999,999,999,999.99）。");
  const QString decimals = QStringLiteral("小数部分最多输入2位。");
  struct Case {
    QString typed;
    std::int64_t raw;  // the cell's value afterwards, ten-thousandths
    QString message;   // the refusal, empty when taken
  };
  const Case cases[] = {
      {"1000000000000000", 70000, range},  // never cut to 100,000,000,000
      {"1e15", 70000, notAmount},          // never read as 115
      {"12a", 70000, notAmount},
      {"-0.00005", 70000, decimals},       // never rounded to 0
      {"99999999999999.9999", 70000, range},
      {"1,234.5", 12345000, ""},
      {"12,34", 70000, notAmount},         // separators only between groups of three
      {"999999999999.99", 9999999999999900, ""},
      {"-999999999999.99", -9999999999999900, ""},
      {"0.1", 1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    g.setValue(1, 2, Money::fromUnits(7));
    boxes.clear();
    g.setActiveCell(1, 2);
    Type(c.typed);
    Press(Qt::Key_Tab);
    Settle();
    EXPECT_EQ(g.value(1, 2)->raw(), c.raw);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(boxes.seen().empty());
      EXPECT_EQ(g.activeCol(), 3);
    } else {
      ASSERT_EQ(boxes.seen().size(), 1u);
      EXPECT_EQ(boxes.seen()[0].text, c.message);
      EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
      EXPECT_EQ(g.activeCol(), 2);  // still on the refused cell
    }
  }
  // Refused when the edit ends by the focus leaving as well: told once.
  g.setValue(1, 2, Money::fromUnits(7));
  boxes.clear();
  g.setActiveCell(1, 2);
  Type("1e15");
  Focus(*w.after);
  Settle();
  EXPECT_EQ(g.value(1, 2)->raw(), 70000);
  EXPECT_EQ(boxes.texts(), QStringList{notAmount});
  // A refused edit stops whatever was to act on the grid.
  Focus(*w.grid);
  g.setActiveCell(1, 2);
  Type("12a");
  EXPECT_FALSE(g.commitEdit());
  EXPECT_TRUE(g.commitEdit());
  EXPECT_EQ(boxes.texts().size(), 2);
}

TEST(SheetGridTest, NumberCellKeepsItsRangeAndDecimals) {
  quilbo::ui::MessageRecorder boxes;
  GridWindow w(2, 1);
  SheetGrid& g = *w.grid;
  g.setColType(1, CellType::number(2, M("0"), M("9999.99"), true));
  w.show();
  struct Case {
    QString typed, text;
  };
  const Case cases[] = {
      {"9999.99", "9,999.99"},
      {"99999", "9,999.99"},   // beyond the range: refused, the cell keeps its amount
      {"-5", "9,999.99"},      // below a range that starts at 0: refused as well
      {"", ""},                // an emptied cell holds no value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    g.setActiveCell(1, 1);
    Press(Qt::Key_F2);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    Type(c.typed);
    Press(Qt::Key_Return);
    EXPECT_EQ(g.text(1, 1), c.text);
  }
  // A program fill is rounded to the cell's decimals, half to even.
  EXPECT_TRUE(g.setText(2, 1, "2.345"));
  EXPECT_EQ(g.value(2, 1)->raw(), 23400);
  EXPECT_FALSE(g.setText(2, 1, "abc"));
  EXPECT_EQ(g.text(2, 1), "2.34");
}

TEST(SheetGridTest, ListItemsAreTabSeparated) {
  struct Case {
    QString text;
    QStringList items;
  };
  const Case cases[] = {
      {"", {}},
      {"\t", {""}},
      {"\tA\tB\t", {"", "A", "B"}},
      {"A\tB", {"A", "B"}},
      {"101 现金\t102 银行存款\t", {"101 现金", "102 银行存款"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitListItems(c.text), c.items) << c.text.toStdString();
}

TEST(SheetGridTest, ListCellsCarryTheirOwnItems) {
  GridWindow w(3, 2);
  SheetGrid& g = *w.grid;
  g.setColType(1, CellType::list("\t借\t"));
  g.setCellType(1, 1, CellType::list("\t01 本店\t02 分店\t"));
  g.setCellType(2, 1, CellType::list("\t01 总部\t"));
  g.setColType(2, CellType::editableList("\t房租\t水电费\t", 10));
  QSignalSpy spy(&g, &SheetGrid::changed);

  EXPECT_EQ(g.listItems(1, 1), (QStringList{"", "01 本店", "02 分店"}));
  EXPECT_EQ(g.listItems(2, 1), (QStringList{"", "01 总部"}));
  EXPECT_EQ(g.listItems(3, 1), (QStringList{"", "借"}));
  // A choose-only cell takes only its own items.
  EXPECT_FALSE(g.setText(2, 1, "02 分店"));
  EXPECT_EQ(g.text(2, 1), "");
  EXPECT_TRUE(g.setText(1, 1, "02 分店"));
  EXPECT_EQ(g.listIndex(1, 1), 2);
  EXPECT_TRUE(g.setListIndex(2, 1, 1));
  EXPECT_EQ(g.text(2, 1), "01 总部");
  EXPECT_FALSE(g.setListIndex(2, 1, 2));
  EXPECT_TRUE(g.setListIndex(2, 1, -1));
  EXPECT_EQ(g.text(2, 1), "");
  // An editable list takes any text from the program.
  EXPECT_TRUE(g.setText(3, 2, "其他"));
  EXPECT_EQ(g.listIndex(3, 2), -1);
  EXPECT_EQ(spy.count(), 0);

  w.show();
  // Row 1's list: F2 opens it, Down chooses the next of its own items.
  g.setActiveCell(1, 1);
  Press(Qt::Key_F2);
  Press(Qt::Key_Up);
  EXPECT_EQ(g.text(1, 1), "01 本店");
  ASSERT_EQ(spy.count(), 1);
  Press(Qt::Key_Return);
  // Row 2's list holds only its own item.
  g.setActiveCell(2, 1);
  Press(Qt::Key_F2);
  Press(Qt::Key_Down);
  Press(Qt::Key_Down);
  Press(Qt::Key_Return);
  EXPECT_EQ(g.text(2, 1), "01 总部");
  // An editable list cell takes typed text within its byte limit; more is
  // refused whole with a message.
  MessageRecorder boxes;
  g.setActiveCell(1, 2);
  Commit("交通费用报销");
  Press(Qt::Key_Return);
  EXPECT_EQ(g.text(1, 2), "");
  EXPECT_EQ(boxes.seen().size(), 1u);
  g.setActiveCell(1, 2);
  Commit("交通费用报");
  Press(Qt::Key_Return);
  EXPECT_EQ(g.text(1, 2), "交通费用报");
  EXPECT_EQ(spy.count(), 3);
}

TEST(SheetGridTest, TextCellCountsChineseAsTwoBytes) {
  GridWindow w(1, 2);
  SheetGrid& g = *w.grid;
  g.setColType(1, CellType::text(10));
  g.setColType(2, CellType::text(5));
  w.show();
  MessageRecorder boxes;
  g.setActiveCell(1, 1);
  Commit("会计科目会计科目");  // more than fits: refused whole
  EXPECT_EQ(boxes.seen().size(), 1u);
  Commit("会计科目会");
  Press(Qt::Key_Tab);
  EXPECT_EQ(g.text(1, 1), "会计科目会");
  Type("ab会计");  // the last character does not fit
  Press(Qt::Key_Return);
  EXPECT_EQ(g.text(1, 2), "ab会");
  EXPECT_EQ(boxes.seen().size(), 2u);
}

TEST(SheetGridTest, LockedCellsRefuseTypingAndClearingKeepsFormats) {
  GridWindow w(4, 4);
  SheetGrid& g = *w.grid;
  g.setColType(3, CellType::list("\tA\tB\t"));
  g.setColType(4, CellType::number(2, M("0"), M("1000")));
  for (int r = 1; r <= 4; ++r) {
    g.setText(r, 1, QString("r%1").arg(r));
    g.setText(r, 2, QString("s%1").arg(r));
    g.setListIndex(r, 3, 2);
    g.setValue(r, 4, M("7.5"));
  }
  g.lockBlock(2, 3, 2, 3, true);
  QSignalSpy spy(&g, &SheetGrid::changed);
  w.show();

  g.setActiveCell(2, 2);
  Type("new");
  Press(Qt::Key_Return);
  EXPECT_EQ(g.text(2, 2), "s2");
  EXPECT_EQ(spy.count(), 0);
  // Tab passes over the locked cells.
  g.setActiveCell(2, 1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(g.activeCol(), 4);

  // Rows and columns may come in either order.
  g.clearBlock(3, 2, 4, 3);
  for (int r = 1; r <= 4; ++r) {
    const bool inside = r == 2 || r == 3;
    EXPECT_EQ(g.text(r, 1), QString("r%1").arg(r));
    EXPECT_EQ(g.text(r, 2), QString("s%1").arg(r));
    EXPECT_EQ(g.text(r, 3), inside ? "" : "B");
    EXPECT_EQ(g.value(r, 4).has_value(), !inside);
    // Kinds, items and locks stay.
    EXPECT_EQ(g.listItems(r, 3), (QStringList{"", "A", "B"}));
    EXPECT_EQ(g.cellType(r, 4).kind, CellType::Kind::Number);
    EXPECT_EQ(g.locked(r, 3), inside);
  }
  EXPECT_EQ(spy.count(), 0);
  g.lockBlock(1, 4, 1, 4, false);
  EXPECT_FALSE(g.locked(2, 2));
}

TEST(SheetGridTest, RowsMoveWholeWhenOneIsRemovedOrInserted) {
  GridWindow w(4, 3);
  SheetGrid& g = *w.grid;
  g.setColType(2, CellType::number(2, M("0"), M("100")));
  g.setColLocked(3, true);
  for (int r = 1; r <= 4; ++r) {
    const QString n = QString::number(r);
    g.setCellType(r, 1, CellType::list("\t科目" + n + "\t"));
    g.setListIndex(r, 1, 1);
    g.setValue(r, 2, Money::fromUnits(r));
    g.setText(r, 3, "k" + n);
    g.setRowHeader(r, "D", r == 3 ? QColor(Qt::red) : QColor());
  }
  g.setCellForeground(3, 2, Qt::blue);
  g.setLocked(3, 3, false);

  g.removeRow(2);
  ASSERT_EQ(g.maxRows(), 3);
  // Row 3 came up with its items, kinds, lock, colours and header.
  EXPECT_EQ(g.listItems(2, 1), (QStringList{"", "科目3"}));
  EXPECT_EQ(g.text(2, 1), "科目3");
  EXPECT_EQ(g.value(2, 2)->raw(), 3 * Money::kScale);
  EXPECT_EQ(g.cellForeground(2, 2), QColor(Qt::blue));
  EXPECT_FALSE(g.locked(2, 3));
  EXPECT_TRUE(g.locked(3, 3));
  EXPECT_EQ(g.rowHeaderColor(2), QColor(Qt::red));
  EXPECT_EQ(g.listItems(3, 1), (QStringList{"", "科目4"}));

  // An inserted row takes the column settings, or another row's formats.
  g.insertRow(1);
  EXPECT_EQ(g.maxRows(), 4);
  EXPECT_EQ(g.cellType(1, 1).kind, CellType::Kind::Text);
  EXPECT_EQ(g.cellType(1, 2).kind, CellType::Kind::Number);
  EXPECT_TRUE(g.locked(1, 3));
  EXPECT_EQ(g.rowHeader(1), "1");
  EXPECT_EQ(g.text(2, 1), "科目1");
  g.insertRow(5, 3);
  EXPECT_EQ(g.listItems(5, 1), (QStringList{"", "科目3"}));
  EXPECT_EQ(g.text(5, 1), "");
  EXPECT_FALSE(g.locked(5, 3));
  EXPECT_EQ(g.rowHeader(5), "D");

  // Growing adds rows with the column settings; shrinking drops the last.
  g.setMaxRows(7);
  EXPECT_EQ(g.cellType(7, 2).kind, CellType::Kind::Number);
  EXPECT_TRUE(g.locked(7, 3));
  g.setMaxRows(2);
  EXPECT_EQ(g.maxRows(), 2);
  EXPECT_EQ(g.text(2, 1), "科目1");
}

TEST(SheetGridTest, TabAdvancesPastTheLastCellAndEnterStops) {
  GridWindow w(2, 3);
  SheetGrid& g = *w.grid;
  g.setColHidden(2, true);
  QSignalSpy advance(&g, &SheetGrid::advance);
  w.show();

  // Hidden columns are passed over.
  g.setActiveCell(1, 1);
  Press(Qt::Key_Tab);
  EXPECT_EQ(g.activeCol(), 3);
  // Enter moves on but stops at the last cell.
  g.setActiveCell(2, 1);
  Press(Qt::Key_Return);
  Press(Qt::Key_Return);
  EXPECT_EQ(g.activeRow(), 2);
  EXPECT_EQ(g.activeCol(), 3);
  EXPECT_EQ(advance.count(), 0);
  // A handler that adds a row and moves there keeps the focus in the grid.
  auto addRow = QObject::connect(&g, &SheetGrid::advance, [&](bool forward) {
    if (!forward) return;
    g.setMaxRows(g.maxRows() + 1);
    g.setActiveCell(g.maxRows(), 0);
  });
  Press(Qt::Key_Tab);
  EXPECT_EQ(g.maxRows(), 3);
  EXPECT_EQ(g.activeRow(), 3);
  EXPECT_EQ(g.activeCol(), 1);
  EXPECT_TRUE(g.hasFocus());
  QObject::disconnect(addRow);
  // Without one the focus goes on to the next control.
  g.setActiveCell(3, 3);
  Type("x");
  Press(Qt::Key_Tab);
  EXPECT_EQ(g.text(3, 3), "x");
  EXPECT_EQ(QApplication::focusWidget(), w.after);
  ASSERT_EQ(advance.count(), 2);
  EXPECT_EQ(advance.at(1), QList<QVariant>{true});
  // Shift+Tab before the first cell advances backwards.
  Focus(g);
  g.setActiveCell(1, 1);
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(advance.count(), 3);
  EXPECT_EQ(advance.at(2), QList<QVariant>{false});
}

TEST(SheetGridTest, LeavingACellCanBeRefusedAndKeysComeFirstToTheScreen) {
  GridWindow w(3, 3);
  SheetGrid& g = *w.grid;
  QList<QList<int>> moves;
  QObject::connect(&g, &SheetGrid::leavingCell, [&](int r, int c, int nr, int nc, bool* cancel) {
    moves.append({r, c, nr, nc});
    *cancel = nr == 3;  // row 3 may not be entered
  });
  int swallowed = 0;
  QObject::connect(&g, &SheetGrid::keyDown, [&](int key, Qt::KeyboardModifiers mods, bool* handled) {
    if (key == Qt::Key_Escape || (key == Qt::Key_L && mods == Qt::NoModifier)) {
      *handled = true;
      ++swallowed;
    }
  });
  w.show();
  g.setActiveCell(1, 1);
  moves.clear();
  Press(Qt::Key_Down);
  EXPECT_EQ(g.activeRow(), 2);
  Press(Qt::Key_Down);
  EXPECT_EQ(g.activeRow(), 2);
  EXPECT_EQ(moves, (QList<QList<int>>{{1, 1, 2, 1}, {2, 1, 3, 1}}));

  // The screen sees keys before the grid, also while a cell is edited.
  Type("L");
  EXPECT_FALSE(g.isEditing());
  Type("ab");
  EXPECT_TRUE(g.isEditing());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(g.isEditing());
  Type("L");
  g.commitEdit();
  EXPECT_EQ(g.text(2, 1), "ab");
  EXPECT_EQ(swallowed, 3);
}

// Keys typed right after a click go into the clicked cell however soon
// they come: a click on the current cell edits it at once, and no key
// searches the rows for a text starting with it (which moved the cursor).
TEST(SheetGridTest, KeysTypedRightAfterAClickGoIntoTheClickedCell) {
  MessageRecorder boxes;
  GridWindow w(3, 3);
  SheetGrid& g = *w.grid;
  MakeCashColumns(g);
  w.show();
  const QString texts[3][2] = {{"a1", "555.55"}, {"b2", "1.00"}, {"c3", ""}};
  struct Case {
    const char* name;
    int col;       // of row 1, clicked
    int fromRow;   // the current row before the click
    QString typed;
    QString shown;
  };
  const Case cases[] = {
      {"the current amount cell", 2, 1, "12345.6", "12,345.60"},
      {"the current text cell", 1, 1, "b9", "b9"},
      {"another cell", 2, 3, "12345.6", "12,345.60"},
  };
  for (const Case& c : cases) {
    for (int wait : {0, 50, 200, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", keys after " + std::to_string(wait) + " ms");
      for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 2; ++col) g.setText(r, col, texts[r - 1][col - 1]);
      g.setActiveCell(c.fromRow, c.col);
      QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, c.col - 1)).center());
      QTest::qWait(wait);
      Press(Qt::Key_A, Qt::ControlModifier);
      Type(c.typed);
      Press(Qt::Key_Tab);
      for (int r = 1; r <= 3; ++r)
        for (int col = 1; col <= 2; ++col) {
          const QString expected = r == 1 && col == c.col ? c.shown : texts[r - 1][col - 1];
          EXPECT_EQ(g.text(r, col).toStdString(), expected.toStdString()) << "row " << r << ", column " << col;
        }
      EXPECT_EQ(g.activeRow(), 1);
      EXPECT_EQ(g.activeCol(), c.col + 1);
    }
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// The press alone puts the current cell into editing: the release and every
// key after it go into that cell's editor, whenever they come.
TEST(SheetGridTest, APressOnTheCurrentCellEditsItBeforeTheReleaseAndAnyKey) {
  MessageRecorder boxes;
  GridWindow w(3, 2);
  SheetGrid& g = *w.grid;
  MakeCashColumns(g);
  w.show();
  struct Case {
    const char* name;
    int col;
    QString typed;
    QString shown;
  };
  const Case cases[] = {{"a text cell", 1, "b9", "b9"}, {"an amount cell", 2, "12.5", "12.50"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int r = 1; r <= 3; ++r) {
      g.setText(r, 1, QString("b%1").arg(r));
      g.setText(r, 2, "1");
    }
    g.setActiveCell(1, c.col);
    ASSERT_FALSE(g.isEditing());
    const QPoint at = g.visualRect(g.model()->index(0, c.col - 1)).center();
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(g.isEditing()) << "the press opens the editor";
    QWidget* const editor = QApplication::focusWidget();
    EXPECT_NE(editor, &g) << "the editor holds the focus";
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(g.isEditing()) << "the release keeps it open";
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys went into the editor the press opened";
    Press(Qt::Key_Return);
    EXPECT_EQ(g.text(1, c.col), c.shown);
    for (int r = 2; r <= 3; ++r) {
      EXPECT_EQ(g.text(r, 1), QString("b%1").arg(r)) << "row " << r;
      EXPECT_EQ(g.text(r, 2), "1.00") << "row " << r;
    }
    EXPECT_FALSE(g.isEditing());
  }
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
}

// A locked current cell takes no key, and a typed letter (or a character from
// the input method) never moves the cursor to a row whose text begins with
// it: the keys do not search the rows.
TEST(SheetGridTest, ALetterTypedOnALockedCellNeverMovesTheCursor) {
  MessageRecorder boxes;
  GridWindow w(5, 2);
  SheetGrid& g = *w.grid;
  g.setColType(2, CellType::list(QStringLiteral("\ta\tb\tc\t乙\t")));
  const QString texts[5] = {"a1", "b2", "c3", QStringLiteral("乙4"), "b5"};
  for (int r = 1; r <= 5; ++r) {
    g.setText(r, 1, texts[r - 1]);
    g.setText(r, 2, texts[r - 1].left(1));
  }
  g.lockBlock(1, 5, 1, 2, true);
  QSignalSpy changes(&g, &SheetGrid::changed);
  // Each letter below would start a search of its own rather than extend
  // the one before.
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(0);
  w.show();
  struct Input {
    const char* name;
    std::function<void()> send;
  };
  const Input inputs[] = {
      {"b typed", [] { Type("b"); }},
      {"c typed", [] { Type("c"); }},
      {"B typed", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ShiftModifier); }},
      {"乙 from the input method", [] { Commit(QStringLiteral("乙")); }},
  };
  for (int col = 1; col <= 2; ++col) {
    for (const Input& in : inputs) {
      SCOPED_TRACE(std::string(in.name) + ", column " + std::to_string(col));
      g.setActiveCell(1, col);
      Focus(g);
      QTest::qWait(2);
      in.send();
      EXPECT_EQ(g.activeRow(), 1);
      EXPECT_EQ(g.activeCol(), col);
      EXPECT_FALSE(g.isEditing());
      EXPECT_EQ(QApplication::focusWidget(), &g);
    }
  }
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(g.text(r, 1), texts[r - 1]);
    EXPECT_EQ(g.text(r, 2), texts[r - 1].left(1));
  }
  EXPECT_EQ(changes.count(), 0);
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
  // The keys that do move the cursor still do.
  Press(Qt::Key_Down);
  EXPECT_EQ(g.activeRow(), 2);
  QApplication::setKeyboardInputInterval(interval);
}

TEST(SheetGridTest, ClicksReportCellsAndHeaders) {
  GridWindow w(3, 2);
  SheetGrid& g = *w.grid;
  g.setColHeader(1, "科    目");
  QSignalSpy clicks(&g, &SheetGrid::cellClicked);
  QSignalSpy doubles(&g, &SheetGrid::cellDoubleClicked);
  w.show();
  g.lockBlock(1, 3, 1, 2, true);
  const QRect cell = g.visualRect(g.model()->index(1, 1));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clicks.at(0), (QList<QVariant>{2, 2}));
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_EQ(doubles.at(0), (QList<QVariant>{2, 2}));
  EXPECT_EQ(g.activeRow(), 2);
  EXPECT_FALSE(g.isEditing());  // locked: a double click opens nothing

  clicks.clear();
  QHeaderView* rows = g.verticalHeader();
  const QPoint third(rows->width() / 2, rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, third);
  ASSERT_GE(clicks.count(), 1);
  EXPECT_EQ(clicks.last(), (QList<QVariant>{3, 0}));
  EXPECT_EQ(g.colHeader(1), "科    目");

  QSignalSpy widths(&g, &SheetGrid::colWidthChanged);
  const int old = g.colWidth(2);
  g.setColWidth(2, old + 40);
  ASSERT_EQ(widths.count(), 1);
  EXPECT_EQ(widths.at(0), (QList<QVariant>{2, old, old + 40}));
}

TEST(SheetGridTest, ARowHeaderClickCanDeleteItsRow) {
  // The transfer grid's delete marker: a click on the row header asks and
  // removes that row, then the screen drops the blank last row.
  GridWindow w(3, 1);
  SheetGrid& g = *w.grid;
  for (int r = 1; r <= 3; ++r) {
    g.setText(r, 1, QString("line%1").arg(r));
    g.setRowHeader(r, "D", Qt::red);
  }
  quilbo::ui::MessageRecorder boxes;  // answers Yes, the default
  QObject::connect(&g, &SheetGrid::cellClicked, [&](int row, int col) {
    if (col == 0 && row >= 1 && DeleteGridRow(g, row) == quilbo::ui::Answer::Yes) g.setMaxRows(g.maxRows() - 1);
  });
  w.show();
  QHeaderView* rows = g.verticalHeader();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2));
  ASSERT_EQ(boxes.texts(), QStringList{"可以删除被选择的行吗？"});
  ASSERT_EQ(g.maxRows(), 2);
  EXPECT_EQ(g.text(1, 1), "line1");
  EXPECT_EQ(g.text(2, 1), "line3");
  EXPECT_EQ(g.rowHeader(2), "D");
}
