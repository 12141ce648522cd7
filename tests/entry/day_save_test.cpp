// Saving and clearing a day: the journal lines in their 31 columns, the day
// amounts, the voucher row, the balance carried into later days, the month
// marked stale, and nothing changed by a refused or failed save.
#include <sys/stat.h>

#include <QFile>

#include "entry_fixture.h"
#include "fixtures/other_program.h"
#include "platform/db/file_problem.h"
#include "ledger/monthly_totals.h"

using namespace quilbo;
using namespace quilbo::entry;
using quilbo::testing::Amt;

namespace {

class DaySaveTest : public quilbo::testing::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // Four days; the clock stands on the last.
    AddVoucher(1, "2024/05/17", "1000", "1000");
    AddVoucher(2, "2024/05/18", "1000", "1000");
    AddVoucher(3, "2024/05/19", "1000", "1000");
    AddVoucher(4, "2024/05/20", "1000", "1000");
  }

  // The day as the day sheet reads it, with amounts typed into the cash rows
  // of the given account codes.
  DaySave Day(const QString& day, const std::map<QString, const char*>& amounts = {},
              QList<TransferRow> transfers = {}) {
    DaySave in;
    in.voucher = Voucher(day);
    in.cashAccount = "004";
    EXPECT_TRUE(ReadCashRows("51", CashGrid::Receipts, in.voucher, in.receipts));
    EXPECT_TRUE(ReadCashRows("51", CashGrid::Payments, in.voucher, in.payments));
    for (QList<CashRow>* grid : {&in.receipts, &in.payments})
      for (CashRow& row : *grid)
        if (auto it = amounts.find(row.kocode); it != amounts.end()) row.amount = Amt(it->second);
    in.transfers = transfers;
    return in;
  }

  // The save, its boxes noted as the screen shows them.
  // A refusal is read from the result itself.
  Result SaveRecorded(const DaySave& in) {
    Money closing;
    Result r = SaveDay("51", in, closing);
    for (const Report& box : r.reports()) {
      if (box.kind == Report::Kind::Message) notices << box.text;
      else if (box.kind != Report::Kind::Refusal) errors << box.procedure;
    }
    return r;
  }

  bool Save(const DaySave& in) {
    const Result r = SaveRecorded(in);
    EXPECT_FALSE(r.isRefused()) << (r.isRefused() ? r.refusal().toStdString() : "");
    return r.ok();
  }

  // Everything a save may touch, to show that a refused or failed one
  // touched nothing.
  QString State() {
    QStringList parts;
    for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKISIME"})
      for (const QStringList& r : Rows(t, "1 = 1 ORDER BY 1, 2, 3")) parts << r.join(u'|');
    return parts.join(u'\n');
  }
};

TEST_F(DaySaveTest, TheThirtyOneColumnsOfEachKindOfLine) {
  TransferRow pattern = Transfer("102 银行存款", "009", "2 建设银行", "203 应付账款", "120", "1 甲公司", "300", "房租");
  pattern.pattern = "102203 付房租";
  pattern.patternKr = "102";
  pattern.patternKs = "203";
  DaySave in = Day("2024/05/18", {{"180", "1500"}, {"196", "200.5"}}, {pattern});
  for (CashRow& row : in.receipts)
    if (row.kocode == "180") row.tekiyo = "销售收入";
  ASSERT_TRUE(Save(in));
  const QList<QStringList> lines = Rows("T_SI_MEISAI", "CID = '51' ORDER BY DENMENO");
  const QList<QStringList> expected = {
      // A receipts row: cash debited, the income account credited.
      {"00002", "001", "51", "2024/05/18", "2024/05", "0", "004", "", "00", "1", "000", "1", "0", "1500", "1500",
       "180", "", "180", "", "00", "1", "000", "1", "0", "1500", "1500", "004", "", "", "销售收入", ""},
      // A payments row: the expense account debited, cash credited.
      {"00002", "002", "51", "2024/05/18", "2024/05", "0", "196", "", "00", "1", "000", "1", "0", "200.5", "200.5",
       "004", "", "004", "", "00", "1", "000", "1", "0", "200.5", "200.5", "196", "", "", "", ""},
      // A transfer row with sub-accounts on both sides, its description's
      // number and the pattern's two codes.
      {"00002", "003", "51", "2024/05/18", "2024/05", "1", "009", "02", "00", "5", "000", "0", "0", "300", "300",
       "120", "01", "120", "01", "00", "5", "000", "0", "0", "300", "300", "009", "02", "002", "房租", "102203"},
  };
  EXPECT_EQ(lines, expected);
  // The voucher: saved, its closing balance, its rate.
  EXPECT_EQ(Balances()["2024/05/18"], "1000/2299.5/1");
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// Whatever the database layer or its driver warns about while days are saved.
QStringList g_warnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtDebugMsg && type != QtInfoMsg) g_warnings << text;
}

TEST_F(DaySaveTest, DayAmountsOfEveryCashAccountAndOnlyTheDaysColumn) {
  // No statement of a save is expected to fail, also when the month's rows
  // exist already.
  g_warnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(KeepWarning);
  struct Restore {
    QtMessageHandler h;
    ~Restore() { qInstallMessageHandler(h); }
  } restore{before};
  ASSERT_TRUE(Save(Day("2024/05/17", {{"180", "100"}, {"196", "40"}})));
  const qint64 accounts = count(
      "SELECT COUNT(*) FROM T_KANJO WHERE SIYOU = 'Y' AND COALESCE(JUN, 0) <> 0 AND DAIBUN IN ('1', '2', '3') "
      "AND COALESCE(KISYUMKBN, '') NOT IN ('1', '2') AND TRIM(KANNAME) <> ''");
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = '51' AND DATEYM = '2024/05'"), accounts);
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "7"}})));
  EXPECT_EQ(Rows("T_DAY_TORAN", "KOCODE = '180'")[0].mid(0, 22),
            (QStringList{"51", "180", "2024/05", "501", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                         "0", "0", "0", "0", "100", "7"}));
  EXPECT_EQ(Rows("T_DAY_TORAN", "KOCODE = '196'")[0][20], "40");
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = '51'"), accounts);
  // Saving the day again with another amount replaces only its own column.
  DaySave again = Day("2024/05/17", {{"180", "90"}});
  for (CashRow& row : again.payments)
    if (row.kocode == "196") row.amount = Money();
  ASSERT_TRUE(Save(again));
  EXPECT_EQ(Rows("T_DAY_TORAN", "KOCODE = '180'")[0].mid(20, 2), (QStringList{"90", "7"}));
  EXPECT_EQ(Rows("T_DAY_TORAN", "KOCODE = '196'")[0][20], "0");
  EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

TEST_F(DaySaveTest, TheBalanceRunsOnThroughLaterDaysAfterSavesAndAClear) {
  ASSERT_TRUE(Save(Day("2024/05/17", {{"180", "100"}})));
  EXPECT_EQ(Balances(), (std::map<QString, QString>{{"2024/05/17", "1000/1100/1"},
                                                    {"2024/05/18", "1100/1100/0"},
                                                    {"2024/05/19", "1100/1100/0"},
                                                    {"2024/05/20", "1100/1100/0"}}));
  ASSERT_TRUE(Save(Day("2024/05/18", {{"196", "30"}})));
  EXPECT_EQ(Balances(), (std::map<QString, QString>{{"2024/05/17", "1000/1100/1"},
                                                    {"2024/05/18", "1100/1070/1"},
                                                    {"2024/05/19", "1070/1070/0"},
                                                    {"2024/05/20", "1070/1070/0"}}));
  DayContent emptied;
  ASSERT_TRUE(Record(ClearDay("51", Voucher("2024/05/17"), emptied)));
  // The emptied day comes back for the sheet to show.
  EXPECT_EQ(emptied.voucher.dayzan, emptied.voucher.ydayzan);
  EXPECT_EQ(Balances(), (std::map<QString, QString>{{"2024/05/17", "1000/1000/0"},
                                                    {"2024/05/18", "1000/970/1"},
                                                    {"2024/05/19", "970/970/0"},
                                                    {"2024/05/20", "970/970/0"}}));
  // The cleared day's column is 0 in every account's row of the month.
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = '51' AND KIN17 <> 0"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = '51' AND KIN18 <> 0"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE DENCODE = '00001'"), 0);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// A clear whose emptied day cannot be read back keeps the day as it was.
TEST_F(DaySaveTest, AClearThatCannotReadTheEmptiedDayChangesNothing) {
  ASSERT_TRUE(Save(Day("2024/05/17", {{"180", "100"}})));
  const QString before = State();
  conn().exec("DROP TABLE T_TEKIYO");
  DayContent emptied;
  EXPECT_FALSE(Record(ClearDay("51", Voucher("2024/05/17"), emptied)));
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(emptied.voucher.dencode.isEmpty());
}

TEST_F(DaySaveTest, SavingTodayStillCarriesIntoVouchersAfterIt) {
  // The clock went back after the later vouchers were made.
  Clock::setToday(QDate(2024, 5, 18));
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "25"}})));
  EXPECT_EQ(Balances()["2024/05/19"], "1025/1025/0");
  EXPECT_EQ(Balances()["2024/05/20"], "1025/1025/0");
}

TEST_F(DaySaveTest, TheMonthIsMarkedStaleForAccountsAndSubAccounts) {
  conn().exec("UPDATE T_TUKISIME SET SYORIFLG = '1', SYORIFLGH = '1'");
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "25"}})));
  EXPECT_EQ(column("SELECT DATEYM FROM T_TUKISIME WHERE CID = '51' AND SYORIFLG = '0' AND SYORIFLGH = '0'"),
            QStringList{"2024/05"});
}

TEST_F(DaySaveTest, RefusalsAndFailuresChangeNothing) {
  conn().exec("UPDATE T_KANJO SET AICODE = '' WHERE KOCODE = '181'");
  const QString before = State();
  {
    // A receipts amount without a counter account.
    const Result r = SaveRecorded(Day("2024/05/18", {{"180", "10"}, {"181", "5"}}));
    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal(), "科目“产品销售收入”没有设定对方科目，无法保存。");
  }
  {
    // A transfer row the check refuses.
    const Result r =
        SaveRecorded(Day("2024/05/18", {{"180", "10"}}, {Transfer("102 银行存款", "009", "", "", "", "", "5", "")}));
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal(), "未选择贷方科目。");
  }
  {
    // A sub-account that is not there fails the save after the day amounts
    // were written: everything is rolled back.
    const Result r = SaveRecorded(Day("2024/05/18", {{"180", "10"}},
                                     {Transfer("102 银行存款", "009", "7 不存在", "101 现金", "004", "", "5", "")}));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.isRefused());
    EXPECT_EQ(errors, QStringList{"write_siwake_meisai_data3"});
  }
  EXPECT_EQ(State(), before);
}

TEST_F(DaySaveTest, ALineOfAMissingSubAccountKeepsItsKey) {
  TransferRow t = Transfer("102 银行存款", "009", "", "101 现金", "004", "", "5", "");
  t.debitSub = MissingAccountText("07");
  t.keptKrHo = "07";
  ASSERT_TRUE(Save(Day("2024/05/18", {}, {t})));
  const QList<QStringList> lines = Rows("T_SI_MEISAI", "CID = '51' AND SISYU = '1'");
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0][7], "07");
  EXPECT_EQ(lines[0][27], "07");
}

TEST_F(DaySaveTest, ASavedLineStaysWhenItsAccountLeavesTheGrid) {
  // Saving writes a day's lines again from its grids: an account that left a
  // grid after its day was saved must still show there, so the line, the
  // day's closing cash and every later balance survive a second save.
  struct Case {
    const char* name;
    const char* day;
    const char* account;
    const char* change;  // what the user did to the chart
    bool receipts;
    const char* shownAs;
  };
  const Case cases[] = {
      {"switched off the receipts grid", "2024/05/17", "180", "UPDATE T_KANJO SET JUN = 0 WHERE KOCODE = '180'", true,
       "商品销售收入"},
      {"taken out of use", "2024/05/18", "196", "UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE = '196'", false,
       "原材料购进"},
      {"deleted from the chart", "2024/05/19", "181",
       "UPDATE T_KANJO SET KMCODE = '', KANNAME = '', SIYOU = 'N' WHERE KOCODE = '181'", true, "181 没有科目"},
      {"gone from the chart", "2024/05/20", "182", "DELETE FROM T_KANJO WHERE KOCODE = '182'", true, "182 没有科目"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DaySave first = Day(c.day, {{c.account, "123.45"}});
    for (CashRow& row : first.receipts)
      if (row.kocode == c.account) row.tekiyo = "销售收入";
    ASSERT_TRUE(Save(first));
    const QString dencode = Voucher(c.day).dencode;
    const QList<QStringList> lines = Rows("T_SI_MEISAI", "DENCODE = ? ORDER BY DENMENO", {dencode});
    const auto balances = Balances();
    conn().exec(c.change);

    const DaySave again = Day(c.day);
    const QList<CashRow>& grid = c.receipts ? again.receipts : again.payments;
    const auto row = std::find_if(grid.begin(), grid.end(), [&](const CashRow& r) { return r.kocode == c.account; });
    ASSERT_NE(row, grid.end());
    EXPECT_EQ(row->name, QString::fromUtf8(c.shownAs));
    EXPECT_EQ(row->amount, Amt("123.45"));
    const QList<CashRow>& other = c.receipts ? again.payments : again.receipts;
    EXPECT_TRUE(std::none_of(other.begin(), other.end(), [&](const CashRow& r) { return r.kocode == c.account; }));
    ASSERT_TRUE(Save(again));
    EXPECT_EQ(Rows("T_SI_MEISAI", "DENCODE = ? ORDER BY DENMENO", {dencode}), lines);
    EXPECT_EQ(Balances(), balances);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(DaySaveTest, ReadingTheSavedDayBack) {
  TransferRow pattern = Transfer("102 银行存款", "009", "1 工商银行", "203 应付账款", "120", "", "300", "房租");
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "1500"}}, {pattern})));
  QList<CashRow> receipts;
  ASSERT_TRUE(ReadCashRows("51", CashGrid::Receipts, Voucher("2024/05/18"), receipts));
  EXPECT_EQ(receipts[0].kocode, "180");
  EXPECT_EQ(receipts[0].amount, Amt("1500"));
  SheetLists lists;
  ASSERT_TRUE(ReadSheetLists("51", lists));
  QList<LoadedTransfer> lines;
  ASSERT_TRUE(ReadTransferLines("51", Voucher("2024/05/18"), lists, lines));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].row.debit, "102 银行存款");
  EXPECT_EQ(lines[0].row.debitSub, "1 工商银行");
  EXPECT_EQ(lines[0].debitSubList, "1 工商银行\t2 建设银行\t");
  EXPECT_EQ(lines[0].row.credit, "203 应付账款");
  EXPECT_FALSE(lines[0].creditSubListed);
  EXPECT_EQ(lines[0].row.amount, Amt("300"));

  // The bank account leaves the chart: the line still shows, by its code.
  conn().exec("UPDATE T_KANJO SET SIYOU = 'N' WHERE KOCODE = '009'");
  conn().exec("DELETE FROM T_HOJOKAMOKU WHERE KANKOCODE = '009' AND HOKOCODE = '01'");
  ASSERT_TRUE(ReadSheetLists("51", lists));
  ASSERT_TRUE(ReadTransferLines("51", Voucher("2024/05/18"), lists, lines));
  EXPECT_EQ(lines[0].row.debit, "102 没有科目");
  EXPECT_EQ(lines[0].row.debitSub, "01 没有科目");
  EXPECT_EQ(lines[0].row.krkocode, "009");
  EXPECT_EQ(lines[0].row.keptKrHo, "01");
}

}  // namespace

namespace {
// A day as fast as the day sheet lets a user fill it: every receipts row and
// twenty transfers into cash, all at the largest amount the cells accept.
const char* const kLargestCell = "999999999999.99";
const QString kTotalRange = QStringLiteral("超出金额范围（±99,999,999,999,999.9999）");
const QString kAmountRange = QStringLiteral("超出金额范围（±999,999,999,999.9999）");
}  // namespace

// Day after day of the largest amounts used to run the cash balance past
// 64 bits without a message. Now a save whose totals would leave the stated
// range is refused, nothing of it stays, and the monthly totals of what was
// saved stay within the range.
TEST_F(DaySaveTest, DaysOfTheLargestAmountsStopAtTheTotalRange) {
  auto fullDay = [&](const QString& day) {
    DaySave in = Day(day);
    for (CashRow& row : in.receipts)
      if (!row.aicode.isEmpty()) row.amount = Amt(kLargestCell);
    for (int i = 0; i < 20; ++i) in.transfers << Transfer("101 现金", "004", "", "501 主营业务收入", "180", "", kLargestCell, "");
    return in;
  };
  const QStringList days = {"2024/05/17", "2024/05/18", "2024/05/19", "2024/05/20"};
  int saved = 0;
  QString refusal;
  for (const QString& day : days) {
    const QString before = State();
    const Result r = SaveRecorded(fullDay(day));
    if (!r.ok()) {
      ASSERT_TRUE(r.isRefused()) << errors.join(",").toStdString();
      refusal = r.refusal();
      EXPECT_EQ(State(), before) << day.toStdString();
      break;
    }
    ++saved;
  }
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(refusal.contains(kTotalRange)) << refusal.toStdString();
  // Every stored balance is a whole number of ten-thousandths in range.
  EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM T_SIWAKE WHERE typeof(YDAYZAN) <> 'integer' OR typeof(DAYZAN) <> 'integer' "
                          "OR ABS(DAYZAN) > 999999999999999999").toInt(), 0);
  // The monthly totals build and stay within the range.
  ASSERT_TRUE(ledger::msum_main("51", "2024/04", "2024/05")) << errors.join(",").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  EXPECT_GT(conn().scalar("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '51'").toInt(), 0);
  EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '51' AND (ABS(KRTOTAL) > 999999999999999999 OR "
                          "ABS(KSTOTAL) > 999999999999999999 OR ABS(KRRUI) > 999999999999999999 OR "
                          "ABS(KSRUI) > 999999999999999999)").toInt(), 0);
}

// Each limit at its last allowed value and one ten-thousandth past it.
TEST_F(DaySaveTest, AmountsAtAndPastEveryLimit) {
  const qint64 total = Money::totalLimit().raw();
  struct Case {
    const char* name;
    QString setup;  // SQL run first
    std::map<QString, const char*> cells;
    const char* transfer;  // a transfer's amount, or none
    QString refusal;       // empty: saved
  };
  const QString allBalances = QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = %1, DAYZAN = %1");
  // The 19th moves the balance up to the limit, the 20th keeps it.
  const QString laterBalances = QStringLiteral(
      "UPDATE T_SIWAKE SET DAYZAN = %1 WHERE DENDAY = '2024/05/19';"
      "UPDATE T_SIWAKE SET YDAYZAN = %1, DAYZAN = %1 WHERE DENDAY = '2024/05/20'");
  const Case cases[] = {
      {"a cell at the amount limit", "", {{"180", "999999999999.9999"}}, nullptr, ""},
      {"a receipt past it", "", {{"180", "1000000000000"}}, nullptr,
       QStringLiteral("收入科目“商品销售收入”的金额") + kAmountRange},
      {"a cell at the 64-bit end", "", {{"196", "922337203685477.5807"}}, nullptr, kAmountRange},
      {"a transfer past it", "", {}, "1000000000000", QStringLiteral("转账第 1 行的金额") + kAmountRange},
      // Past what a cell takes (999,999,999,999.99): handed to the save as
      // it is, not typed. Refused like a receipt, naming its row.
      {"a payment past it", "", {{"196", "1000000000000"}}, nullptr,
       QStringLiteral("支出科目“原材料购进”的金额") + kAmountRange},
      {"a payment just past it", "", {{"196", "1000000000000.0001"}}, nullptr,
       QStringLiteral("支出科目“原材料购进”的金额") + kAmountRange},
      {"a negative payment past it", "", {{"196", "-1000000000000"}}, nullptr,
       QStringLiteral("支出科目“原材料购进”的金额") + kAmountRange},
      {"the closing balance at the total limit", allBalances.arg(total - 5), {{"180", "0.0005"}}, nullptr, ""},
      {"the closing balance past it", allBalances.arg(total - 5), {{"180", "0.0006"}}, nullptr,
       QStringLiteral("当日余额") + kTotalRange},
      {"a negative closing balance past it", allBalances.arg(-total + 5), {{"180", "0"}, {"196", "0.0006"}}, nullptr,
       QStringLiteral("当日余额") + kTotalRange},
      {"a later day's balance past it", allBalances.arg(0) + ";" + laterBalances.arg(total), {{"180", "0.0001"}},
       nullptr, QStringLiteral("现金余额") + kTotalRange},
      // Last: the day keeps it, and every later case would read it back.
      {"a payment at the amount limit", allBalances.arg(0), {{"196", "999999999999.9999"}}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& sql : c.setup.split(u';', Qt::SkipEmptyParts)) conn().exec(sql);
    QList<TransferRow> transfers;
    if (c.transfer) transfers << Transfer("101 现金", "004", "", "501 主营业务收入", "180", "", c.transfer, "");
    const QString before = State();
    const Result r = SaveRecorded(Day("2024/05/18", c.cells, transfers));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(r.ok()) << (r.isRefused() ? r.refusal().toStdString() : "");
    } else {
      EXPECT_FALSE(r.ok());
      ASSERT_TRUE(r.isRefused());
      EXPECT_TRUE(r.refusal().contains(c.refusal)) << r.refusal().toStdString();
      EXPECT_EQ(State(), before);
    }
  }
}

// A save sums only its own voucher's lines and takes the set's other lines
// from the figure the last save kept. Lines that came another way since
// (written through the connection as an import writes them, or committed by
// another connection) make that figure stale: it is not used, and the
// set's turnover, now past the range, refuses the save.
TEST_F(DaySaveTest, AKeptTurnoverIsNotUsedOnceLinesCameAnotherWay) {
  const qint64 pastHalf = Money::totalLimit().raw() / 2 + 1;
  const QString line = QStringLiteral(
      "INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, SIDAY, DATEYM, KRKIN, KSKIN) "
      "VALUES ('51', '09999', '001', '2024/05/20', '2024/05', %1, %1)").arg(pastHalf);
  for (const bool otherConnection : {false, true}) {
    SCOPED_TRACE(otherConnection ? "committed by another connection" : "written through this connection");
    ASSERT_TRUE(Save(Day("2024/05/17", {{"180", "10"}})));
    if (otherConnection) {
      db::Connection other;
      other.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(conn().databasePath()));
      other.exec(line);
    } else {
      conn().exec(line);
    }
    const QString before = State();
    const Result r = SaveRecorded(Day("2024/05/18", {{"180", "20"}}));
    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(r.isRefused());
    EXPECT_TRUE(r.refusal().contains(kTotalRange)) << r.refusal().toStdString();
    EXPECT_EQ(State(), before);
    conn().exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE DENCODE = '09999'"));
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// Another program holds the file in a write transaction: the save gives up
// after the driver's timeout without a box of its own (the day sheet asks to
// try again), nothing of it stays, and once the file is free it saves.
TEST_F(DaySaveTest, AFileHeldByAnotherProgramSavesNothingUntilItIsFree) {
  const QString before = State();
  const DaySave in = Day("2024/05/18", {{"180", "10"}});
  quilbo::testing::OtherProgram other(conn().databasePath());
  ASSERT_TRUE(other.held());
  const Result r = SaveRecorded(in);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.isDatabaseInUse());
  EXPECT_FALSE(r.isRefused());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  EXPECT_FALSE(conn().inTransaction());
  other.finish();
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(Save(in));
}

// The database file made read-only while the program runs, or its disk
// full: whichever write of the save meets it (the day amounts, a journal
// line, the voucher row), nothing is saved and one box names the file and
// says what to do. The superuser, and a file already open, write whatever
// the mode says: the refusal SQLite gives is raised by triggers.
TEST_F(DaySaveTest, AReadOnlyFileOrAFullDiskSavesNothingAndSaysWhatToDo) {
  const QString path = conn().databasePath();
  const QByteArray file = QFile::encodeName(path);
  const struct {
    const char* refusal;  // SQLite's own text
    mode_t mode;          // the file's mode meanwhile
    QString box;
  } refusals[] = {
      {"attempt to write a readonly database", 0444, db::DatabaseReadOnlyMessage(path)},
      {"database or disk is full", 0600, db::DatabaseDiskFullMessage(path)},
  };
  const char* writes[] = {"INSERT ON T_DAY_TORAN", "INSERT ON T_SI_MEISAI", "UPDATE ON T_SIWAKE"};
  struct stat st {};
  ASSERT_EQ(::stat(file.constData(), &st), 0);
  const DaySave in = Day("2024/05/18", {{"180", "10"}});
  const QString before = State();
  for (const auto& refusal : refusals) {
    for (const char* write : writes) {
      SCOPED_TRACE(std::string(refusal.refusal) + " at " + write);
      conn().exec(QStringLiteral("CREATE TRIGGER refused BEFORE %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                      .arg(QString::fromLatin1(write), QString::fromLatin1(refusal.refusal)));
      ASSERT_EQ(::chmod(file.constData(), refusal.mode), 0);
      errors.clear();
      notices.clear();
      const Result r = SaveRecorded(in);
      ::chmod(file.constData(), st.st_mode & 07777);
      conn().exec(QStringLiteral("DROP TRIGGER refused"));
      EXPECT_FALSE(r.ok());
      EXPECT_FALSE(r.isDatabaseInUse());
      EXPECT_FALSE(r.isRefused());
      EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
      EXPECT_EQ(notices, QStringList{refusal.box});
      EXPECT_FALSE(conn().inTransaction());
      EXPECT_EQ(State(), before);
    }
  }
  EXPECT_TRUE(Save(in));
}

// The day sheet shows a day, then an earlier day is saved (in another
// window of the sheet, or before a reload): the save takes the day's
// opening balance as it is stored now, not the one the sheet showed.
TEST_F(DaySaveTest, TheTotalsStartFromTheOpeningBalanceAsStoredNotAsShown) {
  const DaySave shown = Day("2024/05/18", {{"180", "25"}});
  ASSERT_EQ(shown.voucher.ydayzan, Amt("1000"));
  ASSERT_TRUE(Save(Day("2024/05/17", {{"180", "100"}})));
  ASSERT_EQ(Balances()["2024/05/18"], "1100/1100/0");
  ASSERT_TRUE(Save(shown));
  EXPECT_EQ(Balances()["2024/05/18"], "1100/1125/1");
  EXPECT_EQ(Balances()["2024/05/19"], "1125/1125/0");
}
