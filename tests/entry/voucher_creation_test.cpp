// Day vouchers made up to today with a fixed clock, and the zero-amount lines
// of scheduled patterns.
#include "entry_fixture.h"

using namespace quilbo;
using namespace quilbo::entry;

namespace {

// Fixture for the voucher tests; every query here and in the tests is limited to set 51, the set
// that make_new_siwake_data is called for.
class VoucherCreationTest : public quilbo::testing::EntryTest {
 protected:
  // "DENCODE DENNO DENDAY SAKUSEIDAY KESSAN YDAYZAN DAYZAN RATE" of every voucher.
  QStringList Vouchers() {
    QStringList out;
    // mid(1) drops the first selected column and the rest are joined with spaces, so a whole
    // voucher compares as one string against the expected lists below.
    for (const QStringList& r : Rows("T_SIWAKE", "CID = '51' ORDER BY DENCODE")) out << r.mid(1).join(u' ');
    return out;
  }
};

TEST_F(VoucherCreationTest, UpToTodayFromTheNewestVoucher) {
  struct Case {
    const char* name;
    QDate today;
    QString entryLimit;
    std::function<void()> existing;
    QStringList expected;  // the vouchers afterwards
    const char* min;
    const char* max;
  };
  // Each case seeds vouchers, sets the clock and checks the result. For example, in the gap case,
  // vouchers end on 04/02 with a closing balance of 1500 and today is 04/05. Vouchers 00003 to
  // 00005 are made, each opening and closing at 1500 and stamped 04/05 in the fourth field. Only a
  // voucher on the year's first day in an empty set carries 6.5 in the last field.
  const Case cases[] = {
      {"an empty set whose year starts today",
       QDate(2024, 4, 1), "2025/03/31", [] {},
       {"00001 00001 2024/04/01 2024/04/01 0 1000 1000 6.5"}, "00001", "00001"},
      {"an empty set three days into its year",
       QDate(2024, 4, 3), "2025/03/31", [] {},
       {"00001 00001 2024/04/01 2024/04/03 0 1000 1000 6.5", "00002 00002 2024/04/02 2024/04/03 0 1000 1000 0",
        "00003 00003 2024/04/03 2024/04/03 0 1000 1000 0"},
       "00001", "00003"},
      {"a gap after a saved day opens with its closing balance",
       QDate(2024, 4, 5), "2025/03/31",
       [this] {
         // The last argument shows up as the fifth field (KESSAN) of the expected row.
         AddVoucher(1, "2024/04/01", "1000", "1000", "1");
         AddVoucher(2, "2024/04/02", "1000", "1500", "1");
       },
       {"00001 00001 2024/04/01 2024/04/01 1 1000 1000 0", "00002 00002 2024/04/02 2024/04/02 1 1000 1500 0",
        "00003 00003 2024/04/03 2024/04/05 0 1500 1500 0", "00004 00004 2024/04/04 2024/04/05 0 1500 1500 0",
        "00005 00005 2024/04/05 2024/04/05 0 1500 1500 0"},
       "00001", "00005"},
      {"the entry limit before today",
       QDate(2024, 4, 6), "2024/04/02", [] {},
       {"00001 00001 2024/04/01 2024/04/06 0 1000 1000 6.5", "00002 00002 2024/04/02 2024/04/06 0 1000 1000 0"},
       "00001", "00002"},
      {"the clock before the newest voucher",
       QDate(2024, 4, 1), "2025/03/31", [this] { AddVoucher(1, "2024/04/03", "0", "0"); },
       {"00001 00001 2024/04/03 2024/04/03 0 0 0 0"}, "00001", "00001"},
      {"the newest voucher is the highest code, whatever its number",
       QDate(2024, 4, 3), "2025/03/31",
       [this] {
         AddVoucher(1, "2024/04/01", "0", "0");
         // Written directly so that its number, 00100, differs from its code, 00002. The next
         // voucher is 00003 and opens at 70, this row's DAYZAN.
         ASSERT_TRUE(ledger::WriteSiwakeTable(
             ledger::RowValues({"51", "00002", "00100", "2024/04/02", "2024/04/02", "0", "0", "70", "0"}), "T_SIWAKE"));
       },
       {"00001 00001 2024/04/01 2024/04/01 0 0 0 0", "00002 00100 2024/04/02 2024/04/02 0 0 70 0",
        "00003 00003 2024/04/03 2024/04/03 0 70 70 0"},
       "00001", "00003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared first, so each case sees only the vouchers its own seeding writes.
    conn().exec("DELETE FROM T_SIWAKE");
    c.existing();
    // The clock is set after seeding, so only the creation call reads it.
    Clock::setToday(c.today);
    // Days are made up to the earlier of today and the entry limit. In the limit case, the limit
    // is 04/02 and today is 04/06, so only two vouchers appear. When today is before the newest
    // voucher, nothing is made.
    const VoucherCreation r = make_new_siwake_data("51", "2024/04/01", c.entryLimit);
    EXPECT_TRUE(Record(r.result));
    EXPECT_EQ(Vouchers(), c.expected);
    EXPECT_EQ(r.range.minDenCode, c.min);
    EXPECT_EQ(r.range.maxDenCode, c.max);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  }
}

TEST_F(VoucherCreationTest, ScheduledPatternsWriteZeroLines) {
  // The first two codes joined give each line's ptcode. Over 04/01 to 04/06, the loop below
  // expects the pattern marked "2" on every day, the patterns marked "4" only on their given day
  // (04 or 05), and the one marked "1" on no day.
  AddPattern("102", "101", "取现", "每日取现", "2");
  AddPattern("701", "999", "工资", "月中发工资", "4", "05");
  AddPattern("203", "102", "手工", "不自动", "1");
  AddPattern("888", "101", "无科目", "科目不存在", "4", "04");
  Clock::setToday(QDate(2024, 4, 6));
  const VoucherCreation r = make_new_siwake_data("51", "2024/04/01", "2025/03/31");
  ASSERT_TRUE(Record(r.result));
  EXPECT_TRUE(r.skippedPatterns.isEmpty());
  // The ptcodes of each voucher's lines, numbered from 001 within each voucher.
  for (int d = 1; d <= 6; ++d) {
    QStringList expected = {"102101"};
    if (d == 4) expected << "888101";
    if (d == 5) expected << "701999";
    QStringList codes, numbers;
    // Columns 1 and 30 of a line are its number within the voucher and its ptcode.
    for (const QStringList& l : Rows("T_SI_MEISAI", "CID = '51' AND DENCODE = ? ORDER BY DENMENO", {VoucherCodeText(d)})) {
      numbers << l[1];
      codes << l[30];
    }
    // Sorted because only which lines exist is checked, not their order. The numbering is checked
    // separately.
    codes.sort();
    expected.sort();
    EXPECT_EQ(codes, expected) << "day " << d;
    EXPECT_EQ(numbers, d == 4 || d == 5 ? QStringList({"001", "002"}) : QStringList({"001"})) << "day " << d;
  }
  // The 31 columns of the every-day line on the 5th: the bank's smallest
  // sub-account on the debit side, no sub-account on cash.
  const QList<QStringList> fifth =
      Rows("T_SI_MEISAI", "CID = '51' AND DENCODE = '00005' AND ptcode = '102101'");
  ASSERT_EQ(fifth.size(), 1);
  // The line number is copied from the row itself, since on the 5th the every-day line may be 001
  // or 002.
  EXPECT_EQ(fifth[0], (QStringList{"00005", fifth[0][1], "51", "2024/04/05", "2024/04", "0",
                                   "009",   "01",         "00", "5",          "000",     "0",
                                   "0",     "0",          "0",  "004",        "0000",    "004",
                                   "",      "00",         "5",  "000",        "0",       "0",
                                   "0",     "0",          "009", "0000",      "",        "每日取现",
                                   "102101"}));
  // A pattern whose account is not in the chart still gets its line.
  const QList<QStringList> missing = Rows("T_SI_MEISAI", "CID = '51' AND ptcode = '888101'");
  ASSERT_EQ(missing.size(), 1);
  // An account missing from the chart leaves column 6 empty, while column 17 still holds 004, as
  // on the every-day line.
  EXPECT_EQ(missing[0][6], "");
  EXPECT_EQ(missing[0][17], "004");
}

TEST_F(VoucherCreationTest, AnUnusableDayOfMonthIsSkippedWithItsName) {
  AddPattern("102", "101", "取现", "每日取现", "2");
  // "5日" and "32" cannot be read as usable days. Both patterns are reported as code, code and
  // name, and the six every-day lines are all that are written.
  AddPattern("701", "101", "工资", "发工资", "4", "5日");
  AddPattern("702", "101", "奖金", "发奖金", "4", "32");
  Clock::setToday(QDate(2024, 4, 6));
  const VoucherCreation r = make_new_siwake_data("51", "2024/04/01", "2025/03/31");
  ASSERT_TRUE(Record(r.result));
  EXPECT_EQ(r.created, 6);
  QStringList skipped = r.skippedPatterns;
  skipped.sort();
  EXPECT_EQ(skipped, (QStringList{"701 101 工资", "702 101 奖金"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51'"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'"), 6);
}

TEST_F(VoucherCreationTest, AFailedWriteLeavesTheCallerToRollBack) {
  Clock::setToday(QDate(2024, 4, 3));
  conn().exec("DROP TABLE T_SI_PATTERN");
  {
    // The transaction is left without a commit. The count after the block shows that nothing the
    // call wrote remains.
    db::Transaction t;
    const VoucherCreation r = make_new_siwake_data("51", "2024/04/01", "2025/03/31");
    EXPECT_FALSE(Record(r.result));
  }
  // The failure is reported exactly once, under the procedure's name.
  EXPECT_EQ(errors, QStringList{"make_new_siwake_data"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE"), 0);
}

}  // namespace
