// The opening-balances screen: each changed cell stored at once, the debit
// and credit totals, clearing, the leaving checks in their order and the
// opening cash balance carried into the day vouchers.
#include <QPushButton>

#include "master/screens/InpKisyuZandaka.h"
#include "master_fixture.h"
#include "screen_platform/ui/input_boxes.h"

using namespace quilbo;
using namespace quilbo::mastertest;
using master::InpKisyuZandaka;

namespace {

// Helpers that drive the opening-balances screen through its grid and read what reached the
// database.
class OpeningBalances : public MasterTest {
 protected:
  InpKisyuZandaka* OpenScreen() { return Open<InpKisyuZandaka>(); }
  // When the account is not listed, this records a failure and returns 0.
  int RowOf(InpKisyuZandaka& s, const QString& kocode) {
    const int row = FindRow(*s.spdSS, InpKisyuZandaka::ColKocode, kocode);
    EXPECT_GT(row, 0) << kocode.toStdString();
    return row;
  }
  // Typing the amount and pressing Enter, as a user does, runs the screen's change handling, which
  // stores the cell at once.
  void Enter(InpKisyuZandaka& s, const QString& kocode, const QString& amount) {
    TypeIntoCell(*s.spdSS, RowOf(s, kocode), InpKisyuZandaka::ColAmount, amount);
  }
  // Checks that the chart and the set's copy agree before returning the chart's amount.
  Money Stored(const QString& kocode) {
    const Money chart = Amount("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?", {kocode});
    EXPECT_EQ(chart, Amount("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '02' AND KOCODE = ?", {kocode}))
        << kocode.toStdString();
    return chart;
  }
  // A close request that the screen may refuse; the result is true only if no such screen remains
  // after events settle.
  bool Leave(InpKisyuZandaka* s) {
    s->close();
    Settle();
    return ui::Screen::find<InpKisyuZandaka>() == nullptr;
  }
  void AddVoucher(const QString& dencode, const QString& day, const char* previous, const char* balance) {
    Exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE) "
         "VALUES ('02', ?, ?, ?, ?, '1', ?, ?, 0)",
         {dencode, dencode, day, day, db::Bind(M(previous)), db::Bind(M(balance))});
  }
  QStringList Vouchers() {
    // One "DENDAY YDAYZAN DAYZAN" string per voucher, with amounts as raw integers.
    return Column("SELECT DENDAY || ' ' || YDAYZAN || ' ' || DAYZAN FROM T_SIWAKE WHERE CID = '02' ORDER BY DENCODE");
  }
};

// The listed accounts are those below '177' with SYORIKBN '0' and SIYOU 'Y'. Account 180 is not
// listed, yet its 200 shows in txtKasikei, so txtTaisyakuSai starts at -200.
TEST_F(OpeningBalances, EachChangedCellIsStoredAtOnceAndTheTotalsFollow) {
  // A profit-and-loss account is not listed but its balance counts.
  SetOpening("180", "200");
  InpKisyuZandaka* s = OpenScreen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral(" — 第 1 期 — 期初余额"));
  const qint64 listed =
      Count("SELECT COUNT(*) FROM T_KANJO WHERE KOCODE < '177' AND SYORIKBN = '0' AND SIYOU = 'Y'");
  ASSERT_GT(listed, 20);
  EXPECT_EQ(s->spdSS->maxRows(), listed);
  EXPECT_EQ(s->spdSS->text(1, InpKisyuZandaka::ColCode), "101");
  EXPECT_EQ(s->spdSS->text(1, InpKisyuZandaka::ColSide), "借");
  EXPECT_EQ(s->spdSS->text(RowOf(*s, "155"), InpKisyuZandaka::ColSide), "贷");
  EXPECT_EQ(FindRow(*s->spdSS, InpKisyuZandaka::ColKocode, "180"), 0);
  EXPECT_EQ(s->txtKasikei->value(), M("200"));
  EXPECT_EQ(s->txtTaisyakuSai->value(), M("-200"));
  EXPECT_FALSE(s->rateShown());

  Enter(*s, "004", "1500.25");
  EXPECT_EQ(Stored("004"), M("1500.25"));
  EXPECT_EQ(s->txtKarikei->value(), M("1500.25"));
  // 1500.25 − 200 = 1300.25.
  EXPECT_EQ(s->txtTaisyakuSai->value(), M("1300.25"));
  EXPECT_TRUE(s->edited());

  // A failed save is rolled back; the cell keeps what was typed and the
  // totals stay.
  BreakTable("T_KANJO");
  Enter(*s, "155", "999");
  ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
  EXPECT_TRUE(boxes.texts()[0].endsWith("(spdSS_Change)"));
  // The failed save leaves both tables at zero, one box names spdSS_Change, and the totals ignore
  // the 999 shown in the cell.
  EXPECT_EQ(Stored("155"), Money());
  EXPECT_EQ(s->spdSS->text(RowOf(*s, "155"), InpKisyuZandaka::ColAmount), "999.00");
  EXPECT_EQ(s->txtTaisyakuSai->value(), M("1300.25"));
  RepairTable("T_KANJO");

  Enter(*s, "155", "1300.25");
  EXPECT_EQ(Stored("155"), M("1300.25"));
  EXPECT_EQ(s->txtKasikei->value(), M("1500.25"));
  // The credit side is 1300.25 + 200 = 1500.25, equal to the debit side, so the difference is
  // zero.
  EXPECT_EQ(s->txtTaisyakuSai->value(), Money());
}

// The debits are 004 = 1000 and 009 = 400, against 155 = 1000 in credit, and 009's sub-accounts
// total 500. The steps show the order of the checks on leaving: the debit-credit difference first,
// then the rate, then whether 009 matches its sub-accounts. Step 4 shows the difference is checked
// again after the rate check has passed.
TEST_F(OpeningBalances, LeavingChecksRunInOrderThenTheCashReachesTheDayVouchers) {
  Exec("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '02'");
  SetOpening("004", "1000");
  SetOpening("009", "400");
  SetOpening("155", "1000");
  AddSubAccount("009", "01", "工行", "300");
  AddSubAccount("009", "02", "建行", "200");
  AddVoucher("00001", "2024/01/01", "0", "100");
  AddVoucher("00002", "2024/01/02", "100", "300");
  const QStringList untouched = Vouchers();

  InpKisyuZandaka* s = OpenScreen();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->rateShown());
  EXPECT_FALSE(s->numRate->isHidden());

  struct Step {
    QString kocode, amount;  // a balance typed before leaving, if any
    const char* rate;        // the rate set before leaving, if any
    QString refusal;         // the one box leaving shows; empty: it closes
  };
  const Step steps[] = {
      {"", "", nullptr, "借贷差异不为\"0\"时不能返回上一页。请订正借贷科目使之为\"0\"。"},
      {"155", "1400", nullptr, "汇率未输入。"},
      {"", "", "6.8", "银行存款的期初余额和辅助科目的期初余额不一致。\r\n\r\n辅助科目的期初余额总计为 500"},
      {"009", "500", nullptr, "借贷差异不为\"0\"时不能返回上一页。请订正借贷科目使之为\"0\"。"},
      {"155", "1500", nullptr, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.refusal.toStdString());
    boxes.clear();
    // Each typed balance is stored at once, even when the leave then refuses; the refusal checks
    // therefore cover vouchers, flags and rates, not balances.
    if (!step.kocode.isEmpty()) Enter(*s, step.kocode, step.amount);
    if (step.rate) s->numRate->setValue(M(step.rate));
    const bool closed = Leave(s);
    EXPECT_EQ(Boxes(), step.refusal);
    EXPECT_EQ(closed, step.refusal.isEmpty());
    if (!closed) {
      // A refusal stores nothing beyond the balances already saved.
      EXPECT_EQ(Vouchers(), untouched);
      EXPECT_EQ(OpeningFlags(), "11");
      EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '02' AND RATE <> 0"), 0);
      if (step.refusal == "汇率未输入。") { EXPECT_EQ(QApplication::focusWidget(), s->numRate); }
    }
  }
  // The new opening cash balance replaces the balance brought into the
  // first day, and every later day moves with it.
  EXPECT_EQ(Vouchers(), QStringList({"2024/01/01 10000000 11000000", "2024/01/02 11000000 13000000"}));
  EXPECT_EQ(OpeningFlags(), "00");
  EXPECT_EQ(Text("SELECT SYORIFLG FROM T_TUKISIME WHERE CID = '02' AND DATEYM = '2024/01'"), "1");
  // The 6.8 entered is stored as 68000 on every row of the set.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '02' AND RATE <> 68000"), 0);
  EXPECT_TRUE(menu->isVisible());
}

// Only the rate changes, from 6.5 (stored as 65000) to 7.1. The vouchers keep 0 and 1000000, the
// opening flags stay "11", and every row gets 71000.
TEST_F(OpeningBalances, AChangedRateAloneCarriesNothing) {
  Exec("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '02'");
  Exec("UPDATE T_KISYUZAN SET RATE = 65000 WHERE CID = '02'");
  SetOpening("004", "1000");
  SetOpening("155", "1000");
  AddVoucher("00001", "2024/01/01", "0", "100");
  InpKisyuZandaka* s = OpenScreen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->numRate->value(), M("6.5"));
  s->numRate->setValue(M("7.1"));
  ASSERT_TRUE(Leave(s)) << Boxes().toStdString();
  EXPECT_EQ(Vouchers(), QStringList({"2024/01/01 0 1000000"}));
  EXPECT_EQ(OpeningFlags(), "11");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '02' AND RATE <> 71000"), 0);
}

// A sub-account row on 009 blocks clearing even with a zero balance. Without one, clearing asks
// first, and Cancel is the default answer. Answering Ok zeroes T_KANJO and set "02"'s copy, while
// set "03"'s raw 50000 (5) remains.
TEST_F(OpeningBalances, ClearingIsRefusedWhileSubAccountsExistElseZeroesEveryBalance) {
  SetOpening("004", "1000");
  SetOpening("155", "1000");
  Exec("UPDATE T_KANJO SET HOJOSET = 'Y' WHERE KOCODE = '009'");
  AddSubAccount("009", "01", "工行", "0");
  Exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KISYUZAN) VALUES ('03', '004', 50000)");
  InpKisyuZandaka* s = OpenScreen();
  ASSERT_NE(s, nullptr);
  // The grid takes the focus, so the letter keys reach the screen's buttons.
  s->spdSS->setFocus(Qt::OtherFocusReason);
  s->spdSS->setActiveCell(1, InpKisyuZandaka::ColAmount);

  Letter('L');
  EXPECT_EQ(Boxes(), "银行存款的辅助科目期初余额被设定，所以不能被清除。");
  EXPECT_EQ(Stored("004"), M("1000"));

  Exec("DELETE FROM T_HOJOKAMOKU");
  boxes.clear();
  Letter('L');  // Cancel is the default answer
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, "置期初余额的值为0。");
  EXPECT_EQ(boxes.seen()[0].defaultButton, ui::Answer::Cancel);
  EXPECT_EQ(Stored("004"), M("1000"));
  EXPECT_FALSE(s->edited());

  boxes.answerNext(ui::Answer::Ok);
  Letter('L');
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KANJO WHERE KISYUZAN <> 0"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '02' AND KISYUZAN <> 0"), 0);
  EXPECT_EQ(Amount("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '03'"), M("5"));
  EXPECT_EQ(s->spdSS->text(1, InpKisyuZandaka::ColAmount), "0.00");
  EXPECT_EQ(s->txtKarikei->value(), Money());
  EXPECT_TRUE(s->edited());
}

}  // namespace
