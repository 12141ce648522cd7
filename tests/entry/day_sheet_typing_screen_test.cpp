// Typing into the day sheet's amounts at a quick typist's speed: the keys
// right after a click go into the clicked cell, whatever was there before.
#include <QPushButton>
#include <QTest>

#include "entry/screens/InpSokkoSiwake.h"
#include "platform/core/clock.h"
#include "screen_platform/ui/sheet_grid.h"
#include "shell/shell_fixture.h"
#include "widgets/driving.h"

using namespace quilbo;
using entry::InpSokkoSiwake;
using quilbo::testing::Settle;
using test::Press;
using test::Type;

namespace {

class DaySheetTyping : public quilbo::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Clock::setToday(QDate(2024, 4, 3));
    Prepare(QStringLiteral("UPDATE T_COMP_MAIN SET KISYU = '2024/04/01', KIMATU = '2025/03/31', "
                           "SIINLDAY = '2025/03/31', KISYUM = '2024/04' WHERE CID = '01'"));
    shell::LinkScreen<InpSokkoSiwake>(shell::screens::InpSokkoSiwake);
  }
  void TearDown() override {
    ShellTest::TearDown();
    Clock::setToday(QDate());
  }
};

// One key every 40 ms, as a quick typist types.
void TypeQuickly(const QString& text) {
  for (QChar c : text) {
    Type(QString(c));
    QTest::qWait(40);
  }
}

// Receipts amounts: row 1 holds 555.55, row 2 holds 1.00 (a text the first
// typed "1" once found). A click on row 1's amount, a pause, Ctrl+A and an
// amount typed quickly, then Tab: the amount is row 1's, every other row
// keeps its own. The cell clicked was already the current one, another
// cell was, or row 1 had just refused an amount.
TEST_F(DaySheetTyping, KeysTypedRightAfterAClickGoIntoTheClickedAmount) {
  Start();
  QTest::mouseClick(menu->controlsForTests().cmdSokkoInp, Qt::LeftButton);
  auto* s = ui::Screen::find<InpSokkoSiwake>();
  ASSERT_NE(s, nullptr);
  test::ShowActive(*s);
  ui::SheetGrid* g = s->spdSS1;
  const int rows = g->maxRows();
  ASSERT_GE(rows, 3);
  enum class Before { Current, Other, Refused };
  const std::pair<Before, const char*> befores[] = {
      {Before::Current, "the current cell"}, {Before::Other, "another cell"}, {Before::Refused, "after a refusal"}};
  const QString refusal = QStringLiteral("金额超出可输入的范围（-999,999,999,999.99 ～ 999,999,999,999.99）。");
  for (const auto& [before, name] : befores) {
    for (int wait : {0, 50, 200, 1000}) {
      SCOPED_TRACE(std::string(name) + ", keys after " + std::to_string(wait) + " ms");
      boxes.clear();
      g->setFocus();
      g->setActiveCell(rows, 2);
      for (int r = 1; r <= rows; ++r) g->setText(r, 2, r == 1 ? "555.55" : r == 2 ? "1" : "0");
      if (before != Before::Other) g->setActiveCell(1, 2);
      if (before == Before::Refused) {
        Type("1000000000000000");
        Press(Qt::Key_Return);
        Settle();  // the message read and closed
        ASSERT_EQ(boxes.texts(), QStringList{refusal});
        ASSERT_EQ(g->activeRow(), 1);
        ASSERT_FALSE(g->isEditing());
      }
      const QRect cell = g->visualRect(g->model()->index(0, 1));
      QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
      QTest::qWait(wait);
      Press(Qt::Key_A, Qt::ControlModifier);
      TypeQuickly("12345.6");
      Press(Qt::Key_Tab);
      EXPECT_EQ(g->text(1, 2).toStdString(), "12,345.60");
      EXPECT_EQ(g->text(2, 2).toStdString(), "1.00");
      for (int r = 3; r <= rows; ++r) EXPECT_EQ(g->text(r, 2).toStdString(), "0.00") << "row " << r;
      EXPECT_EQ(g->activeRow(), 1);
      EXPECT_EQ(g->activeCol(), 3);
      EXPECT_EQ(boxes.texts().size(), before == Before::Refused ? 1 : 0) << Boxes().toStdString();
      // Nothing is still on its way to a cell.
      QTest::qWait(0);
      EXPECT_FALSE(g->isEditing());
    }
  }
}

}  // namespace
