// The account editor opened from the chart screen: the checks on leaving,
// the store in one transaction, sub-accounts, the "500"-"800" rule and the
// failures that keep it open.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "master/screens/InpKanjokamokuCh.h"
#include "master/screens/prtKanjoKamokuSet.h"
#include "master_fixture.h"
#include "screen_platform/ui/input_boxes.h"
#include "widgets/driving.h"

using namespace quilbo;
using namespace quilbo::mastertest;
using master::InpKanjokamokuCh;
using master::prtKanjoKamokuSet;

namespace {

class AccountEditor : public MasterTest {
 protected:
  // Opens the chart, picks the account of that code in the node the chart
  // shows after choosing the major node, and opens the editor with E.
  InpKanjokamokuCh* Edit(const QString& kmcode, int major = 0) {
    chart = Open<prtKanjoKamokuSet>();
    if (!chart) return nullptr;
    chart->cmbDaiBunrui->setCurrentIndex(major);
    const int row = FindRow(*chart->spdSS, prtKanjoKamokuSet::ColCode, kmcode);
    EXPECT_GT(row, 0) << kmcode.toStdString();
    chart->spdSS->setFocus(Qt::OtherFocusReason);
    chart->spdSS->setActiveCell(row, 1);
    Letter('E');
    Settle();
    auto* e = ui::Screen::find<InpKanjokamokuCh>();
    if (e) {
      e->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(e));
    }
    return e;
  }
  // Leaves the editor as its close box does; true when it closed.
  bool Leave(InpKanjokamokuCh* e) {
    e->close();
    Settle();
    return ui::Screen::find<InpKanjokamokuCh>() == nullptr;
  }
  // Edits one sub-account row through the row-edit boxes.
  void EditSubRow(InpKanjokamokuCh* e, int row, const QString& code, const QString& name, const char* amount) {
    e->spdSS->setActiveCell(row, 1);
    emit e->spdSS->cellDoubleClicked(row, 1);
    ASSERT_FALSE(e->txtHK_Code->isHidden());
    e->txtHK_Code->setText(code);
    e->txtHK_Name->setText(name);
    e->txtHK_Zandaka->setValue(M(amount));
    e->cmdSyusei->click();
  }

  prtKanjoKamokuSet* chart = nullptr;
};

TEST_F(AccountEditor, LoadsTheAccountWithItsStateAndPlace) {
  InpKanjokamokuCh* e = Edit("101");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(chart->isVisible());
  EXPECT_EQ(e->windowTitle(), QStringLiteral(" — 第 1 期 — 修改会计科目"));
  EXPECT_EQ(e->txtKamokuCode->text(), "101");
  EXPECT_EQ(e->txtKamokuName->text(), "现金");
  EXPECT_EQ(e->lblSiyou->text(), "使用中");
  EXPECT_EQ(e->lblSyoriKbn->text(), "类    别");
  EXPECT_EQ(e->lblBunName->text(), "流动资产");
  EXPECT_EQ(e->lblToName->text(), "货币资金合计");
  EXPECT_TRUE(e->spdSS->isHidden());
  // Free sub-account rows carry the account code and the row number.
  EXPECT_EQ(e->spdSS->text(3, InpKanjokamokuCh::ColCode), "1013");
  EXPECT_EQ(e->spdSS->text(3, InpKanjokamokuCh::ColHokocode), "03");
}

// The names take only what the record files carry; the opening balance,
// which is only shown here, looks like the other display-only fields.
TEST_F(AccountEditor, NamesTakeOnlyWhatTheFilesCarryAndTheBalanceIsShownAsDisplayOnly) {
  SetOpening("009", "1000");
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->txtKisyuZandaka->isReadOnly());
  EXPECT_EQ(e->txtKisyuZandaka->palette().color(QPalette::Base), e->lblSiyou->palette().color(QPalette::Window));
  EXPECT_NE(e->txtKisyuZandaka->palette().color(QPalette::Base), e->txtKamokuName->palette().color(QPalette::Base));
  const QString name = e->txtKamokuName->text();
  test::Focus(*e->txtKamokuName);
  test::ExpectUnstorableTextRefused(30, boxes);
  e->txtKamokuName->setText(name);
  emit e->spdSS->cellDoubleClicked(1, 1);
  ASSERT_FALSE(e->txtHK_Name->isHidden());
  test::Focus(*e->txtHK_Name);
  test::ExpectUnstorableTextRefused(30, boxes);
  e->cmdCancel->click();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_HOJOKAMOKU"), 0);
}

TEST_F(AccountEditor, RefusedCodesKeepTheEditorOpenAndStoreNothing) {
  struct Case {
    QString code, message;
  };
  const Case cases[] = {
      {"101", "科目名称重复。"},  // the cash account's code
      {"", "请输入科目编号。"},   // an account in use needs a code to be found again
  };
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.toStdString());
    boxes.clear();
    e->txtKamokuCode->setText(c.code);
    EXPECT_FALSE(Leave(e));
    EXPECT_EQ(Boxes(), c.message);
    EXPECT_EQ(QApplication::focusWidget(), e->txtKamokuCode);
    EXPECT_EQ(Text("SELECT KMCODE FROM T_KANJO WHERE KOCODE = '009'"), "102");
    EXPECT_EQ(OpeningFlags(), "11");
  }
  // "确 定" checks without storing.
  boxes.clear();
  e->txtKamokuCode->setText("101");
  e->cmdTouroku->click();
  EXPECT_EQ(Boxes(), "科目名称重复。");
}

TEST_F(AccountEditor, LeavingStoresTheAccountAndCarriesItsCodeIntoThePatterns) {
  Exec("INSERT INTO T_SI_PATTERN (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT) VALUES "
       "('02', '102', '101', '提现', '提现', '1', ''), ('02', '101', '102', '存现', '存现', '1', ''), "
       "('02', '501', '101', '销售', '销售', '1', ''), ('03', '102', '101', '提现', '提现', '1', '')");
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  e->txtKamokuCode->setText("1020");
  e->txtKamokuName->setText("工商银行");
  e->txtNarabijyun->setText("");
  ASSERT_TRUE(Leave(e)) << Boxes().toStdString();
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();

  EXPECT_EQ(Text("SELECT KMCODE || '|' || KANNAME || '|' || JUN || '|' || HOJOSET || '|' || SIYOU FROM T_KANJO "
                 "WHERE KOCODE = '009'"),
            "1020|工商银行|0|Y|Y");
  EXPECT_EQ(Text("SELECT KMCODE || '|' || KANNAME || '|' || JUN || '|' || HOJOSET || '|' || SIYOU FROM T_KISYUZAN "
                 "WHERE CID = '02' AND KOCODE = '009'"),
            "1020|工商银行|0|Y|Y");
  // Both sides of the set's patterns follow; another set's stay.
  EXPECT_EQ(Text("SELECT KRCODE || '>' || KSCODE FROM T_SI_PATTERN WHERE CID = '02' AND SINAME = '提现'"),
            "1020>101");
  EXPECT_EQ(Text("SELECT KRCODE || '>' || KSCODE FROM T_SI_PATTERN WHERE CID = '02' AND SINAME = '存现'"),
            "101>1020");
  EXPECT_EQ(Text("SELECT KRCODE || '>' || KSCODE FROM T_SI_PATTERN WHERE CID = '02' AND SINAME = '销售'"),
            "501>101");
  EXPECT_EQ(Text("SELECT KRCODE || '>' || KSCODE FROM T_SI_PATTERN WHERE CID = '03'"), "102>101");
  EXPECT_EQ(OpeningFlags(), "00");
  EXPECT_EQ(Text("SELECT SYORIFLG FROM T_TUKISIME WHERE CID = '02' AND DATEYM = '2024/01'"), "1");

  // The chart is back with the stored values in the account's row.
  EXPECT_TRUE(chart->isVisible());
  const int row = FindRow(*chart->spdSS, prtKanjoKamokuSet::ColKocode, "009");
  ASSERT_GT(row, 0);
  EXPECT_EQ(chart->spdSS->text(row, prtKanjoKamokuSet::ColCode), "1020");
  EXPECT_EQ(chart->spdSS->text(row, prtKanjoKamokuSet::ColName), "工商银行");
  EXPECT_EQ(chart->spdSS->text(row, prtKanjoKamokuSet::ColJun), "0");
}

// The editor keeps its size and its buttons their places while rows of
// sub-accounts are edited, as the user sees it on screen.
TEST_F(AccountEditor, KeepsItsSizeWhileSubAccountRowsAreEdited) {
  SetOpening("009", "1000");
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  Settle();
  const QSize size = e->size();
  const QPoint button = e->cmdTouroku->mapTo(e, QPoint());
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    emit e->spdSS->cellDoubleClicked(row, 1);
    Settle();
    EXPECT_EQ(e->size(), size);
    EditSubRow(e, row, QStringLiteral("1020%1").arg(row), QStringLiteral("工行"), "500");
    Settle();
    EXPECT_EQ(e->size(), size);
    EXPECT_EQ(e->cmdTouroku->mapTo(e, QPoint()), button);
  }
}

TEST_F(AccountEditor, SubAccountsMustAddUpToTheOpeningBalanceWhenTicked) {
  SetOpening("009", "1000");
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  // The account is marked with sub-accounts: the grid shows at once.
  EXPECT_TRUE(e->chkHojokamoku->isChecked());
  EXPECT_FALSE(e->spdSS->isHidden());

  // A row needs a code and a name before it is applied.
  emit e->spdSS->cellDoubleClicked(1, 1);
  EXPECT_FALSE(e->cmdBack->isEnabled());
  e->txtHK_Name->setText("");
  e->cmdSyusei->click();
  EXPECT_EQ(Boxes(), "请在输入辅助科目名后单击“确定”。");
  e->cmdCancel->click();  // back to the list, nothing applied
  EXPECT_TRUE(e->cmdBack->isEnabled());
  EXPECT_EQ(e->spdSS->text(1, InpKanjokamokuCh::ColName), "");
  boxes.clear();

  EditSubRow(e, 1, "10201", "工行", "600");
  EXPECT_FALSE(Leave(e));
  EXPECT_EQ(Boxes(), "银行存款的期初余额和辅助科目的期初余额不一致。\r\n\r\n辅助科目的期初余额总计是￥600");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_HOJOKAMOKU"), 0);

  boxes.clear();
  EditSubRow(e, 3, "10203", "建行", "400");
  ASSERT_TRUE(Leave(e)) << Boxes().toStdString();
  EXPECT_EQ(Column("SELECT HOKOCODE || '|' || HOCODE || '|' || HONAME || '|' || KISYUZAN FROM T_HOJOKAMOKU "
                   "WHERE CID = '02' AND KANKOCODE = '009' ORDER BY HOKOCODE"),
            QStringList({"01|10201|工行|6000000", "03|10203|建行|4000000"}));
  EXPECT_EQ(Text("SELECT HOJOSET FROM T_KANJO WHERE KOCODE = '009'"), "Y");

  // Opened again: the stored rows in their rows, the grid shown; "删 除"
  // empties a row, which is then no longer stored.
  const int row = FindRow(*chart->spdSS, prtKanjoKamokuSet::ColKocode, "009");
  chart->spdSS->setFocus(Qt::OtherFocusReason);
  chart->spdSS->setActiveCell(row, 1);
  Letter('E');
  Settle();
  e = ui::Screen::find<InpKanjokamokuCh>();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->chkHojokamoku->isChecked());
  EXPECT_EQ(e->spdSS->text(3, InpKanjokamokuCh::ColName), "建行");
  EXPECT_EQ(e->spdSS->text(2, InpKanjokamokuCh::ColCode), "1022");
  // Unticked, no total is compared and the named rows are still stored.
  e->spdSS->setActiveCell(1, 1);
  e->cmdDelete->click();
  e->chkHojokamoku->setChecked(false);
  EXPECT_TRUE(e->spdSS->isHidden());
  ASSERT_TRUE(Leave(e)) << Boxes().toStdString();
  EXPECT_EQ(Column("SELECT HOKOCODE FROM T_HOJOKAMOKU WHERE CID = '02' AND KANKOCODE = '009'"), QStringList({"03"}));
  EXPECT_EQ(Text("SELECT HOJOSET FROM T_KANJO WHERE KOCODE = '009'"), "N");
}

TEST_F(AccountEditor, StoredSubAccountsSurviveTheCodeRangeWithoutSubAccounts) {
  // A sales account that got sub-accounts before its code entered the range.
  Exec("UPDATE T_KANJO SET HOJOSET = 'Y' WHERE KOCODE = '180'");
  AddSubAccount("180", "01", "门市", "0");
  AddSubAccount("180", "02", "网店", "0");
  InpKanjokamokuCh* e = Edit("501", 3);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->subAccountsLoaded());
  EXPECT_FALSE(e->chkHojokamoku->isEnabled());
  EXPECT_FALSE(e->cmdHojokamoku->isEnabled());
  EXPECT_TRUE(e->spdSS->isHidden());
  e->txtKamokuName->setText("商品销售");
  ASSERT_TRUE(Leave(e)) << Boxes().toStdString();
  EXPECT_EQ(Text("SELECT KANNAME || HOJOSET FROM T_KANJO WHERE KOCODE = '180'"), "商品销售Y");
  EXPECT_EQ(Text("SELECT HOJOSET FROM T_KISYUZAN WHERE CID = '02' AND KOCODE = '180'"), "Y");
  EXPECT_EQ(Column("SELECT HONAME FROM T_HOJOKAMOKU WHERE KANKOCODE = '180' ORDER BY HOKOCODE"),
            QStringList({"门市", "网店"}));
}

TEST_F(AccountEditor, FailuresKeepTheEditorOpenWithOneMessageAndStoreNothing) {
  Exec("INSERT INTO T_SI_PATTERN (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT) VALUES "
       "('02', '102', '101', '提现', '提现', '1', '')");
  struct Case {
    const char* table;
    const char* statement;
    const char* procedure;  // the one box names it
  };
  const Case cases[] = {
      {"T_TUKISIME", "UPDATE", "(UpdateTukiSimebi)"},       // the last step of the store
      {"T_HOJOKAMOKU", "INSERT", "(WriteHojoKamokuTable)"}, // a sub-account row
      {"T_SI_PATTERN", "UPDATE", "(update_kanjo_data)"},    // the patterns' codes
  };
  InpKanjokamokuCh* e = Edit("102");
  ASSERT_NE(e, nullptr);
  EditSubRow(e, 1, "10201", "工行", "0");
  e->txtKamokuCode->setText("1020");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    boxes.clear();
    BreakTable(c.table, c.statement);
    EXPECT_FALSE(Leave(e));
    ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
    EXPECT_TRUE(boxes.texts()[0].endsWith(c.procedure)) << Boxes().toStdString();
    EXPECT_EQ(Text("SELECT KMCODE FROM T_KANJO WHERE KOCODE = '009'"), "102");
    EXPECT_EQ(Text("SELECT KRCODE FROM T_SI_PATTERN WHERE CID = '02'"), "102");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_HOJOKAMOKU"), 0);
    EXPECT_EQ(OpeningFlags(), "11");
    // The chart's row still shows what is stored.
    const int row = FindRow(*chart->spdSS, prtKanjoKamokuSet::ColKocode, "009");
    EXPECT_EQ(chart->spdSS->text(row, prtKanjoKamokuSet::ColCode), "102");
    RepairTable(c.table);
  }
  // A duplicate check that cannot read the chart refuses the store.
  boxes.clear();
  Exec("ALTER TABLE T_KANJO RENAME TO T_KANJO_AWAY");
  EXPECT_FALSE(Leave(e));
  Exec("ALTER TABLE T_KANJO_AWAY RENAME TO T_KANJO");
  ASSERT_EQ(boxes.seen().size(), 1u) << Boxes().toStdString();
  EXPECT_TRUE(boxes.texts()[0].endsWith("(check_input)"));

  boxes.clear();
  ASSERT_TRUE(Leave(e)) << Boxes().toStdString();
  EXPECT_EQ(Text("SELECT KRCODE FROM T_SI_PATTERN WHERE CID = '02'"), "1020");
  EXPECT_EQ(Text("SELECT HONAME FROM T_HOJOKAMOKU WHERE KANKOCODE = '009'"), "工行");
}

}  // namespace
