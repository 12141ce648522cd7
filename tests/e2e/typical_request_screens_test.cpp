// The typical request, as a newcomer does it: the day's receipts typed into
// the day sheet and saved, then that month's general ledger printed from
// the ledger menu.
#include <QFile>

#include "e2e_fixture.h"
#include "screen_platform/ui/input_boxes.h"

using namespace quilbo;
using quilbo::testing::EndToEnd;
using quilbo::testing::Settle;

TEST_F(EndToEnd, TheDaysReceiptsSavedThenThatMonthsGeneralLedgerPrinted) {
  StartOnRetailSet();

  // The day sheet makes the day vouchers up to today and shows today.
  entry::InpSokkoSiwake* day = OpenDaySheet();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 日间结算"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '02'"), 33);
  EXPECT_EQ(day->txtSyoriNen->dateText(), QStringLiteral("2024/02/02"));
  EXPECT_EQ(day->txtZenjituZandaka->value(), Amt("1000"));

  // Two receipts; the totals and the closing balance follow.
  const QString firstAccount = day->spdSS1->text(1, 1);
  const QString secondAccount = day->spdSS1->text(2, 1);
  TypeInto(day->spdSS1, 1, 2, QStringLiteral("500"));
  test::Commit(QStringLiteral("货款"));
  test::Press(Qt::Key_Return);
  TypeInto(day->spdSS1, 2, 2, QStringLiteral("250.5"));
  EXPECT_EQ(day->txtSyunyuGokei->value(), Amt("750.5"));
  EXPECT_EQ(day->txtHonjituZandaka->value(), Amt("1750.5"));

  Click(day->cmdTouroku);
  EXPECT_EQ(Boxes(), QStringLiteral("数据保存成功。"));
  Click(day->cmdBack);
  EXPECT_EQ(Boxes(), QStringLiteral("数据保存成功。"));  // leaving a saved day asks nothing
  EXPECT_EQ(ui::Screen::find<entry::InpSokkoSiwake>(), nullptr);
  EXPECT_TRUE(menu->isVisible());

  // "账簿管理", "3) 总账", February, all accounts, printed.
  books::prtSoukanjoMotocho* ledger = OpenGeneralLedger();
  ASSERT_NE(ledger, nullptr);
  EXPECT_EQ(ledger->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 总账"));
  ChooseByKeys(ledger->cmbTaisyoNenTuki1, QStringLiteral("2024年2月"));
  test::Press(Qt::Key_Return);
  ChooseByKeys(ledger->cmbTaisyoNenTuki2, QStringLiteral("2024年2月"));
  boxes.clear();
  test::Press(Qt::Key_P);
  Settle();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ASSERT_TRUE(QFile::exists(pdf_));

  // The cash ledger: the opening balance carried forward, then the day's two
  // receipts with the balance running on.
  const QString cash = LedgerPage(QStringLiteral("101 现金"));
  ASSERT_FALSE(cash.isEmpty()) << PrintedPages().join("\n=====\n").toStdString();
  const QString flat = Squeezed(cash);
  for (const QString& expected : {QStringLiteral("零售业"), QStringLiteral("2024年2月～2024年2月"),
                                  QStringLiteral("结转余额"), QStringLiteral("货款"), Squeezed(firstAccount),
                                  Squeezed(secondAccount)})
    EXPECT_TRUE(flat.contains(expected)) << expected.toStdString() << "\n" << cash.toStdString();
  const QRegularExpression carry(QStringLiteral("结\\s*转\\s*余\\s*额\\s+1,000\\.00\\s*$"),
                                 QRegularExpression::MultilineOption);
  const QRegularExpression first(QStringLiteral("^\\s*24\\.02\\.02\\s+33\\s.*\\s500\\.00\\s+1,500\\.00\\s*$"),
                                 QRegularExpression::MultilineOption);
  const QRegularExpression second(QStringLiteral("^\\s*24\\.02\\.02\\s+33\\s.*\\s250\\.50\\s+1,750\\.50\\s*$"),
                                  QRegularExpression::MultilineOption);
  const qsizetype atCarry = cash.indexOf(carry), atFirst = cash.indexOf(first), atSecond = cash.indexOf(second);
  EXPECT_GE(atCarry, 0) << cash.toStdString();
  EXPECT_GT(atFirst, atCarry) << cash.toStdString();
  EXPECT_GT(atSecond, atFirst) << cash.toStdString();

  // Back to the main window the way the user came.
  test::Press(Qt::Key_X);
  Settle();
  auto* books = ui::Screen::find<shell::InOutMenu>();
  ASSERT_NE(books, nullptr);
  EXPECT_TRUE(books->isVisible());
  test::ShowActive(*books);
  test::Press(Qt::Key_X);
  Settle();
  EXPECT_TRUE(menu->isVisible());
}
