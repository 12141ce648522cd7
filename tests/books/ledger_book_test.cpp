// The general ledger and the sub-ledger built into their work tables.
#include <gtest/gtest.h>

#include "books/ledger_book.h"
#include "fixtures/result_texts.h"
#include "ledger_book_fixture.h"

using namespace quilbo;
using books::LedgerBook;
using books::LedgerBuild;
using books::LedgerRange;

namespace {

LedgerRange Range(const QString& start, const QString& end, const QString& first = "101",
                  const QString& last = "502") {
  return {"2024/04", start, end, first, last};
}

const char* kCarry = "|00.01.01|0|0|0||结转余额|0.00|0.00|";

struct LedgerCase {
  const char* name;
  LedgerRange range;
  QStringList rows;
};

}  // namespace

class GeneralLedger : public quilbo::testing::LedgerBookTest {};

TEST_F(GeneralLedger, RowsCarryAndRunningBalances) {
  const LedgerCase cases[] = {
      {"first month: carry = opening balance; voucher 00012 as 12; 501 without carry or line left out",
       Range("2024/04", "2024/04"),
       {QString("101") + kCarry + "1000.00",
        "101|24.04.05|12|0|401 销售收入||现金销售|800.25|0.00|1800.25",
        "101|24.04.10|13|1|102 银行存款|1 工商银行|存入银行|0.00|2000.00|-199.75",
        QString("102") + kCarry + "5000.00",
        "102|24.04.10|13|0|101 现金||存入银行|2000.00|0.00|7000.00",
        QString("201") + kCarry + "2500.00",
        QString("401") + kCarry + "0.00",
        "401|24.04.05|12|1|101 现金||现金销售|0.00|800.25|800.25",
        QString("502") + kCarry + "0.00",
        "502|24.04.10|13|0|502 通信费||通信费更正|100.00|0.00|100.00",
        "502|24.04.10|13|1|502 通信费||通信费更正|0.00|100.00|0.00"}},
      {"later month as start: carry = balance at the end of April; a line on both sides of one account; 502 "
       "(carry 0, no line) left out",
       Range("2024/05", "2024/05"),
       {QString("101") + kCarry + "-199.75",
        "101|24.05.20|15|0|101 现金||现金调整|50.00|0.00|-149.75",
        "101|24.05.20|15|1|101 现金||现金调整|0.00|50.00|-199.75",
        QString("102") + kCarry + "7000.00",
        "102|24.05.03|14|1|201 应付账款|1 甲公司|支付货款|0.00|1000.00|6000.00",
        "102|24.05.25|16|0|401 销售收入||销售收款|300.00|0.00|6300.00",
        QString("201") + kCarry + "2500.00",
        "201|24.05.03|14|0|102 银行存款|2 建设银行|支付货款|1000.00|0.00|1500.00",
        QString("401") + kCarry + "800.25",
        "401|24.05.25|16|1|102 银行存款|1 工商银行|销售收款|0.00|300.00|1100.25"}},
      {"one account over two months",
       Range("2024/04", "2024/05", "102", "102"),
       {QString("102") + kCarry + "5000.00",
        "102|24.04.10|13|0|101 现金||存入银行|2000.00|0.00|7000.00",
        "102|24.05.03|14|1|201 应付账款|1 甲公司|支付货款|0.00|1000.00|6000.00",
        "102|24.05.25|16|0|401 销售收入||销售收款|300.00|0.00|6300.00"}},
  };
  for (const LedgerCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(General(books::LedgerBook(kCid, c.range)), LedgerBuild::Built);
    EXPECT_EQ(ledgerRows(), c.rows);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(GeneralLedger, RowsFollowTheirWrittenOrderWhateverTheVoucherNumbers) {
  // Voucher numbers that sort differently as text and as numbers, and a later
  // day with a lower number: the rows still run by day, and the balance with
  // them.
  conn().exec("UPDATE T_SIWAKE SET DENNO = '9' WHERE DENCODE = '00004'");
  conn().exec("UPDATE T_SIWAKE SET DENNO = '10' WHERE DENCODE = '00003'");
  conn().exec("UPDATE T_SIWAKE SET DENNO = '00002' WHERE DENCODE = '00005'");
  ASSERT_EQ(General(books::LedgerBook(kCid, Range("2024/05", "2024/05", "102", "102"))), LedgerBuild::Built);
  EXPECT_EQ(ledgerRows(), (QStringList{QString("102") + kCarry + "7000.00",
                                       "102|24.05.03|10|1|201 应付账款|1 甲公司|支付货款|0.00|1000.00|6000.00",
                                       "102|24.05.25|2|0|401 销售收入||销售收款|300.00|0.00|6300.00"}));
}

TEST_F(GeneralLedger, RangeIsAppliedOnTheCodeText) {
  // "21" sorts after "201" as text, so 102..21 is a valid range holding 102,
  // 201 and 21, and none of 101, 401.
  conn().exec("UPDATE T_KANJO SET KMCODE = '21' WHERE KOCODE = '251'");
  ASSERT_EQ(General(books::LedgerBook(kCid, Range("2024/04", "2024/04", "102", "21"))), LedgerBuild::Built);
  EXPECT_EQ(column("SELECT DISTINCT KMCODE FROM T_SKANMT_OUT ORDER BY rowid"), (QStringList{"102", "201", "21"}));
  EXPECT_TRUE(books::CodeLess("102", "21"));
  EXPECT_FALSE(books::CodeLess("21", "201"));
}

TEST_F(GeneralLedger, NoLedgerAccountInTheRangeBuildsNothing) {
  ASSERT_EQ(General(books::LedgerBook(kCid, Range("2024/04", "2024/04"))), LedgerBuild::Built);
  // 501 has neither opening balance nor lines: no totals, no ledger account.
  qint64 rows = -1;
  EXPECT_EQ(General(books::LedgerBook(kCid, Range("2024/04", "2024/05", "501", "501"))), LedgerBuild::NoAccounts);
  EXPECT_TRUE(books::WorkTableRows("T_SKANMT_OUT", rows, "print_data"));
  EXPECT_EQ(rows, 0);
  // 502 in May: a ledger account whose carry is 0 and that has no line.
  EXPECT_EQ(General(books::LedgerBook(kCid, Range("2024/05", "2024/05", "502", "502"))), LedgerBuild::Built);
  rows = -1;
  EXPECT_TRUE(books::WorkTableRows("T_SKANMT_OUT", rows, "print_data"));
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GeneralLedger, FailedBuildLeavesThePreviousLedgerAndTotals) {
  ASSERT_EQ(General(books::LedgerBook(kCid, Range("2024/04", "2024/04"))), LedgerBuild::Built);
  const QStringList april = ledgerRows();
  // May is stale again (a day was saved) and the voucher table cannot be
  // read: the build fails after the totals refresh and the delete.
  ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", "2024/05", "2024/05"));
  conn().exec("ALTER TABLE T_SIWAKE RENAME TO T_SIWAKE_GONE");
  EXPECT_EQ(General(books::LedgerBook(kCid, Range("2024/05", "2024/05"))), LedgerBuild::Failed);
  conn().exec("ALTER TABLE T_SIWAKE_GONE RENAME TO T_SIWAKE");
  EXPECT_EQ(errors, QStringList{"PrintSokanjo"});
  EXPECT_EQ(ledgerRows(), april);
  EXPECT_EQ(column("SELECT SYORIFLG FROM T_TUKISIME WHERE CID = '51' AND DATEYM = '2024/05'"), QStringList{"0"});
  EXPECT_FALSE(conn().inTransaction());
}

class SubLedger : public quilbo::testing::LedgerBookTest {
 protected:
  void SetUp() override {
    LedgerBookTest::SetUp();
  }
  QStringList build(const LedgerRange& r) {
    EXPECT_EQ(General(books::LedgerBook(kCid, r), ledger::SubAccountTotals::Complete), LedgerBuild::Built);
    const QStringList before = column(
        "SELECT KANKOCODE || HOCODE || DATEYM || KRTOTAL || KSTOTAL || KRRUI || KSRUI FROM T_TUKIHOJO ORDER BY 1");
    EXPECT_TRUE(Record(LedgerBook(kCid, r).buildSubLedger()));
    // The build adds nothing to the stored totals.
    EXPECT_EQ(column("SELECT KANKOCODE || HOCODE || DATEYM || KRTOTAL || KSTOTAL || KRRUI || KSRUI FROM T_TUKIHOJO "
                     "ORDER BY 1"),
              before);
    return ledgerRows("T_SKANSUBMT_OUT");
  }
};

TEST_F(SubLedger, SubAccountsSharingACodeKeepTheirOwnLedgers) {
  // 工商银行 (of 102) and 甲公司 (of 201) are both "1": two ledgers, each with
  // its own carry and balance, on its owner's side. The counter sub-account
  // is the one on the line's other side.
  const LedgerCase cases[] = {
      {"from the first month", Range("2024/04", "2024/05"),
       {"1 工商银行|00.01.01|0|0|||结转余额|0.00|0.00|3000.00",
        "1 工商银行|24.04.10|13|1|101 现金||存入银行|0.00|2000.00|5000.00",
        "1 工商银行|24.05.25|16|1|401 销售收入||销售收款|0.00|300.00|5300.00",
        "1 甲公司|00.01.01|0|0|||结转余额|0.00|0.00|2500.00",
        "1 甲公司|24.05.03|14|1|102 银行存款|2 建设银行|支付货款|0.00|1000.00|1500.00",
        "2 建设银行|00.01.01|0|0|||结转余额|0.00|0.00|2000.00",
        "2 建设银行|24.05.03|14|0|201 应付账款|1 甲公司|支付货款|1000.00|0.00|1000.00"}},
      {"from a later month: the carry includes April", Range("2024/05", "2024/05"),
       {"1 工商银行|00.01.01|0|0|||结转余额|0.00|0.00|5000.00",
        "1 工商银行|24.05.25|16|1|401 销售收入||销售收款|0.00|300.00|5300.00",
        "1 甲公司|00.01.01|0|0|||结转余额|0.00|0.00|2500.00",
        "1 甲公司|24.05.03|14|1|102 银行存款|2 建设银行|支付货款|0.00|1000.00|1500.00",
        "2 建设银行|00.01.01|0|0|||结转余额|0.00|0.00|2000.00",
        "2 建设银行|24.05.03|14|0|201 应付账款|1 甲公司|支付货款|1000.00|0.00|1000.00"}},
      {"owner outside the range: lines without carry, balance 0", Range("2024/04", "2024/05", "101", "101"),
       {"1 工商银行|24.04.10|13|1|101 现金||存入银行|0.00|2000.00|0.00"}},
  };
  for (const LedgerCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build(c.range), c.rows);
  }
  // Each ledger's rows carry one group key: the owner and the sub-account.
  EXPECT_EQ(column("SELECT DISTINCT KANKOCODE FROM T_SKANSUBMT_OUT"), QStringList{"01001"});
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(SubLedger, FailedBuildLeavesThePreviousLedger) {
  const QStringList before = build(Range("2024/04", "2024/05"));
  conn().exec("ALTER TABLE T_HOJOKAMOKU RENAME TO T_HOJOKAMOKU_GONE");
  EXPECT_FALSE(Record(LedgerBook(kCid, Range("2024/05", "2024/05")).buildSubLedger()));
  conn().exec("ALTER TABLE T_HOJOKAMOKU_GONE RENAME TO T_HOJOKAMOKU");
  EXPECT_EQ(errors, QStringList{"PrintMotokanjo"});
  EXPECT_EQ(ledgerRows("T_SKANSUBMT_OUT"), before);
}

// The accounts the ledger screens offer as range limits: the posting
// accounts in use by their user code, without the account view 202; a
// failed read names the screen's procedure.
TEST_F(GeneralLedger, RangeAccountsAreThePostingAccountsInUse) {
  Account("202", "402", "其他收入", "1", "0");
  QList<books::LedgerAccount> accounts;
  ASSERT_TRUE(books::ReadLedgerAccounts(accounts, "Form_Load").ok());
  QStringList items;
  for (const books::LedgerAccount& a : accounts) items << a.code + "=" + a.item;
  EXPECT_EQ(items, (QStringList{"101=101 现金", "102=102 银行存款", "201=201 应付账款", "401=401 销售收入",
                                "501=501 办公费", "502=502 通信费"}));
  conn().exec("DROP TABLE T_KANJO");
  const Result failed = books::ReadLedgerAccounts(accounts, "Form_Load");
  EXPECT_FALSE(failed.ok());
  ASSERT_EQ(quilbo::testing::ResultTexts(failed).size(), 1);
  EXPECT_TRUE(quilbo::testing::ResultTexts(failed)[0].endsWith("(Form_Load)"));
  EXPECT_EQ(accounts.size(), 6);
}
