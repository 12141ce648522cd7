// The journal book built into T_SIALL_OUT and its header row.
#include <gtest/gtest.h>

#include "books/journal_book.h"
#include "ledger_book_fixture.h"

using namespace quilbo;
using books::JournalBook;
using books::JournalRange;

namespace {

// The whole fixture: vouchers 00012 (2024/04/05) to 00016 (2024/05/25).
const JournalRange kAll{"00012", "00016", "2024/04/05", "2024/05/25"};

}  // namespace

class JournalBookTest : public quilbo::testing::LedgerBookTest {
 protected:
  // The rows of T_SIALL_OUT in written order as
  // "CID|SIDAY|DENNO|DENMENO|SISYU|debit code|sub code|name|sub name|BUKBN|TKBN|TKOCODE|TKIN|KIN|credit ...|TEKIYO",
  // amounts with two decimals.
  QStringList rows() {
    QStringList out;
    db::Reader r = conn().read("SELECT * FROM T_SIALL_OUT ORDER BY rowid");
    while (r.next()) {
      QStringList f;
      for (int i = 0; i < 24; ++i) {
        const bool amount = i == 12 || i == 13 || i == 21 || i == 22;
        f << (amount ? r.money(i).format(2, false) : r.text(i));
      }
      out << f.join('|');
    }
    return out;
  }
  QStringList header() {
    QStringList out;
    db::Reader r = conn().read("SELECT * FROM T_PRINTKOMOKU");
    while (r.next())
      for (int i = 0; i < 9; ++i) out << r.text(i);
    return out;
  }
  bool build(const JournalRange& r) { return Record(JournalBook(kCid, r).build()); }
  bool exists(const QString& number, const QString& day) {
    bool found = false;
    EXPECT_TRUE(JournalBook::voucherExists(kCid, number, day, found, "InputCheck"));
    return found;
  }
  bool hasLines(const JournalRange& r) {
    bool has = false;
    EXPECT_TRUE(JournalBook(kCid, r).hasLines(has, "InputCheck"));
    return has;
  }
  std::vector<books::JournalVoucher> vouchers(const QString& cid) {
    std::vector<books::JournalVoucher> v;
    EXPECT_TRUE(books::ReadJournalVouchers(cid, v, "Form_Load"));
    return v;
  }
};

TEST_F(JournalBookTest, OneRowPerLineOfTheRangeWithBothSidesNamed) {
  ASSERT_TRUE(build(kAll));
  // Voucher keys 00001.. carry the numbers 00012..: the number is printed,
  // without its zeros. 010 and 120 both hold a sub-account "01": each side
  // shows its own account's.
  EXPECT_EQ(rows(), (QStringList{
      "51|24.04.05|12|001|1|101||现金|||5||0.00|800.25|401||销售收入|||5||0.00|800.25|现金销售",
      "51|24.04.10|13|001|1|102|1|银行存款|工商银行||5||0.00|2000.00|101||现金|||5||0.00|2000.00|存入银行",
      "51|24.04.10|13|002|1|502||通信费|||5||0.00|100.00|502||通信费|||5||0.00|100.00|通信费更正",
      "51|24.05.03|14|001|1|201|1|应付账款|甲公司||5||0.00|1000.00|102|2|银行存款|建设银行||5||0.00|1000.00|支付货款",
      "51|24.05.20|15|001|1|101||现金|||5||0.00|50.00|101||现金|||5||0.00|50.00|现金调整",
      "51|24.05.25|16|001|1|102|1|银行存款|工商银行||5||0.00|300.00|401||销售收入|||5||0.00|300.00|销售收款",
  }));
  EXPECT_EQ(header(), (QStringList{"", "", "", "", "", "2024/04/05", "2024/05/25", "12", "16"}));
  // Nothing lost or added: the amounts add up to those of the lines.
  EXPECT_EQ(conn().scalar("SELECT SUM(KRKIN) FROM T_SIALL_OUT").toLongLong(),
            conn().scalar("SELECT SUM(KRKIN) FROM T_SI_MEISAI WHERE CID = '51'").toLongLong());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(JournalBookTest, AVoucherBelongsWhenItsNumberAndDayBothLieInTheRange) {
  struct Case {
    const char* name;
    JournalRange range;
    QStringList numbers;  // DENNO|DENMENO of the rows
  };
  const Case cases[] = {
      {"one voucher", {"00013", "00013", "2024/04/10", "2024/04/10"}, {"13|001", "13|002"}},
      {"days narrower than numbers", {"00012", "00016", "2024/04/10", "2024/05/20"}, {"13|001", "13|002", "14|001", "15|001"}},
      {"numbers narrower than days", {"00014", "00015", "2024/04/05", "2024/05/25"}, {"14|001", "15|001"}},
  };
  // A number stored without its zeros is still the number 15.
  conn().exec("UPDATE T_SIWAKE SET DENNO = '15' WHERE DENCODE = '00004'");
  EXPECT_TRUE(exists("00015", "2024/05/20"));
  EXPECT_FALSE(exists("00015", "2024/05/25"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(hasLines(c.range));
    ASSERT_TRUE(build(c.range));
    EXPECT_EQ(column("SELECT DENNO || '|' || DENMENO FROM T_SIALL_OUT ORDER BY rowid"), c.numbers);
  }
  // A voucher without lines (a day never saved) makes a range without lines.
  Voucher("00006", "00017", "2024/05/30");
  EXPECT_FALSE(hasLines({"00017", "00017", "2024/05/30", "2024/05/30"}));
  EXPECT_FALSE(hasLines({"00012", "00016", "2024/05/26", "2024/05/30"}));
}

TEST_F(JournalBookTest, AccountsTheChartNoLongerHoldsOrNoAccountAtAll) {
  Account("260", "", "", "0", "0");  // deleted in the chart: code and name blanked, row kept
  Voucher("00006", "00017", "2024/06/02");
  Line("00006", "001", "999", "01", "000", "", "12.5", "旧科目");
  Line("00006", "002", "260", "", "201", "01", "7", "已删科目");
  Line("00006", "003", "000", "01", "010", "02", "0", "");
  conn().exec("UPDATE T_SI_MEISAI SET KSHOKOCODE = ' 02 ' WHERE DENCODE = '00006' AND DENMENO = '003'");
  // A cash-grid line with its class, kind and tax fields.
  conn().exec("UPDATE T_SI_MEISAI SET SISYU = '0', KRBUKBN = '01', KRTKBN = '1', KRTKOCODE = '000', KRTKIN = 3000, "
              "KSBUKBN = '00', KSTKBN = '1', KSTKOCODE = '004', KSTKIN = 45000 "
              "WHERE DENCODE = '00006' AND DENMENO = '002'");
  ASSERT_TRUE(build({"00017", "00017", "2024/06/02", "2024/06/02"}));
  EXPECT_EQ(rows(), (QStringList{
      // 999 left the chart: its key and "没有科目"; its sub-account is unknown.
      "51|24.06.02|17|001|1|999||没有科目|||5||0.00|12.50||||||5||0.00|12.50|旧科目",
      // 260 was deleted: blank code and name; 201 holds no sub-account "01".
      "51|24.06.02|17|002|0|||||01|1|000|0.30|7.00|401||销售收入||00|1|004|4.50|7.00|已删科目",
      // No account on the debit side; a key with blanks around it still
      // finds its sub-account.
      "51|24.06.02|17|003|1||||||5||0.00|0.00|102|2|银行存款|建设银行||5||0.00|0.00|",
  }));
  EXPECT_EQ(header(), (QStringList{"", "", "", "", "", "2024/06/02", "2024/06/02", "17", "17"}));
}

TEST_F(JournalBookTest, FailedBuildLeavesThePreviousBook) {
  ASSERT_TRUE(build(kAll));
  const QStringList before = rows();
  const QStringList headerBefore = header();
  // The header cannot be written after the lines were: the whole build goes.
  conn().exec("ALTER TABLE T_PRINTKOMOKU RENAME TO T_PRINTKOMOKU_GONE");
  EXPECT_FALSE(build({"00013", "00013", "2024/04/10", "2024/04/10"}));
  conn().exec("ALTER TABLE T_PRINTKOMOKU_GONE RENAME TO T_PRINTKOMOKU");
  EXPECT_EQ(errors, QStringList{"WritePrintKomokuTable"});
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(header(), headerBefore);
  // A line query that fails names the build.
  errors.clear();
  conn().exec("ALTER TABLE T_SI_MEISAI RENAME TO T_SI_MEISAI_GONE");
  EXPECT_FALSE(build(kAll));
  conn().exec("ALTER TABLE T_SI_MEISAI_GONE RENAME TO T_SI_MEISAI");
  EXPECT_EQ(errors, QStringList{"PrintShiwakeDen"});
  EXPECT_EQ(rows(), before);
  EXPECT_FALSE(conn().inTransaction());
}

TEST_F(JournalBookTest, VouchersListedInDayOrderWithTheirNumbers) {
  Voucher("00006", "00009", "2024/04/01");  // an earlier day with a later key
  std::vector<books::JournalVoucher> v = vouchers(kCid);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].day, "2024/04/01");
  EXPECT_EQ(v[0].number, 9);
  EXPECT_EQ(v[5].day, "2024/05/25");
  EXPECT_EQ(v[5].number, 16);
  EXPECT_TRUE(vouchers("52").empty());
  EXPECT_EQ(books::PrintedVoucherNumber("00012"), "12");
  EXPECT_EQ(books::PrintedVoucherNumber("00000"), "0");
}
