// The chart-of-accounts screen on the shipped chart: the node cascade, the
// account grid, deletion, the letter keys and the printed chart list.
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include "fixtures/printed_pdf.h"
#include "master/screens/InpKanjokamokuCh.h"
#include "master/screens/prtKanjoKamokuSet.h"
#include "master_fixture.h"

using namespace quilbo;
using namespace quilbo::mastertest;
using master::prtKanjoKamokuSet;

using quilbo::testing::PdfText;

namespace {

QStringList Entries(const QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

QStringList GridColumn(const ui::SheetGrid& g, int col) {
  QStringList out;
  for (int r = 1; r <= g.maxRows(); ++r) out << g.text(r, col);
  return out;
}

class ChartScreen : public MasterTest {
 protected:
  prtKanjoKamokuSet* OpenChart() { return Open<prtKanjoKamokuSet>(); }
  // The accounts the grid should list under a node, in account-code order.
  QStringList AccountsUnder(const QString& node) {
    return Column("SELECT KMCODE FROM T_KANJO WHERE SYORIKBN = '0' AND BUNCODE = ? AND KMCODE <> '' "
                  "AND SIYOU = 'Y' ORDER BY KMCODE",
                  {node});
  }
  // Puts the focus on the grid's row, as a click on it would.
  void PickRow(prtKanjoKamokuSet& s, int row) {
    s.spdSS->setFocus(Qt::OtherFocusReason);
    s.spdSS->setActiveCell(row, prtKanjoKamokuSet::ColCode);
  }
};

TEST_F(ChartScreen, NodeListsCascadeDownToTheAccountGrid) {
  // A node out of use leaves the lists with everything under it.
  Exec("UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE = '062'");
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral(" — 第 1 期 — 会计科目"));
  EXPECT_FALSE(menu->isVisible());

  EXPECT_EQ(Entries(s->cmbDaiBunrui),
            QStringList({"资产", "负债", "所有者权益", "日常盈亏", "特别盈亏", "其他"}));
  EXPECT_EQ(Entries(s->cmbChuBunrui), QStringList({"流动资产", "固定资产", "无形及递延资产"}));
  EXPECT_EQ(s->cmbSyoBunrui->count(), 0);
  EXPECT_EQ(s->chosenMajor(), "001");
  EXPECT_EQ(s->chosenMiddle(), "006");
  EXPECT_EQ(s->chosenMinor(), "0");
  // A middle node without minor nodes lists its own accounts: 29 of them,
  // one row each beyond the grid's 13.
  const QStringList current = AccountsUnder("006");
  ASSERT_EQ(current.size(), 29);
  EXPECT_EQ(s->spdSS->maxRows(), 29);
  EXPECT_EQ(GridColumn(*s->spdSS, prtKanjoKamokuSet::ColCode), current);
  const int cash = FindRow(*s->spdSS, prtKanjoKamokuSet::ColCode, "101");
  ASSERT_GT(cash, 0);
  EXPECT_EQ(s->spdSS->text(cash, prtKanjoKamokuSet::ColName), "现金");
  EXPECT_EQ(s->spdSS->text(cash, prtKanjoKamokuSet::ColSide), "借方");
  EXPECT_EQ(s->spdSS->text(cash, prtKanjoKamokuSet::ColKocode), "004");
  EXPECT_EQ(s->spdSS->text(cash, prtKanjoKamokuSet::ColHojo), "N");

  // A major node whose middle node has minor nodes lists the first minor
  // node's accounts; the grid keeps 13 rows for fewer accounts.
  s->cmbDaiBunrui->setCurrentIndex(3);
  EXPECT_EQ(Entries(s->cmbChuBunrui), QStringList({"营业盈亏", "营业外盈亏"}));
  EXPECT_EQ(Entries(s->cmbSyoBunrui), QStringList({"营业收入", "销售成本", "制造成本", "期间费用"}));
  EXPECT_EQ(s->chosenMinor(), "179");
  const QStringList sales = AccountsUnder("179");
  ASSERT_EQ(sales.size(), 11);
  EXPECT_EQ(s->spdSS->maxRows(), 13);
  EXPECT_EQ(GridColumn(*s->spdSS, prtKanjoKamokuSet::ColCode).mid(0, 11), sales);
  EXPECT_EQ(s->spdSS->text(12, prtKanjoKamokuSet::ColCode), "");
  EXPECT_EQ(s->spdSS->text(1, prtKanjoKamokuSet::ColSide), "贷方");

  // Choosing the second middle node lists its first minor node.
  s->cmbChuBunrui->setCurrentIndex(1);
  EXPECT_EQ(s->listedNode(), "313");
  EXPECT_EQ(GridColumn(*s->spdSS, prtKanjoKamokuSet::ColCode).mid(0, AccountsUnder("313").size()),
            AccountsUnder("313"));
}

TEST_F(ChartScreen, AMajorNodeWithoutMiddleNodesListsItsOwnAccounts) {
  Exec("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, BUNCODE, SIYOU) VALUES "
       "('380', '', '备忘', '2', '0', '000', 'Y'), ('381', '901', '备忘科目', '0', '0', '380', 'Y')");
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  s->cmbDaiBunrui->setCurrentIndex(s->cmbDaiBunrui->findText("备忘"));
  EXPECT_EQ(s->cmbChuBunrui->count(), 0);
  EXPECT_EQ(s->spdSS->text(1, prtKanjoKamokuSet::ColName), "备忘科目");
}

TEST_F(ChartScreen, DeletedAccountLeavesTheGridAtOnce) {
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  const int bank = FindRow(*s->spdSS, prtKanjoKamokuSet::ColCode, "102");
  ASSERT_GT(bank, 0);
  PickRow(*s, bank);
  EXPECT_TRUE(s->cmdDelete->isEnabled());

  // No keeps everything.
  boxes.answerNext(ui::Answer::No);
  Letter('L');
  EXPECT_EQ(Boxes(), "清除科目的信息，可以吗？");
  EXPECT_EQ(Text("SELECT KMCODE || SIYOU FROM T_KANJO WHERE KOCODE = '009'"), "102Y");

  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  Letter('L');
  EXPECT_EQ(Boxes(), "清除科目的信息，可以吗？");
  EXPECT_EQ(Text("SELECT KMCODE || '|' || KANNAME || '|' || SIYOU FROM T_KANJO WHERE KOCODE = '009'"), "||N");
  EXPECT_EQ(Text("SELECT KMCODE || '|' || KANNAME || '|' || SIYOU FROM T_KISYUZAN WHERE CID = '02' AND "
                 "KOCODE = '009'"),
            "||N");
  EXPECT_EQ(FindRow(*s->spdSS, prtKanjoKamokuSet::ColKocode, "009"), 0);
  EXPECT_EQ(GridColumn(*s->spdSS, prtKanjoKamokuSet::ColCode), AccountsUnder("006"));
  EXPECT_EQ(s->spdSS->maxRows(), 28);
}

TEST_F(ChartScreen, AnAccountInUseIsNotDeleted) {
  // Lines this year on either side, or an opening balance: the account feeds
  // the totals, so taking it out of use would change the books unseen.
  struct Case {
    const char* name;
    const char* prepare;
  };
  const Case cases[] = {
      {"debited this year",
       "INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, SIDAY, DATEYM, SISYU, KRKOCODE, KSKOCODE, KRKIN, KSKIN) "
       "VALUES ('02', '00001', '001', '2024/03/05', '2024/03', '1', '009', '004', 10000, 10000)"},
      {"credited this year",
       "INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, SIDAY, DATEYM, SISYU, KRKOCODE, KSKOCODE, KRKIN, KSKIN) "
       "VALUES ('02', '00001', '001', '2024/03/05', '2024/03', '1', '004', '009', 10000, 10000)"},
      {"an opening balance", "UPDATE T_KANJO SET KISYUZAN = -5000 WHERE KOCODE = '009'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM T_SI_MEISAI");
    Exec("UPDATE T_KANJO SET KISYUZAN = 0 WHERE KOCODE = '009'");
    Exec(c.prepare);
    prtKanjoKamokuSet* s = OpenChart();
    ASSERT_NE(s, nullptr);
    const int bank = FindRow(*s->spdSS, prtKanjoKamokuSet::ColCode, "102");
    ASSERT_GT(bank, 0);
    PickRow(*s, bank);
    boxes.clear();
    boxes.answerNext(ui::Answer::Yes);
    Letter('L');
    EXPECT_EQ(Boxes(), "清除科目的信息，可以吗？ | 该科目本年度已有分录或期初余额，不能删除。");
    EXPECT_EQ(boxes.seen().back().title, "Quilbo");
    EXPECT_EQ(Text("SELECT KMCODE || '|' || KANNAME || '|' || SIYOU FROM T_KANJO WHERE KOCODE = '009'"),
              "102|银行存款|Y");
    EXPECT_EQ(Text("SELECT SIYOU FROM T_KISYUZAN WHERE CID = '02' AND KOCODE = '009'"), "Y");
    EXPECT_EQ(s->spdSS->text(bank, prtKanjoKamokuSet::ColCode), "102");
    EXPECT_EQ(OpeningFlags(), "11");
    EXPECT_FALSE(conn().inTransaction());
    s->close();
    Settle();
  }
}

TEST_F(ChartScreen, DeletingAnUnusedAccountMarksTheOpeningMonthStale) {
  // Lines of another set do not hold the account.
  Exec("INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, SIDAY, DATEYM, SISYU, KRKOCODE, KSKOCODE, KRKIN, KSKIN) "
       "VALUES ('05', '00001', '001', '2024/03/05', '2024/03', '1', '009', '004', 10000, 10000)");
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  PickRow(*s, FindRow(*s->spdSS, prtKanjoKamokuSet::ColCode, "102"));
  boxes.answerNext(ui::Answer::Yes);
  Letter('L');
  EXPECT_EQ(Boxes(), "清除科目的信息，可以吗？");
  EXPECT_EQ(Text("SELECT SIYOU FROM T_KANJO WHERE KOCODE = '009'"), "N");
  EXPECT_EQ(OpeningFlags(), "00");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '02' AND SYORIFLG = '0'"), 1);
}

TEST_F(ChartScreen, AFailedDeleteChangesNothing) {
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  BreakTable("T_KISYUZAN");
  const int bank = FindRow(*s->spdSS, prtKanjoKamokuSet::ColCode, "102");
  PickRow(*s, bank);
  boxes.answerNext(ui::Answer::Yes);
  Letter('L');
  ASSERT_EQ(boxes.seen().size(), 2u) << Boxes().toStdString();
  EXPECT_TRUE(boxes.texts()[1].endsWith("(save_data)"));
  EXPECT_EQ(Text("SELECT KMCODE || SIYOU FROM T_KANJO WHERE KOCODE = '009'"), "102Y");
  EXPECT_EQ(s->spdSS->text(bank, prtKanjoKamokuSet::ColCode), "102");
}

TEST_F(ChartScreen, LetterKeysActOnlyAsTheEnabledButtons) {
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  s->cmbDaiBunrui->setCurrentIndex(3);  // 营业收入: 11 accounts in 13 rows
  // Before the grid had the focus the buttons, and their keys, do nothing.
  s->cmbDaiBunrui->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(s->cmdSyusei->isEnabled());
  Letter('E');
  Letter('L');
  EXPECT_EQ(ui::Screen::find<master::InpKanjokamokuCh>(), nullptr);

  // An empty row holds no account: nothing to edit or delete.
  PickRow(*s, 12);
  EXPECT_FALSE(s->cmdSyusei->isEnabled());
  EXPECT_FALSE(s->cmdDelete->isEnabled());
  Letter('E');
  Letter('L');
  emit s->spdSS->cellDoubleClicked(12, 1);
  Settle();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
  EXPECT_EQ(ui::Screen::find<master::InpKanjokamokuCh>(), nullptr);
  EXPECT_EQ(OpeningFlags(), "11");

  // A row with an account enables both; E opens the editor on it and hides
  // the chart.
  PickRow(*s, 1);
  EXPECT_TRUE(s->cmdSyusei->isEnabled());
  Letter('E');
  Settle();
  auto* editor = ui::Screen::find<master::InpKanjokamokuCh>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->kocode(), "180");
  EXPECT_FALSE(s->isVisible());

  // X leaves the chart and brings the menu back.
  editor->close();
  Settle();
  EXPECT_TRUE(s->isVisible());
  s->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(s));
  PickRow(*s, 1);
  Letter('X');
  Settle();
  EXPECT_EQ(ui::Screen::find<prtKanjoKamokuSet>(), nullptr);
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(ChartScreen, PrintedListHoldsTheAccountsUnderTheirNodes) {
  const QString pdf = db_->folder() + "chart.pdf";
  report::SetPrintFileForTests(pdf);
  // A deleted account is not printed; a counter account is named.
  Exec("UPDATE T_KANJO SET KMCODE = '', KANNAME = '', SIYOU = 'N' WHERE KOCODE = '010'");
  prtKanjoKamokuSet* s = OpenChart();
  ASSERT_NE(s, nullptr);
  s->cmbDaiBunrui->setFocus(Qt::OtherFocusReason);
  Letter('P');
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();

  // The work table: one row per account in use with a code, its nodes and
  // its counter account.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_KANJO_PRINT"),
            Count("SELECT COUNT(*) FROM T_KANJO WHERE KMCODE <> '' AND SIYOU = 'Y'"));
  EXPECT_EQ(Text("SELECT DAINAME || '/' || TYUNAME || '/' || SYONAME FROM WK_KANJO_PRINT WHERE KMCODE = '501'"),
            "日常盈亏/营业盈亏/营业收入");
  EXPECT_EQ(Text("SELECT DAINAME || '/' || TYUNAME || '/' || SYONAME FROM WK_KANJO_PRINT WHERE KMCODE = '101'"),
            "资产/流动资产/");
  EXPECT_EQ(Text("SELECT AICODE || ' ' || AINAME FROM WK_KANJO_PRINT WHERE KMCODE = '501'"), "004 现金");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_KANJO_PRINT WHERE KMCODE = '104'"), 0);

  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("会计科目一览表"));
  EXPECT_TRUE(text.contains("零售业"));
  EXPECT_TRUE(text.contains("2024年01月01日 — 2024年12月31日"));
  // Pages are numbered "第 n 页 共 m 页"; the last page's n is m.
  const QString packed = QString(text).remove(' ');
  EXPECT_TRUE(packed.contains("第1页共"));
  EXPECT_TRUE(packed.contains(QRegularExpression("第(\\d+)页共\\1页")));
  EXPECT_TRUE(text.contains("【资产】"));
  EXPECT_FALSE(text.contains("定期存款"));
  // Each account's line carries its nodes, and the major nodes follow the chart.
  bool cashLine = false, salesLine = false;
  for (const QString& line : text.split('\n')) {
    if (line.contains(" 101 ") && line.contains("现金")) cashLine = line.contains("流动资产");
    if (line.contains(" 501 ")) salesLine = line.contains("营业盈亏") && line.contains("营业收入") &&
                                            line.contains("商品销售收入") && line.contains("004 现金");
  }
  EXPECT_TRUE(cashLine);
  EXPECT_TRUE(salesLine);
  EXPECT_LT(text.indexOf("【资产】"), text.indexOf("【负债】"));
  EXPECT_LT(text.indexOf("【负债】"), text.indexOf("【日常盈亏】"));
}

}  // namespace
