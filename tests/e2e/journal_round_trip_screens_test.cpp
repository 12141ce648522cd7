// From the journal book to a day and back: the books menu's "2) 日记账"
// prints a day's lines, "修改(E)" opens that day in the day sheet, the
// corrected day is saved, the day sheet goes back to the books menu, and the
// journal shown again from there prints the correction.
#include <QFile>

#include "books/screens/prtSiwakeNikki.h"
#include "e2e_fixture.h"

using namespace quilbo;
using books::prtSiwakeNikki;
using entry::InpSokkoSiwake;
using quilbo::testing::EndToEnd;
using quilbo::testing::Settle;

TEST_F(EndToEnd, TheJournalLeadsToItsDayAndTheCorrectionPrints) {
  StartOnRetailSet();
  ASSERT_NO_FATAL_FAILURE(TypeInTheDay());

  // The books menu, then its journal.
  Click(menu->controlsForTests().cmdInOutsyori);
  auto* books = ui::Screen::find<shell::InOutMenu>();
  ASSERT_NE(books, nullptr) << Boxes().toStdString();
  Click(books->cmdSiwakeNikki);
  auto* journal = ui::Screen::find<prtSiwakeNikki>();
  ASSERT_NE(journal, nullptr) << Boxes().toStdString();
  EXPECT_TRUE(journal->isVisible());
  EXPECT_FALSE(books->isVisible());
  EXPECT_EQ(journal->windowTitle(), QStringLiteral("零售业 — 第 1 期 — 日记账"));
  // One voucher per day from the first of the year up to today.
  EXPECT_EQ(journal->cmbTaisyoHizuke1->count(), 33);
  test::ShowActive(*journal);
  ChooseByKeys(journal->cmbTaisyoHizuke1, QStringLiteral("2024/02/02"));
  ChooseByKeys(journal->cmbTaisyoHizuke2, QStringLiteral("2024/02/02"));
  boxes.clear();
  test::Press(Qt::Key_P);
  Settle();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ASSERT_TRUE(QFile::exists(pdf_));
  QString printed = PrintedPages().join(u'\f');
  EXPECT_TRUE(Squeezed(printed).contains(QStringLiteral("凭证号33～33"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("24.02.02"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("250.50"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("500.00"))) << printed.toStdString();

  // The day of the range opens in the day sheet.
  test::Press(Qt::Key_E);
  Settle();
  InpSokkoSiwake* day = CorrectTheSecondReceipt(journal);
  ASSERT_NE(day, nullptr);

  // The day sheet goes back to the books menu; the journal waits hidden.
  Click(day->cmdBack);
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_TRUE(books->isVisible());
  EXPECT_FALSE(journal->isVisible());

  // Shown again from the menu, with the range as chosen; printed again, it
  // shows the correction.
  Click(books->cmdSiwakeNikki);
  EXPECT_EQ(ui::Screen::find<prtSiwakeNikki>(), journal);
  ASSERT_TRUE(journal->isVisible());
  EXPECT_EQ(journal->cmbTaisyoHizuke1->currentText(), QStringLiteral("2024/02/02"));
  EXPECT_EQ(journal->cmbTaisyoHizuke2->currentText(), QStringLiteral("2024/02/02"));
  QFile::remove(pdf_);
  test::ShowActive(*journal);
  boxes.clear();
  test::Press(Qt::Key_P);
  Settle();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  ASSERT_TRUE(QFile::exists(pdf_));
  printed = PrintedPages().join(u'\f');
  EXPECT_TRUE(printed.contains(QStringLiteral("300.00"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("500.00"))) << printed.toStdString();
  EXPECT_FALSE(printed.contains(QStringLiteral("250.50"))) << printed.toStdString();

  // X leaves the journal for the books menu.
  test::Press(Qt::Key_X);
  Settle();
  EXPECT_EQ(ui::Screen::find<prtSiwakeNikki>(), nullptr);
  EXPECT_TRUE(books->isVisible());
}
