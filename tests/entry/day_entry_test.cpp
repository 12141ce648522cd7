// The day sheet's logic without widgets or database: the transfer-row check,
// the cash-row check, the day's profit by account class, the day totals and
// the edit snapshot.
#include <gtest/gtest.h>

#include "entry/day_entry.h"

using namespace quilbo;
using namespace quilbo::entry;

namespace {

Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

// A transfer row from its shown texts; "" amount is an empty cell. Rows that
// name an account carry its key as the grid does.
TransferRow Row(const char* pattern, const char* debit, const char* credit, const char* amount,
                const char* tekiyo = "", const char* debitSub = "", const char* creditSub = "") {
  TransferRow r;
  r.pattern = QString::fromUtf8(pattern);
  r.debit = QString::fromUtf8(debit);
  r.credit = QString::fromUtf8(credit);
  r.debitSub = QString::fromUtf8(debitSub);
  r.creditSub = QString::fromUtf8(creditSub);
  r.amountText = QString::fromLatin1(amount);
  if (*amount) r.amount = M(amount);
  r.tekiyo = QString::fromUtf8(tekiyo);
  if (!r.debit.isEmpty()) r.krkocode = QStringLiteral("K") + r.debit.left(3);
  if (!r.credit.isEmpty()) r.kskocode = QStringLiteral("K") + r.credit.left(3);
  return r;
}

struct CheckCase {
  const char* name;
  QList<TransferRow> rows;
  Result expected;
};

const Result kNoDebit = Result::refused(QStringLiteral("未选择借方科目。"), QStringLiteral("错误"));
const Result kNoCredit = Result::refused(QStringLiteral("未选择贷方科目。"), QStringLiteral("错误"));
const Result kNoAmount = Result::refused(QStringLiteral("请输入金额。"), QStringLiteral("Quilbo"));
const Result kUnbalanced999 =
    Result::refused(QStringLiteral("请输入各个分类的借贷金额，使其差值为0。"), QStringLiteral("Quilbo"));

// The same outcome: both ok, or both with the same boxes (text and title).
void ExpectSame(const Result& got, const Result& expected, const char* name = "") {
  EXPECT_EQ(got.ok(), expected.ok()) << name;
  EXPECT_EQ(got.isRefused(), expected.isRefused()) << name;
  EXPECT_EQ(got.reports(), expected.reports()) << name;
}

TEST(CheckTransferRows, RowsToMessages) {
  const CheckCase cases[] = {
      {"empty rows pass", {Row("", "", "", "0"), Row("", "", "", "")}, Result()},
      {"a complete row passes", {Row("", "102 银行存款", "101 现金", "300", "存款")}, Result()},
      {"only a description that is no number is ignored", {Row("", "", "", "", "房租")}, Result()},
      {"a description starting with a number needs accounts", {Row("", "", "", "", "12号房租")}, kNoDebit},
      {"an amount without accounts", {Row("", "", "", "50")}, kNoDebit},
      {"a credit account alone", {Row("", "", "101 现金", "50")}, kNoDebit},
      {"a debit account alone", {Row("", "102 银行存款", "", "50")}, kNoCredit},
      {"both accounts and amount 0", {Row("", "102 银行存款", "101 现金", "0")}, kNoAmount},
      {"both accounts and an empty amount", {Row("", "102 银行存款", "101 现金", "")}, kNoAmount},
      {"999 sides that differ",
       {Row("", "999 复合分录", "101 现金", "500"), Row("", "102 银行存款", "999 复合分录", "400")},
       kUnbalanced999},
      {"999 sides that balance",
       {Row("", "999 复合分录", "101 现金", "500"), Row("", "102 银行存款", "999 复合分录", "300"),
        Row("", "113 应收账款", "999 复合分录", "200")},
       Result()},
      {"the first refused row decides", {Row("", "102 银行存款", "101 现金", "0"), Row("", "", "", "9")}, kNoAmount},
  };
  for (const auto& c : cases) ExpectSame(CheckTransferRows(c.rows), c.expected, c.name);
}

TEST(CheckTransferRows, ANamedAccountWithoutItsKeyIsRefused) {
  TransferRow r = Row("", "102 银行存款", "101 现金", "300");
  r.kskocode.clear();
  ExpectSame(CheckTransferRows({r}), kNoCredit);
  r = Row("", "102 银行存款", "101 现金", "300");
  r.krkocode.clear();
  ExpectSame(CheckTransferRows({r}), kNoDebit);
}

TEST(CheckCashRows, AnAmountWithoutCounterAccountIsRefused) {
  CashRow sales{QStringLiteral("商品销售收入"), M("100"), {}, "180", "501", {}, "004", "1"};
  CashRow idle{QStringLiteral("其他收入"), Money(), {}, "191", "509", {}, "", "1"};
  ExpectSame(CheckCashRows({sales, idle}, {}), Result());
  idle.amount = M("5");
  ExpectSame(CheckCashRows({sales}, {idle}),
             Result::refused(QStringLiteral("科目“其他收入”没有设定对方科目，无法保存。"), QStringLiteral("Quilbo")));
}

// A year that ends mid-month (2025/03/15): the rest of the end's month
// waits for the year-end, whose month totals would count it in the closing
// year; the days of the months after it are the next year's own and are
// saved as ever, as are the year's own days.
TEST(CheckDayInFiscalYear, OnlyTheRestOfAMidMonthEndsMonthWaits) {
  const QString end = QStringLiteral("2025/03/15");
  const struct {
    const char* day;
    bool refused;
  } cases[] = {
      {"2024/03/16", false},  // the year's first day, the same month a year before
      {"2025/03/14", false},
      {"2025/03/15", false},  // the end itself
      {"2025/03/16", true},   // the day after, in the same month
      {"2025/03/31", true},
      {"2025/04/01", false},  // the first day of the next month
      {"2025/04/15", false},
      {"2025/06/15", false},
      {"2026/03/16", false},  // the same month a year later
  };
  for (const auto& c : cases) {
    const QString day = QString::fromLatin1(c.day);
    const Result refusal = CheckDayInFiscalYear(day, end);
    EXPECT_EQ(refusal.isRefused(), c.refused) << c.day;
    EXPECT_EQ(refusal.ok(), !c.refused) << c.day;
    if (refusal.isRefused()) {
      EXPECT_EQ(refusal.reports().size(), 1u) << c.day;
      EXPECT_EQ(refusal.reports().front().title, QStringLiteral("Quilbo")) << c.day;
      EXPECT_EQ(refusal.refusal(), QStringLiteral("%1 在本年度结束日 2025/03/15 之后，与结束日同在一个月。\r\n"
                                              "这一天的凭证会同时计入两个年度，现在不能保存。\r\n"
                                              "请在年底结转之后再输入这一天的数据。")
                                   .arg(day))
          << c.day;
    }
  }
  // A year that ends on its month's last day holds back nothing.
  for (const char* day : {"2025/03/31", "2025/04/01"})
    EXPECT_TRUE(CheckDayInFiscalYear(QString::fromLatin1(day), QStringLiteral("2025/03/31")).ok()) << day;
}

TEST(DayProfit, KindsByAccountCode) {
  const std::pair<const char*, ProfitKind> cases[] = {
      {"500", ProfitKind::Income},  {"549", ProfitKind::Income},  {"501", ProfitKind::Income},
      {"999", ProfitKind::Income},  {"811", ProfitKind::Income},  {"855", ProfitKind::Income},
      {"913", ProfitKind::Income},  {"550", ProfitKind::Expense}, {"701", ProfitKind::Expense},
      {"799", ProfitKind::Expense}, {"821", ProfitKind::Expense}, {"876", ProfitKind::Expense},
      {"800", ProfitKind::None},    {"810", ProfitKind::None},    {"101", ProfitKind::None},
      {"852", ProfitKind::None},    {"", ProfitKind::None},
  };
  for (const auto& [code, kind] : cases) EXPECT_EQ(ProfitKindOf(code), kind) << code;
}

TEST(DayProfit, SignsByKindSideAndBalanceSide) {
  struct Case {
    const char* kmcode;
    const char* taikbn;
    bool debitSide;
    const char* income;
    const char* expense;
    bool found;
  };
  const Case cases[] = {
      {"501", "1", false, "100", "0", true},   // income credited: income rises
      {"501", "1", true, "-100", "0", true},   // income debited (given back): income falls
      {"501", "0", false, "-100", "0", true},  // an income code kept on the debit side
      {"701", "0", true, "0", "100", true},    // expense debited: expense rises
      {"701", "0", false, "0", "-100", true},  // expense credited (refund): expense falls
      {"999", "1", true, "-100", "0", true},   // compound entry counts as income
      {"805", "0", true, "0", "0", false},     // neither
      {"102", "0", false, "0", "0", false},
  };
  for (const auto& c : cases) {
    const AccountInfo a{c.kmcode, c.taikbn};
    Money income, expense;
    EXPECT_EQ(ClassifyProfitAccount(&a, M("100"), c.debitSide, income, expense), c.found) << c.kmcode;
    EXPECT_EQ(income, M(c.income)) << c.kmcode << (c.debitSide ? " debit" : " credit");
    EXPECT_EQ(expense, M(c.expense)) << c.kmcode << (c.debitSide ? " debit" : " credit");
  }
  Money income, expense;
  EXPECT_FALSE(ClassifyProfitAccount(nullptr, M("1"), true, income, expense));
}

TEST(DayTotals, CashGridsAndTransferLines) {
  const QHash<QString, AccountInfo> chart = {{"K101", {"101", "0"}}, {"K102", {"102", "0"}}, {"K501", {"501", "1"}},
                                             {"K701", {"701", "0"}}, {"K999", {"999", "1"}}};
  const AccountLookup lookup = [&](const QString& k) -> const AccountInfo* {
    auto it = chart.constFind(k);
    return it == chart.constEnd() ? nullptr : &*it;
  };
  struct Case {
    const char* name;
    QList<TransferRow> transfers;
    DayTotals expected;  // receipts 300 and payments 50 in the cash grids, opening 1000
  };
  auto T = [](const char* r, const char* p, const char* in, const char* out, const char* profit, const char* closing) {
    return DayTotals{M(r), M(p), M(in), M(out), M(profit), M(closing)};
  };
  const Case cases[] = {
      {"cash grids only", {}, T("300", "50", "300", "50", "250", "1250")},
      {"cash debited against income", {Row("", "101 现金", "501 销售", "80")}, T("300", "50", "380", "50", "330", "1330")},
      {"cash debited against the bank", {Row("", "101 现金", "102 银行", "80")}, T("300", "50", "380", "50", "250", "1330")},
      {"an expense paid in cash", {Row("", "701 工资", "101 现金", "80")}, T("300", "50", "300", "130", "170", "1170")},
      {"cash into the bank", {Row("", "102 银行", "101 现金", "80")}, T("300", "50", "300", "130", "250", "1170")},
      {"income debited against the bank", {Row("", "501 销售", "102 银行", "80")}, T("300", "50", "300", "50", "170", "1250")},
      {"an empty amount counts 0", {Row("", "101 现金", "501 销售", "")}, T("300", "50", "300", "50", "250", "1250")},
      {"compound entries net out",
       {Row("", "999 复合", "101 现金", "80"), Row("", "701 工资", "999 复合", "80")},
       T("300", "50", "300", "130", "170", "1170")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalcDayTotals({M("100"), M("200"), Money()}, {M("50")}, c.transfers, "K101", M("1000"), lookup),
              c.expected)
        << c.name;
}

TEST(EditSnapshot, AnAmountTypedBackIsNoEdit) {
  EditSnapshot s;
  s.record(1, {"0.00", ""});
  s.record(2, {"1,500.00", "销售收入"});
  EXPECT_FALSE(s.differs(1, {"0.00", ""}));
  EXPECT_TRUE(s.differs(1, {"12.00", ""}));
  EXPECT_FALSE(s.differs(1, {"0.00", ""}));  // typed back
  EXPECT_TRUE(s.differs(2, {"1,500.00", "房租"}));
  // A row never recorded counts as empty; any number of rows.
  EXPECT_FALSE(s.differs(300, {"", ""}));
  EXPECT_TRUE(s.differs(300, {"", "x"}));
  s.record(300, {"", "x"});
  EXPECT_FALSE(s.differs(300, {"", "x"}));
  EXPECT_EQ(s.rowCount(), 300);
}

TEST(TransferRow, PtcodeKeepsThePatternsPair) {
  TransferRow r = Row("102203 付货款", "102 银行存款", "203 应付账款", "1");
  r.patternKr = "1022";
  r.patternKs = "03";
  EXPECT_EQ(r.ptcode(), "102203");
  r.pattern.clear();
  EXPECT_EQ(r.ptcode(), "");
  // Without a recorded pair the shown code stands.
  r = Row("102203 付货款", "102 银行存款", "203 应付账款", "1");
  EXPECT_EQ(r.ptcode(), "102203");
}

}  // namespace
