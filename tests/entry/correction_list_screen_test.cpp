// The correction list driven offscreen on ledger work tables as the ledger
// screens leave them: its lines, the grid's size, opening a line's day in the
// day sheet and coming back, a line whose voucher is gone, the sub-ledger
// mode, and a failed load. A plain window stands in for the ledger screen.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "entry/screens/InpSokkoSiwake.h"
#include "entry/screens/InpSoukanjoMotchoH.h"
#include "entry_fixture.h"
#include "fixtures/screens.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using entry::InpSokkoSiwake;
using entry::InpSoukanjoMotchoH;
using test::Press;

namespace {

using test::Settle;

// One row of a ledger work table: the columns the list reads.
struct WorkRow {
  // Day as the ledger writes it, two-digit year with dots, e.g. "24.05.17", shown as "2024/05/17";
  // the row dated "00.01.01" is the carry-forward, which the list leaves out.
  const char* siday;
  // Voucher number unpadded, shown as is in column 2; the day sheet holds it padded to five
  // digits, "13" becoming "00013".
  const char* denno;
  // Within a day the list orders by this and then jun, so "001" shows before "002" although
  // kLedger writes "002" first.
  const char* denmeno;
  int jun;
  const char* ai;      // AICODE (general) or KMNAME (sub-ledger)
  const char* ainame;
  const char* aiho;    // AIHOCODE (general) or HOCODE (sub-ledger)
  const char* aihoname;
  const char* tekiyo;
  // Decimal text, parsed by Amt and bound; the grid shows two decimals with separators,
  // "1234567.5" as "1,234,567.50".
  const char* debit;
  const char* credit;
};

class CorrectionList : public quilbo::testing::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // Together with the set name on the next line this makes the general title "测试商店 — 第 3 期 —
    // 总账数据显示".
    quilbo::Run().PeriodLabel = QStringLiteral("第 3 期");
    // TearDown sets an empty source again so this name does not stay for later tests.
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试商店"); });
    conn().exec(
        "INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, KIMATU, SIINLDAY, AICODE, KANCNG, GKBN, NENDOSU) "
        "VALUES ('51', '测试商店', '2024/04/01', '2025/03/31', '2025/03/31', '004', '0', '1', '3')");
    // DENCODE and DENNO differ, as after a month import.
    Voucher("00001", "00012", "2024/05/17", "1000", "1800.25");
    // A line numbered "13" on 2024/05/18 must resolve to DENCODE "00002", as the day-opening test
    // checks.
    Voucher("00002", "00013", "2024/05/18", "1800.25", "1800.25");
    // Shown first, so Hide mode can be seen making it invisible and a closed list making it
    // visible again.
    ledger_.show();
  }
  void TearDown() override {
    quilbo::testing::CloseScreens();
    ui::SetCurrentSetNameSource({});
    Settle();
    EntryTest::TearDown();
  }

  // ASSERT_TRUE in a void helper ends only this helper on failure; the test goes on.
  void Voucher(const char* dencode, const char* denno, const char* day, const char* opening, const char* closing) {
    ASSERT_TRUE(ledger::WriteSiwakeTable(ledger::RowValues({"51", dencode, denno, day, day, "1", opening, closing, "0"}),
                                         "T_SIWAKE"));
  }
  // Rows in the order given, as a ledger build writes them.
  void General(const std::vector<WorkRow>& rows) {
    // KANKOCODE '004' and account 101 现金 are fixed for every row, matching the "101 现金" the list
    // is opened with; names go through fromUtf8 because they are Chinese.
    for (const WorkRow& r : rows)
      conn().exec("INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME, AICODE, AIHOCODE, "
                  "AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZANDAKA) VALUES ('004', ?, ?, ?, ?, '101', '现金', ?, ?, ?, "
                  "?, ?, ?, ?, 0)",
                  {r.siday, r.denno, r.denmeno, r.jun, r.ai, r.aiho, QString::fromUtf8(r.ainame),
                   QString::fromUtf8(r.aihoname), QString::fromUtf8(r.tekiyo), db::Bind(quilbo::testing::Amt(r.debit)),
                   db::Bind(quilbo::testing::Amt(r.credit))});
  }
  void Sub(const std::vector<WorkRow>& rows) {
    // Here ai goes to KMNAME, aiho to HOCODE, aihoname to HONAME and ainame to AINAME; AICODE is
    // fixed to '401' and KANKOCODE to '00901'.
    for (const WorkRow& r : rows)
      conn().exec("INSERT INTO T_SKANSUBMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, HOCODE, KMNAME, HONAME, "
                  "AICODE, AIHOCODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZANDAKA) VALUES ('00901', ?, ?, ?, ?, "
                  "'101', ?, ?, ?, '401', '', ?, '', ?, ?, ?, 0)",
                  {r.siday, r.denno, r.denmeno, r.jun, r.aiho, QString::fromUtf8(r.ai), QString::fromUtf8(r.aihoname),
                   QString::fromUtf8(r.ainame), QString::fromUtf8(r.tekiyo), db::Bind(quilbo::testing::Amt(r.debit)),
                   db::Bind(quilbo::testing::Amt(r.credit))});
  }

  // The choices feed lblKoumoku and lblKikan, the two months joined as "2024年5月 ～ 2024年6月"; kind
  // picks the table read.
  InpSoukanjoMotchoH* Open(entry::LedgerKind kind = entry::LedgerKind::General) {
    auto* list = ui::Screen::open<InpSoukanjoMotchoH>(
        &ledger_, ui::OpenerMode::Hide,
        entry::LedgerChoices{QStringLiteral("101 现金"), QStringLiteral("2024年5月"), QStringLiteral("2024年6月"), kind});
    test::ShowActive(*list);
    // Focusing the grid makes the keys sent by Press reach the list.
    test::Focus(*list->spdSS);
    return list;
  }
  // The shown columns 1 to 6 of a grid row and the hidden column 7, joined.
  static QString Row(const ui::SheetGrid* g, int row) {
    // An empty row joins its seven "" cells to "||||||"; column 0 is hidden and never read.
    QStringList cells;
    for (int c = 1; c <= 7; ++c) cells << g->text(row, c);
    return cells.join(u'|');
  }
  // Empty text when no box was seen, so failure messages can always print it.
  QString LastBox() const { return boxes.seen().empty() ? QString() : boxes.seen().back().text; }

  QWidget ledger_;  // stands in for the ledger screen
  // Collects the boxes the screens raise, in order; seen() is read and clear() empties it.
  ui::MessageRecorder boxes;
};

// Written out of order within the day: the list orders by day and line.
const std::vector<WorkRow> kLedger = {
    {"00.01.01", "0", "0", 0, "0", "", "", "", "结转余额", "0", "0"},
    {"24.05.17", "12", "002", 0, "502", "通信费", "", "", "通信费更正", "100", "0"},
    {"24.05.17", "12", "002", 1, "502", "通信费", "", "", "通信费更正", "0", "100"},
    {"24.05.17", "12", "001", 0, "102", "银行存款", "1", "工商银行", "存入银行", "0", "2000"},
    {"24.05.18", "13", "001", 0, "401", "销售收入", "", "", "现金销售", "1234567.5", "0"},
};

}  // namespace

TEST_F(CorrectionList, ShowsTheLedgerLinesReadOnlyWithoutTheCarryForward) {
  General(kLedger);
  InpSoukanjoMotchoH* list = Open();
  ASSERT_TRUE(list->isLoaded());
  // Hide mode: the opener stays hidden while the list is up.
  EXPECT_FALSE(ledger_.isVisible());
  EXPECT_EQ(list->windowTitle(), QStringLiteral("测试商店 — 第 3 期 — 总账数据显示"));
  EXPECT_EQ(list->lbltitle->text(), QStringLiteral("总账数据显示"));
  EXPECT_EQ(list->lblKoumoku->text(), QStringLiteral("101 现金"));
  EXPECT_EQ(list->lblKikan->text(), QStringLiteral("2024年5月 ～ 2024年6月"));
  const ui::SheetGrid* g = list->spdSS;
  EXPECT_EQ(g->maxCols(), 7);
  EXPECT_TRUE(g->colHidden(0));
  EXPECT_TRUE(g->colHidden(7));
  EXPECT_EQ(g->colHeader(3), QStringLiteral("科 目/辅 助"));
  // Four lines still give kMinRows rows; the next test shows that minimum is 18.
  EXPECT_EQ(g->maxRows(), InpSoukanjoMotchoH::kMinRows);
  // A line without a sub-account shows " " in column 7, not ""; row 5 is the first empty row.
  const QStringList expected = {
      "2024/05/17|12|102  银行存款|存入银行|0.00|2,000.00|1 工商银行",
      "2024/05/17|12|502  通信费|通信费更正|100.00|0.00| ",
      "2024/05/17|12|502  通信费|通信费更正|0.00|100.00| ",
      "2024/05/18|13|401  销售收入|现金销售|1,234,567.50|0.00| ",
      "||||||",
  };
  for (int r = 1; r <= expected.size(); ++r) EXPECT_EQ(Row(g, r), expected[r - 1]) << r;
  // Every cell is locked, the empty rows too.
  for (int r = 1; r <= g->maxRows(); ++r)
    for (int c = 1; c <= 7; ++c) ASSERT_TRUE(g->locked(r, c)) << r << "," << c;
  // Typing is no edit: the letters go to the buttons, others are dropped.
  Press(Qt::Key_5);
  EXPECT_EQ(Row(g, 1), expected[0]);
}

// Rows are the larger of 18 and the line count: 0, 3 and 18 lines give 18, 30 lines give 30.
TEST_F(CorrectionList, TheGridHoldsAtLeastEighteenRows) {
  struct Case {
    int lines;
    int rows;
  };
  for (const Case& c : {Case{0, 18}, Case{3, 18}, Case{18, 18}, Case{30, 30}}) {
    // Each round clears the table, so the reopened list sees only this round's lines.
    conn().exec("DELETE FROM T_SKANMT_OUT");
    std::vector<WorkRow> rows = {kLedger[0]};
    // Every line is voucher 13, so row c.lines shows "13" and row c.lines + 1 is empty.
    for (int i = 0; i < c.lines; ++i) rows.push_back(kLedger[4]);
    General(rows);
    InpSoukanjoMotchoH* list = Open();
    EXPECT_EQ(list->spdSS->maxRows(), c.rows) << c.lines;
    // With no lines, row 1 is the empty row checked on the next line.
    if (c.lines) { EXPECT_EQ(list->spdSS->text(c.lines, 2), "13") << c.lines; }
    EXPECT_EQ(list->spdSS->text(c.lines + 1, 2), "") << c.lines;
    // Closing the list brings the ledger window back before the next round opens it again.
    list->close();
    Settle();
    EXPECT_TRUE(ledger_.isVisible());
  }
}

TEST_F(CorrectionList, ALineOpensItsDayAndTheDaySheetComesBackToTheList) {
  General(kLedger);
  InpSoukanjoMotchoH* list = Open();
  // The fourth line: voucher "13" of 2024/05/18 is DENCODE "00002".
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Down);
  EXPECT_EQ(list->spdSS->activeRow(), 4);
  Press(Qt::Key_E);
  Settle();
  auto* day = ui::Screen::find<InpSokkoSiwake>();
  ASSERT_NE(day, nullptr) << LastBox().toStdString();
  ASSERT_TRUE(day->isLoaded());
  EXPECT_TRUE(day->isVisible());
  EXPECT_FALSE(list->isVisible());
  // Both ends of the run's range name the one voucher, so the day sheet opens just that day.
  EXPECT_EQ(quilbo::Run().MinDenCode, QStringLiteral("00002"));
  EXPECT_EQ(quilbo::Run().MaxDenCode, QStringLiteral("00002"));
  EXPECT_EQ(day->txtSyoriNen->dateText(), QStringLiteral("2024/05/18"));
  EXPECT_EQ(day->shownVoucher().denno, QStringLiteral("00013"));
  EXPECT_TRUE(boxes.seen().empty()) << LastBox().toStdString();

  // Leaving the day sheet shows the list again.
  QTest::mouseClick(day->cmdBack, Qt::LeftButton);
  Settle();
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(ledger_.isVisible());
  // The same list as before; the other voucher by the button.
  EXPECT_EQ(list->spdSS->text(4, 2), "13");
  // Row 1 is voucher 12 of 2024/05/17, which resolves to DENCODE "00001".
  list->spdSS->setActiveCell(1, 1);
  QTest::mouseClick(list->cmdSyusei, Qt::LeftButton);
  Settle();
  day = ui::Screen::find<InpSokkoSiwake>();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->txtSyoriNen->dateText(), QStringLiteral("2024/05/17"));
  EXPECT_EQ(day->shownVoucher().dencode, QStringLiteral("00001"));
  day->close();
  Settle();

  // X closes the list and shows the ledger screen.
  test::ShowActive(*list);
  test::Focus(*list->spdSS);
  Press(Qt::Key_X);
  Settle();
  EXPECT_EQ(ui::Screen::find<InpSoukanjoMotchoH>(), nullptr);
  EXPECT_TRUE(ledger_.isVisible());
}

TEST_F(CorrectionList, ALineWithoutItsVoucherIsToldPlainly) {
  struct Case {
    const char* why;
    WorkRow row;
  };
  // Voucher 12 exists, but on 2024/05/17: the number is matched together with the day.
  const Case cases[] = {
      {"no voucher numbered 99", {"24.05.18", "99", "001", 0, "401", "销售收入", "", "", "", "5", "0"}},
      {"voucher 12 is of another day", {"24.05.18", "12", "001", 0, "401", "销售收入", "", "", "", "5", "0"}},
  };
  for (const Case& c : cases) {
    conn().exec("DELETE FROM T_SKANMT_OUT");
    General({c.row});
    // Cleared each round, so a size of 1 counts only this round's box.
    boxes.clear();
    InpSoukanjoMotchoH* list = Open();
    Press(Qt::Key_E);
    Settle();
    ASSERT_EQ(boxes.seen().size(), 1u) << c.why;
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("这个凭证不存在。")) << c.why;
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo")) << c.why;
    EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation) << c.why;
    EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr) << c.why;
    // Nothing opened, so the list stays shown.
    EXPECT_TRUE(list->isVisible()) << c.why;
    list->close();
    Settle();
  }
}

TEST_F(CorrectionList, AnEmptyRowOrAnEmptyListHasNothingToOpen) {
  // Only the carry-forward: no line at all.
  General({kLedger[0]});
  InpSoukanjoMotchoH* list = Open();
  Press(Qt::Key_E);
  EXPECT_EQ(LastBox(), QStringLiteral("被选择的行没有数据。"));
  EXPECT_EQ(boxes.seen().back().icon, ui::Icon::Exclamation);
  list->close();
  Settle();
  // A line, and an empty row below it chosen.
  General({kLedger[4]});
  list = Open();
  boxes.clear();
  list->spdSS->setActiveCell(5, 3);
  QTest::mouseClick(list->cmdSyusei, Qt::LeftButton);
  EXPECT_EQ(LastBox(), QStringLiteral("被选择的行没有数据。"));
  EXPECT_EQ(ui::Screen::find<InpSokkoSiwake>(), nullptr);

  // The help box gives the same exclamation icon and title as the refusals.
  QTest::mouseClick(list->cmdQuestion, Qt::LeftButton);
  EXPECT_EQ(LastBox(), QStringLiteral("在修改数据的时候\r\n选择想要修改的数据后单击“确定”。"));
  EXPECT_EQ(boxes.seen().back().icon, ui::Icon::Exclamation);
  EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Quilbo"));
}

TEST_F(CorrectionList, SubLedgerModeNamesTheSubAccountOfTheCurrentLine) {
  Sub({
      {"00.01.01", "0", "0", 0, "", "", "1", "工商银行", "结转余额", "0", "0"},
      {"24.05.17", "12", "001", 0, "现金", "银行存款", "1", "工商银行", "存入银行", "0", "2000"},
      {"24.05.18", "13", "001", 0, "应付账款", "银行存款", "2", "建设银行", "支付货款", "1000", "0"},
  });
  // Written only to show that Sub mode reads the sub-ledger table instead.
  General(kLedger);  // not shown in this mode
  InpSoukanjoMotchoH* list = Open(entry::LedgerKind::Sub);
  // No set name or period here, unlike the general title.
  EXPECT_EQ(list->windowTitle(), QStringLiteral("辅助账打印预览"));
  EXPECT_EQ(list->lbltitle->text(), QStringLiteral("辅助账打印预览"));
  EXPECT_EQ(list->spdSS->colHeader(3), QStringLiteral("科目/对方科目"));
  EXPECT_EQ(list->lblKikan->text(), QStringLiteral("2024年5月 ～ 2024年6月"));
  // The sides of the sub-account, as the printed sub-ledger shows them: cash
  // credited is the bank debited.
  EXPECT_EQ(Row(list->spdSS, 1), QStringLiteral("2024/05/17|12|现金/银行存款|存入银行|2,000.00|0.00|1 工商银行"));
  EXPECT_EQ(Row(list->spdSS, 2), QStringLiteral("2024/05/18|13|应付账款/银行存款|支付货款|0.00|1,000.00|2 建设银行"));
  // The carry-forward row is left out here too, so row 3 is empty.
  EXPECT_EQ(list->spdSS->text(3, 1), "");
  // The label follows the active row's sub-account: row 1 "1 工商银行", row 2 "2 建设银行".
  EXPECT_EQ(list->lblKoumoku->text(), QStringLiteral("1 工商银行"));
  Press(Qt::Key_Down);
  EXPECT_EQ(list->lblKoumoku->text(), QStringLiteral("2 建设银行"));
  Press(Qt::Key_Up);
  EXPECT_EQ(list->lblKoumoku->text(), QStringLiteral("1 工商银行"));

  // Back from the day sheet, the list shows again.
  Press(Qt::Key_Down);
  // Row 2 is voucher 13 of 2024/05/18, so DENCODE "00002".
  Press(Qt::Key_E);
  Settle();
  auto* day = ui::Screen::find<InpSokkoSiwake>();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->shownVoucher().dencode, QStringLiteral("00002"));
  day->close();
  Settle();
  EXPECT_TRUE(list->isVisible());
}

// The opener says which ledger the list shows.
TEST_F(CorrectionList, TheOpenerChoosesTheLedger) {
  Sub({{"24.05.17", "12", "001", 0, "现金", "银行存款", "1", "工商银行", "存入银行", "0", "2000"}});
  General(kLedger);
  InpSoukanjoMotchoH* list = Open(entry::LedgerKind::Sub);
  // kind() reports what the opener passed in LedgerChoices.
  EXPECT_EQ(list->kind(), entry::LedgerKind::Sub);
  EXPECT_EQ(list->windowTitle(), QStringLiteral("辅助账打印预览"));
  EXPECT_EQ(Row(list->spdSS, 1), QStringLiteral("2024/05/17|12|现金/银行存款|存入银行|2,000.00|0.00|1 工商银行"));
}

TEST_F(CorrectionList, AFailedLoadClosesTheListAndShowsTheLedgerAgain) {
  // With the general table renamed, the list's load query fails.
  conn().exec("ALTER TABLE T_SKANMT_OUT RENAME TO T_SKANMT_OUT_GONE");
  // Opened without choices or Hide mode; the test only checks that the ledger is shown afterwards.
  auto* list = ui::Screen::open<InpSoukanjoMotchoH>(&ledger_);
  EXPECT_FALSE(list->isLoaded());
  Settle();
  // Renamed back before any ASSERT, so a failing check cannot leave the table renamed.
  conn().exec("ALTER TABLE T_SKANMT_OUT_GONE RENAME TO T_SKANMT_OUT");
  EXPECT_EQ(ui::Screen::find<InpSoukanjoMotchoH>(), nullptr);
  EXPECT_TRUE(ledger_.isVisible());
  ASSERT_EQ(boxes.seen().size(), 1u);
  // The one box ends with the procedure name "(Form_Load)".
  EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("(Form_Load)"))) << LastBox().toStdString();
}
