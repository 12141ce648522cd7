// Which year is loaded, after a backup written while the previous year was
// switched in has been restored: the restored books are the current year,
// the exit puts no copy of another state back over them, and the next start
// shows them as restored, whether the books still hold the current year's
// copy of that switch or never held one (the backup restored into other
// books).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "ledger/books_record.h"
#include "maintenance/restore.h"
#include "restore_fixture.h"
#include "shell/company_record.h"
#include "shell/startup.h"
#include "year_end_fixture.h"

using namespace quilbo;
using namespace quilbo::maintenance;
using quilbo::testing::kClosed;
using quilbo::testing::kSetName;
using quilbo::testing::M;

namespace {

// The parameter: whether the books keep the current year's copy their own
// switch left (else the backup is restored into books that never held one).
class SwitchedInBackup : public quilbo::testing::YearEnd, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    YearEnd::SetUp();
    quilbo::Run().NowYearLoaded = true;
  }
  void TearDown() override {
    quilbo::Run().NowYearLoaded = true;
    YearEnd::TearDown();
  }

  // What the set's books hold: its books record, vouchers, lines, opening
  // balances and archive, table by table, one line each.
  std::string Books() {
    QStringList out;
    for (const char* t : {"T_COMP_MAIN", "T_SIWAKE", "T_SI_MEISAI", "T_KISYUZAN", "T_HOJOKAMOKU", "BT_COMP_MAIN",
                          "BT_SIWAKE", "BT_SI_MEISAI", "BT_KISYUZAN"})
      out << QString::fromLatin1(t) + ": " + SetRowsOf(QString::fromLatin1(t), "1").join(" / ");
    out << "T_KANJO: " + column("SELECT KOCODE || '|' || KISYUZAN FROM T_KANJO ORDER BY 1").join(" / ");
    return out.join("\n").toStdString();
  }

  Result Restore(const QString& folder) {
    BooksRecordState state;
    RestoreQuestions q;
    q.setName = kSetName;
    q.working = q.waiting = [] {};
    q.replaceBooks = [](const FolderContents&) { return true; };
    q.retryWhileInUse = [] { return false; };
    return RestoreFromFolder(quilbo::Run().CurrentCID, folder, state, q);
  }

  // What the main window's unload does with the books (MainMenu::
  // unloadScreen): while the previous year is switched in it puts the
  // current year back through the return; then, with the current year
  // loaded, the backup into the set's Data folder. True when it backed up.
  bool Exit() {
    if (!quilbo::Run().NowYearLoaded) {
      const Result back = shell::PutCurrentYearBack(
          [this](const QString& startYM, const QString& endYM, const QString& endDate) {
            Shown(ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), startYM, endYM, endDate));
          },
          QStringLiteral("Form_Unload"));
      if (!Shown(back) || !quilbo::Run().NowYearLoaded) return false;
    }
    BackupRequest r;
    r.folder = BackupFolder::Data;
    r.appFolder = quilbo::Run().AppFolder;
    r.setName = kSetName;
    r.showNotice = false;
    return Shown(DataBackUp(quilbo::Run().CurrentCID, r));
  }

  // A new run's start on the same file: the run state as the program
  // begins it, then the start-up load.
  void Start() {
    quilbo::Run().CurrentCID.clear();
    quilbo::Run().PeriodLabel.clear();
    quilbo::Run().NowYearLoaded = false;
    shell::StartupSets loaded;
    ASSERT_TRUE(Shown(shell::LoadStartupSets({}, loaded))) << boxes.join(" | ").toStdString();
  }

  // n sales on the first days of month, each in its own voucher.
  void AddLines(const QString& month, int n) {
    for (int day = 1; day <= n; ++day)
      AddLine({QStringLiteral("%1/%2").arg(month).arg(day, 2, 10, QLatin1Char('0')), "004", "", "201", "", M("10")});
    conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) "
                "SELECT DISTINCT CID, DENCODE, DENCODE, SIDAY, '1' FROM T_SI_MEISAI "
                "WHERE CID = '51' AND DENCODE NOT IN (SELECT DENCODE FROM T_SIWAKE WHERE CID = '51')");
  }

  QTemporaryDir scratch;
};

}  // namespace

TEST_P(SwitchedInBackup, IsRestoredAsTheCurrentYearAndStaysSoThroughTheExitAndTheNextStart) {
  // The year with its lines closed; the next year's lines; the closed year
  // switched in and backed up whole as it stands then.
  // (The fixture's days of the next year go: entered before the year-end,
  // the archive would keep them, and no backup of the closed year holds
  // days after its end.)
  conn().exec("DELETE FROM T_SIWAKE WHERE CID = '51' AND DENDAY > '2010/03/31'");
  conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY > '2010/03/31'");
  conn().exec("DELETE FROM T_DAY_TORAN WHERE CID = '51' AND DATEYM > '2010/03'");
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money()))) << boxes.join(" | ").toStdString();
  AddLines("2010/04", 3);
  ASSERT_TRUE(SwitchIn()) << boxes.join(" | ").toStdString();
  ASSERT_FALSE(quilbo::Run().NowYearLoaded);
  const std::string backedUp = Books();
  const QString bp = scratch.filePath("bp") + "/";
  ASSERT_TRUE(QDir().mkpath(bp));
  ASSERT_TRUE(quilbo::testing::BackUpTo(bp));

  // Back to the current year, ten new lines in it.
  ASSERT_TRUE(
      Shown(ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31")))
      << boxes.join(" | ").toStdString();
  ASSERT_TRUE(quilbo::Run().NowYearLoaded);
  AddLines("2010/05", 10);
  const std::string withNewLines = Books();
  ASSERT_NE(withNewLines, backedUp);
  if (!GetParam()) {
    ASSERT_TRUE(QDir(CurrentYearCopy()).removeRecursively());
  }

  ASSERT_TRUE(Shown(Restore(bp))) << boxes.join(" | ").toStdString();
  const std::string restored = Books();
  EXPECT_EQ(restored, backedUp);
  // The restored books are the current year: nothing waits to be put back,
  // the year-end and a backup may run, no return is needed.
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  // The copy the switch left belongs to books that are gone.
  EXPECT_FALSE(QFileInfo::exists(CurrentYearCopy()));

  EXPECT_TRUE(Exit()) << boxes.join(" | ").toStdString();
  EXPECT_EQ(Books(), restored);

  Start();
  EXPECT_EQ(quilbo::Run().CurrentCID, "51");
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({kClosed.startDate}));
  EXPECT_EQ(Books(), restored);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Books, SwitchedInBackup, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "HoldingTheSwitchsCopy" : "OtherBooksWithoutACopy");
                         });
