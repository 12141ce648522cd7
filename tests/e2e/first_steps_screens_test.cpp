// The first thing a new user does: the household set ships without its
// period; its books record proposes this year, "确 定" stores it, and the
// day sheet opens.
#include "e2e_fixture.h"
#include "screen_platform/ui/input_boxes.h"
#include "shell/screens/InpKaisyaJoho.h"
#include "shell/screens/SyokiSetMenu.h"

using namespace quilbo;
using quilbo::testing::EndToEnd;

TEST_F(EndToEnd, TheHouseholdSetsProposedPeriodIsStoredAndTheDaySheetOpens) {
  Start();
  test::ShowActive(*menu);
  ASSERT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
  // Before the period is stored the day sheet is refused.
  boxes.clear();
  Click(menu->controlsForTests().cmdSokkoInp);
  EXPECT_TRUE(Boxes().endsWith(QStringLiteral("请在基础设置菜单的账套选项中重新设定后再选择日间结算。")))
      << Boxes().toStdString();
  EXPECT_EQ(ui::Screen::find<entry::InpSokkoSiwake>(), nullptr);
  boxes.clear();

  Click(menu->controlsForTests().cmdSyokiSet);
  auto* settings = ui::Screen::find<shell::SyokiSetMenu>();
  ASSERT_NE(settings, nullptr);
  Click(settings->cmdKaisyaJoho);
  auto* record = ui::Screen::find<shell::InpKaisyaJoho>();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->txtKisyubi->dateText(), QStringLiteral("2024/01/01"));
  EXPECT_EQ(record->txtKimatubi->dateText(), QStringLiteral("2024/12/31"));
  ASSERT_TRUE(record->cmdTouroku->isEnabled());
  Click(record->cmdTouroku);
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  Click(record->cmdBack);
  Click(settings->cmdBack);
  ASSERT_TRUE(menu->isVisible());

  entry::InpSokkoSiwake* day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->txtSyoriNen->dateText(), QStringLiteral("2024/02/02"));
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}
