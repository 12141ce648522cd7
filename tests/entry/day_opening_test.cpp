// The day sheet's load as one operation: the vouchers made up to today and
// the newest day read in one transaction, rolled back as a whole, and asked
// about, never waited on, while another program holds the file.
#include "entry/day_opening.h"
#include "entry_fixture.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "ledger/books_record.h"

using namespace quilbo;
using namespace quilbo::entry;
using quilbo::testing::Amt;
using quilbo::testing::ResultTexts;

namespace {

class DayOpeningTest : public quilbo::testing::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    Clock::setToday(QDate(2024, 4, 3));
    conn().exec("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, SIINLDAY, AICODE, KANCNG) "
                "VALUES ('51', '家庭账簿', '2024/04/01', '2025/03/31', '2025/03/31', '101', '0')");
    ledger::RefreshBooksRecordCopy("51");
  }
  Result Open(DayOpening& out, std::function<bool()> retry = {}) {
    return OpenDay("51", true, {}, QStringLiteral("Form_Load"), OpenDayQuestions{std::move(retry)}, out);
  }
};

TEST_F(DayOpeningTest, MakesTheVouchersUpToTodayAndReadsTheNewestDay) {
  DayOpening out;
  const Result r = Open(out);
  ASSERT_TRUE(r.ok()) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_TRUE(ResultTexts(r).isEmpty());
  EXPECT_FALSE(conn().inTransaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'"), 3);
  EXPECT_EQ(out.period.fiscalStart, "2024/04/01");
  EXPECT_EQ(out.period.cashAccount, "101");
  EXPECT_FALSE(out.period.rated);
  EXPECT_EQ(out.day.voucher.denday, "2024/04/03");
  EXPECT_EQ(out.day.voucher.ydayzan, Amt("1000"));
  EXPECT_FALSE(out.day.receipts.isEmpty());
  EXPECT_TRUE(out.day.lists.descriptions.contains(QStringLiteral("销售收入")));
}

// The load works on the set and the range it is handed, whatever set the
// run holds: the vouchers are made for that set, the range it hands back
// takes them in, and a sheet opened on one voucher opens that one.
TEST_F(DayOpeningTest, OpensTheSetAndTheVoucherItIsHanded) {
  quilbo::Run().CurrentCID = QStringLiteral("52");
  DayOpening out;
  ASSERT_TRUE(Open(out).ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID <> '51'"), 0);
  EXPECT_EQ(out.range.minDenCode, "00001");
  EXPECT_EQ(out.range.maxDenCode, "00003");
  EXPECT_EQ(out.day.voucher.dencode, "00003");

  DayOpening one;
  const ledger::VoucherRange second{QStringLiteral("00002"), QStringLiteral("00002")};
  ASSERT_TRUE(OpenDay("51", false, second, QStringLiteral("Form_Load"), {}, one).ok());
  EXPECT_EQ(one.day.voucher.denday, "2024/04/02");
  EXPECT_EQ(one.range.minDenCode, "00002");
  EXPECT_EQ(one.range.maxDenCode, "00002");
}

// A load that cannot finish keeps none of the vouchers it made, and says why.
TEST_F(DayOpeningTest, AFailedLoadKeepsNoneOfItsVouchers) {
  struct Case {
    const char* name;
    const char* change;
    QString box;
  };
  const Case cases[] = {
      {"no books record", "DELETE FROM WK_COMPANY", QStringLiteral("-1\n没有当前账套的基础信息。(Form_Load)")},
      {"a list that cannot be read", "DROP TABLE T_TEKIYO", QStringLiteral("(set_cmbTekiyo)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ledger::RefreshBooksRecordCopy("51");
    conn().exec(c.change);
    DayOpening out;
    const Result r = Open(out);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.isCancelled());
    ASSERT_FALSE(ResultTexts(r).isEmpty());
    EXPECT_TRUE(ResultTexts(r).first().endsWith(c.box)) << ResultTexts(r).join(" | ").toStdString();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE"), 0);
  }
}

// Another program holds the file: the load asks, with nothing of its own
// held, whether to try again; declined, it is cancelled and made nothing.
TEST_F(DayOpeningTest, AFileHeldByAnotherProgramIsAskedAboutAndADeclinedRetryMakesNothing) {
  quilbo::testing::OtherProgram other(conn().databasePath());
  ASSERT_TRUE(other.held());
  int asked = 0;
  bool heldWhileAsked = true;
  DayOpening out;
  const Result r = Open(out, [&] {
    ++asked;
    heldWhileAsked = conn().inTransaction();
    return false;
  });
  EXPECT_TRUE(r.isCancelled());
  EXPECT_TRUE(ResultTexts(r).isEmpty());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(heldWhileAsked);
  other.finish();
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE"), 0);
}

}  // namespace
