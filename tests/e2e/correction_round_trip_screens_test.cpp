// From a ledger line back to its day and back again: the general ledger's
// account view opens the correction list, a line opens its day in the day
// sheet, the corrected day is saved, the day sheet goes back to the list and
// the list to the ledger screen, whose next print shows the correction.
#include <QFile>
#include <QLabel>

#include "e2e_fixture.h"
#include "entry/screens/InpSoukanjoMotchoH.h"
#include "screen_platform/ui/input_boxes.h"

using namespace quilbo;
using entry::InpSokkoSiwake;
using entry::InpSoukanjoMotchoH;
using quilbo::testing::EndToEnd;
using quilbo::testing::Settle;

TEST_F(EndToEnd, ALedgerLineIsCorrectedInItsDayAndTheWayLeadsBack) {
  StartOnRetailSet();
  ASSERT_NO_FATAL_FAILURE(TypeInTheDay());

  // The general ledger of February for the cash account, then its account view.
  books::prtSoukanjoMotocho* ledger = OpenGeneralLedger();
  ASSERT_NE(ledger, nullptr);
  ChooseByKeys(ledger->cmbTaisyoNenTuki1, QStringLiteral("2024年2月"));
  ChooseByKeys(ledger->cmbTaisyoNenTuki2, QStringLiteral("2024年2月"));
  ChooseByKeys(ledger->cmbTaisyoKamoku1, QStringLiteral("101 现金"));
  boxes.clear();
  test::Press(Qt::Key_D);
  Settle();
  auto* list = ui::Screen::find<InpSoukanjoMotchoH>();
  ASSERT_NE(list, nullptr) << Boxes().toStdString();
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(ledger->isVisible());
  EXPECT_EQ(list->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 总账数据显示"));
  EXPECT_EQ(list->lblKoumoku->text(), QStringLiteral("101 现金"));
  EXPECT_EQ(list->lblKikan->text(), QStringLiteral("2024年2月 ～ 2024年2月"));
  const QString firstAccount = list->spdSS->text(1, 3);
  EXPECT_TRUE(firstAccount.startsWith(QStringLiteral("501  "))) << firstAccount.toStdString();
  for (int row : {1, 2}) {
    EXPECT_EQ(list->spdSS->text(row, 1), QStringLiteral("2024/02/02"));
    EXPECT_EQ(list->spdSS->text(row, 2), QStringLiteral("33"));
  }
  EXPECT_EQ(list->spdSS->text(2, 5), QStringLiteral("250.50"));
  EXPECT_EQ(list->spdSS->text(3, 1), QString());

  // The second line: its day opens, and only that day.
  test::ShowActive(*list);
  test::Focus(*list->spdSS);
  test::Press(Qt::Key_Down);
  test::Press(Qt::Key_E);
  Settle();
  InpSokkoSiwake* day = CorrectTheSecondReceipt(list);
  ASSERT_NE(day, nullptr);

  // The day sheet goes back to the list, the list to the ledger screen.
  Click(day->cmdBack);
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(menu->isVisible());
  test::ShowActive(*list);
  test::Press(Qt::Key_X);
  Settle();
  EXPECT_EQ(ui::Screen::find<InpSoukanjoMotchoH>(), nullptr);
  EXPECT_TRUE(ledger->isVisible());

  // The account view left the range on the cash account; printed again, the
  // ledger shows the corrected amount and balance.
  test::ShowActive(*ledger);
  boxes.clear();
  test::Press(Qt::Key_P);
  Settle();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ASSERT_TRUE(QFile::exists(pdf_));
  EXPECT_EQ(PrintedPages().size(), 1);
  const QString cash = LedgerPage(QStringLiteral("101 现金"));
  EXPECT_TRUE(cash.contains(QRegularExpression(QStringLiteral("\\s300\\.00\\s+1,800\\.00\\s*$"),
                                               QRegularExpression::MultilineOption)))
      << cash.toStdString();
  EXPECT_FALSE(cash.contains(QStringLiteral("250.50"))) << cash.toStdString();
}
