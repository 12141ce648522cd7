// The return to the current year and the initialisation of the loaded year
// as their screen runs them (its questions and its try again are callbacks),
// and the reads the year-end screen makes, each coming back as a Result.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <functional>
#include <memory>

#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "fixtures/sync_fault.h"
#include "year_end_fixture.h"
#include "ledger/books_fixture.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/year_end.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

using namespace quilbo;
using namespace quilbo::maintenance;
using quilbo::testing::ResultTexts;

namespace {

using quilbo::testing::kClosed;
const FiscalYear kNext{"2010/04/01", "2011/03/31"};

// The books fixture's year of set 51 with its books record, opening
// balances and vouchers for every line.
class YearWorkOps : public quilbo::testing::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().NowYearLoaded = true;
    quilbo::testing::StoreClosedYearsBooksRecord(conn());
    conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) "
                "SELECT DISTINCT CID, DENCODE, DENCODE, SIDAY, '1' FROM T_SI_MEISAI");
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, kStart, kEnd));
  }
  void TearDown() override {
    quilbo::Run().NowYearLoaded = true;
    BooksTest::TearDown();
  }

  // The closed year switched in; the current year waits in the Temp folder.
  void SwitchIn() {
    ASSERT_TRUE(Record(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
    PreviousYearQuestions q;
    q.setName = QStringLiteral("年底测试");
    q.switchToPrevious = [] { return true; };
    q.working = q.waiting = q.loadEnded = [] {};
    q.retryCopyWhileInUse = q.retrySwitchWhileInUse = [] { return false; };
    ASSERT_TRUE(Record(SwitchToPreviousYear(quilbo::Run().CurrentCID, kNext, q)));
    ASSERT_FALSE(quilbo::Run().NowYearLoaded);
  }

  // The screen's side: counts what it is asked and told.
  YearWorkQuestions Questions(bool start = true, bool retry = false) {
    YearWorkQuestions q;
    q.start = [this, start] {
      ++asked;
      return start;
    };
    q.working = [this] { ++working; };
    q.waiting = [this] { ++waiting; };
    q.retryWhileInUse = [this, retry] {
      ++retried;
      return retry;
    };
    return q;
  }
  Result Return(const YearWorkQuestions& q) {
    return ReturnToCurrentYear(quilbo::Run().CurrentCID, CurrentYearFolder(quilbo::Run().AppFolder, "51"), "2009/04",
                               "2010/03", "2010/03/31", q);
  }
  Result Initialise(const YearWorkQuestions& q) {
    return InitialiseYearData(quilbo::Run().CurrentCID, WorkingFiscalYear(), q);
  }

  // Every row of every table, as text, table by table.
  QMap<QString, QStringList> Dump() { return quilbo::testing::DumpAllTables(conn()); }
  void Inject(const QString& table) {
    conn().exec(QStringLiteral("CREATE TRIGGER injected BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                    .arg(table));
  }

  int asked = 0, working = 0, waiting = 0, retried = 0;
};

}  // namespace

// The copy of the current year is its only copy once the archive is
// loaded over it: a sync of the copy that the disk fails, before or after
// its files count, leaves the switch unmade and the current year loaded.
TEST_F(YearWorkOps, NoSwitchIsMadeOnACopyTheDiskDidNotConfirm) {
  ASSERT_TRUE(Record(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  const QString temp = CurrentYearFolder(quilbo::Run().AppFolder, "51");
  ASSERT_TRUE(QDir().mkpath(temp));
  PreviousYearQuestions q;
  q.setName = QStringLiteral("年底测试");
  q.switchToPrevious = [] { return true; };
  q.working = q.waiting = q.loadEnded = [] {};
  q.retryCopyWhileInUse = q.retrySwitchWhileInUse = [] { return false; };
  int failedAt = 0;
  for (const auto kind : {quilbo::testing::SyncFault::Kind::File, quilbo::testing::SyncFault::Kind::Folder}) {
    const QMap<QString, QStringList> before = Dump();
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(nth);
      quilbo::testing::SyncFault fault;
      fault.arm(temp, kind, nth);
      const Result r = SwitchToPreviousYear(quilbo::Run().CurrentCID, kNext, q);
      const bool met = fault.failures() > 0;
      fault.disarm();
      if (!met) {
        ASSERT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
        break;
      }
      ++failedAt;
      EXPECT_FALSE(r.ok());
      EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
      EXPECT_TRUE(quilbo::Run().NowYearLoaded);
      EXPECT_EQ(Dump(), before);
    }
    // The switch made with nothing failing: back for the next kind.
    ASSERT_FALSE(quilbo::Run().NowYearLoaded);
    YearWorkQuestions back = Questions();
    back.start = {};
    ASSERT_TRUE(Return(back));
  }
  EXPECT_GT(failedAt, 2);
}

TEST_F(YearWorkOps, TheReturnLoadsTheCurrentYearAndTheRunStateFollowsIt) {
  SwitchIn();
  const QString previousLabel = quilbo::Run().PeriodLabel;
  YearWorkQuestions q = Questions();
  q.start = {};
  const Result r = Return(q);
  ASSERT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({"2010/04/01"}));
  EXPECT_NE(quilbo::Run().PeriodLabel, previousLabel);
  EXPECT_EQ(std::make_tuple(working, waiting, retried), std::make_tuple(1, 1, 0));
}

TEST_F(YearWorkOps, AFailedReturnOrInitialisationIsRolledBackAndChangesNothing) {
  SwitchIn();
  const QString label = quilbo::Run().PeriodLabel;
  const auto loaded = Dump();
  struct Case {
    const char* what;
    const char* table;
    std::function<Result()> run;
    const char* procedure;
  } cases[] = {
      {"return", "BT_SI_MEISAI", [&] { return Return(Questions()); }, "(reset_now_year_data)"},
      {"initialisation", "T_TUKISIMECHECK", [&] { return Initialise(Questions()); }, "(cmdSyokika_ClickErr)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inject(c.table);
    const Result r = c.run();
    conn().exec("DROP TRIGGER injected");
    EXPECT_FALSE(r);
    ASSERT_FALSE(ResultTexts(r).isEmpty());
    EXPECT_TRUE(ResultTexts(r).last().endsWith(c.procedure)) << ResultTexts(r).join(" | ").toStdString();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(Dump() == loaded);
    EXPECT_FALSE(quilbo::Run().NowYearLoaded);
    EXPECT_EQ(quilbo::Run().PeriodLabel, label);
  }
}

// The user's No, to the question or to trying again while another program
// holds the database file, is a cancel: no box, nothing changed.
TEST_F(YearWorkOps, ADeclinedQuestionOrTryAgainIsACancelAndChangesNothing) {
  SwitchIn();
  const auto loaded = Dump();
  for (const bool held : {false, true}) {
    for (const bool returning : {true, false}) {
      SCOPED_TRACE(std::string(returning ? "return" : "initialisation") + (held ? ", file held" : ", question"));
      asked = retried = 0;
      Result r;
      {
        std::unique_ptr<quilbo::testing::OtherProgram> other;
        if (held) other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath());
        // Without the held file the question itself is declined.
        const YearWorkQuestions q = Questions(held);
        r = returning ? Return(q) : Initialise(q);
      }
      EXPECT_TRUE(r.isCancelled());
      EXPECT_TRUE(r.reports().empty()) << ResultTexts(r).join(" | ").toStdString();
      EXPECT_EQ(std::make_pair(asked, retried), std::make_pair(1, held ? 1 : 0));
      EXPECT_FALSE(conn().inTransaction());
      EXPECT_TRUE(Dump() == loaded);
      EXPECT_FALSE(quilbo::Run().NowYearLoaded);
    }
  }
}

TEST_F(YearWorkOps, TheInitialisationClearsTheYearOnceAsked) {
  const Result r = Initialise(Questions());
  ASSERT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_EQ(std::make_tuple(asked, working, waiting), std::make_tuple(1, 1, 1));
  for (const char* t : {"T_SIWAKE", "T_SI_MEISAI"})
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = '51'").arg(t)), 0) << t;
}

// The initialisation clears the year loaded and nothing else: the previous
// year cleared stays switched in, and the return still brings the current
// year back, storing the cleared year in the archive.
TEST_F(YearWorkOps, TheInitialisationOfThePreviousYearLeavesItSwitchedIn) {
  SwitchIn();
  ASSERT_GT(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51'"), 0);
  ASSERT_TRUE(Initialise(Questions()));
  EXPECT_TRUE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);

  YearWorkQuestions q = Questions();
  q.start = {};
  const Result r = Return(q);
  ASSERT_TRUE(r) << ResultTexts(r).join(" | ").toStdString();
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({"2010/04/01"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM BT_SI_MEISAI WHERE CID = '51'"), 0);
}

// The screen's reads: the year loaded and whether the set keeps exchange
// rates, or the box of a read that failed.
TEST_F(YearWorkOps, TheYearAndTheRateFlagAreReadAsResults) {
  conn().exec("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'");
  FiscalYear year;
  bool keepsRates = false;
  ASSERT_TRUE(ReadWorkingFiscalYear(year, "form_init"));
  ASSERT_TRUE(ReadKeepsRates(quilbo::Run().CurrentCID, keepsRates, "Form_Load"));
  EXPECT_EQ(std::make_pair(year.startDate, year.endDate), std::make_pair(kClosed.startDate, kClosed.endDate));
  EXPECT_TRUE(keepsRates);

  quilbo::testing::OtherProgram other(conn().databasePath(), quilbo::testing::OtherProgram::Holds::Exclusive);
  ASSERT_TRUE(other.held());
  EXPECT_TRUE(ReadWorkingFiscalYear(year, "form_init").isDatabaseInUse());
  EXPECT_TRUE(ReadKeepsRates(quilbo::Run().CurrentCID, keepsRates, "Form_Load").isDatabaseInUse());
}
