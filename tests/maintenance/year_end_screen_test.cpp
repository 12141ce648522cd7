// The year-end screen as the user drives it: its questions, its buttons by
// the year loaded, the working label, and the year it shows after a
// rollback or a commit that failed.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "fixtures/other_program.h"
#include "ledger/books_record.h"
#include "maintenance/restore.h"
#include "maintenance/screens/runNenjiUpdate.h"
#include "platform/db/db_error.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/messages.h"
#include "year_end_fixture.h"

using namespace quilbo;
using namespace quilbo::maintenance;
using quilbo::testing::kClosed;
using quilbo::testing::kSetName;
using quilbo::testing::M;
using quilbo::testing::YearEnd;

namespace {

class YearEndScreen : public YearEnd {
 protected:
  void SetUp() override {
    YearEnd::SetUp();
    ui::SetCurrentSetNameSource([] { return kSetName; });
    quilbo::Run().NowYearLoaded = true;
  }
  void TearDown() override {
    if (auto* s = ui::Screen::find<runNenjiUpdate>()) delete s;
    quilbo::Run().NowYearLoaded = true;
    ui::SetCurrentSetNameSource({});
    YearEnd::TearDown();
  }
  runNenjiUpdate* Open() { return ui::Screen::open<runNenjiUpdate>(nullptr); }
  void ExpectButtons(runNenjiUpdate* s, bool currentYear) {
    EXPECT_EQ(s->cmdJikkou->isEnabled(), currentYear);
    EXPECT_EQ(s->cmdPerYear->isEnabled(), currentYear);
    EXPECT_EQ(s->cmdNowYear->isEnabled(), !currentYear);
    EXPECT_TRUE(s->cmdSyokika->isEnabled());
  }

  // The boxes the screens show (the logic's in the base's boxes).
  ui::MessageRecorder boxes;
};

}  // namespace

// Opening the screen rereads the period label: a household's year keeps the
// form every other screen gives it.
TEST_F(YearEndScreen, OpeningKeepsThePeriodLabelsForm) {
  conn().exec("UPDATE WK_COMPANY SET GKBN = '0'");
  quilbo::Run().PeriodLabel = "2009年度";
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(quilbo::Run().PeriodLabel, "2009年度");
  EXPECT_TRUE(s->windowTitle().contains(" — 2009年度 — ")) << s->windowTitle().toStdString();
}

TEST_F(YearEndScreen, TheYearEndAsksTwiceAndTheScreenShowsTheNewYear) {
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  ExpectButtons(s, true);
  EXPECT_FALSE(s->numRate->isVisible());
  EXPECT_EQ(s->lblKisyubi->text(), "2010/04/01");
  boxes.answerNext(ui::Answer::Yes);
  boxes.answerNext(ui::Answer::No);
  s->cmdJikkou->click();
  EXPECT_EQ(count("SELECT COUNT(*) FROM BT_COMP_MAIN"), 0);
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  boxes.answerNext(ui::Answer::Yes);
  s->cmdJikkou->click();
  EXPECT_EQ(boxes.texts(), QStringList({"进行下一年度的更新。\r\n进行结余转入和凭证删除等处理。\r\n前一年度的数据备份了吗？",
                                        "可以开始年底结转了吗?", "年底结转成功！"}));
  EXPECT_EQ(s->lblKisyubi->text(), "2011/04/01");
  EXPECT_EQ(quilbo::Run().PeriodLabel, "第 2 期");
  EXPECT_TRUE(s->lblMessage->isHidden());

  // At once again, before the new year has ended: asked first, default No.
  Clock::setToday(QDate(2010, 5, 1));
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  boxes.answerNext(ui::Answer::Yes);
  s->cmdJikkou->click();
  ASSERT_EQ(boxes.texts().size(), 3);
  EXPECT_TRUE(boxes.texts()[2].contains("2011/03/31"));
  EXPECT_EQ(boxes.seen()[2].defaultButton, ui::Answer::No);
  EXPECT_EQ(column("SELECT KISYU FROM BT_COMP_MAIN WHERE CID = '51'"), QStringList({"2009/04/01"}));
}

TEST_F(YearEndScreen, AYearEndingMidMonthWithLaterLinesIsRefused) {
  conn().exec("UPDATE WK_COMPANY SET KIMATU = '2010/03/20'");
  AddLine({"2010/03/25", "004", "", "201", "", M("1")});
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  const auto before = Dump();
  s->cmdJikkou->click();
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains("2010/03/25")) << boxes.texts()[0].toStdString();
  EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
}

TEST_F(YearEndScreen, AfterARollbackTheScreenShowsTheStoredYear) {
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  quilbo::Run().PeriodLabel = "第 1 期";
  // The renumbering fails: the last step, after the screen read the new year.
  Inject("BEFORE UPDATE", "T_SI_MEISAI");
  boxes.answerNext(ui::Answer::Yes);
  boxes.answerNext(ui::Answer::Yes);
  s->cmdJikkou->click();
  EXPECT_TRUE(boxes.texts().last().contains("(cmdJikkou_Click)"));
  EXPECT_EQ(s->lblKisyubi->text(), "2010/04/01");
  EXPECT_EQ(s->EndDate, "2010/03/31");
  EXPECT_EQ(quilbo::Run().PeriodLabel, "第 1 期");
  ExpectButtons(s, true);
}

TEST_F(YearEndScreen, TheSwitchAndTheReturnFollowTheButtons) {
  ASSERT_TRUE(ui::ShowResult(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  s->cmdPerYear->click();
  EXPECT_EQ(boxes.texts(), QStringList({"是要转到上一年度吗?", "上一年度数据导入成功！"}));
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);
  ExpectButtons(s, false);
  EXPECT_EQ(s->StartDate, "2009/04/01");
  EXPECT_EQ(quilbo::Run().PeriodLabel, "第 1 期");
  EXPECT_TRUE(QFile::exists(CurrentYearTempFolder() + "T_011.txt"));

  // Reopened, the screen keeps the state.
  s->close();
  delete s;
  s = Open();
  ExpectButtons(s, false);
  boxes.clear();
  s->cmdNowYear->click();
  EXPECT_EQ(boxes.texts(), QStringList({"数据恢复成功！"}));
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  ExpectButtons(s, true);
  EXPECT_EQ(s->StartDate, "2010/04/01");
  EXPECT_EQ(quilbo::Run().PeriodLabel, "第 2 期");

  // Without an archive that ends the day before, the switch is refused.
  conn().exec("UPDATE BT_COMP_MAIN SET KIMATU = '2010/03/30'");
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  s->cmdPerYear->click();
  EXPECT_EQ(boxes.texts(), QStringList({"是要转到上一年度吗?", "没有上一年度的数据。"}));
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
}

// Every box of the screen comes after the work has ended: the working label
// is gone and the screen shows the year now loaded. A file another program
// holds asks to try again, as the day save does; 重试 once it is free
// finishes the year-end.
TEST_F(YearEndScreen, TheWorkingLabelIsGoneBeforeEveryBox) {
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  struct Seen {
    QString text;
    bool working;
    QString nextStart;
  };
  std::vector<Seen> seen;
  auto other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath());
  ASSERT_TRUE(other->held());
  const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
    seen.push_back({r.text, s->lblMessage->isVisible(), s->lblKisyubi->text()});
    if (r.buttons == ui::Buttons::RetryCancel) {
      other.reset();
      return ui::Answer::Retry;
    }
    return r.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : r.defaultButton;
  });
  auto run = [&](QPushButton* button) {
    seen.clear();
    button->click();
    QStringList texts;
    for (const Seen& box : seen) {
      texts << box.text;
      EXPECT_FALSE(box.working) << box.text.toStdString();
    }
    return texts;
  };
  const QStringList yearEnd = run(s->cmdJikkou);
  ASSERT_EQ(yearEnd.size(), 4) << yearEnd.join("|").toStdString();
  EXPECT_EQ(yearEnd[2], QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不进行年底结转。")
                            .arg(conn().databasePath()));
  EXPECT_EQ(yearEnd[3], QStringLiteral("年底结转成功！"));
  EXPECT_EQ(seen[3].nextStart, "2011/04/01");

  EXPECT_EQ(run(s->cmdPerYear), QStringList({"是要转到上一年度吗?", "上一年度数据导入成功！"}));
  EXPECT_EQ(seen[1].nextStart, "2010/04/01");
  EXPECT_EQ(run(s->cmdNowYear), QStringList({"数据恢复成功！"}));
  EXPECT_EQ(seen[0].nextStart, "2011/04/01");
  ui::SetPresenter(previous);
  EXPECT_TRUE(s->lblMessage->isHidden());
}

// A commit can fail after it took effect. The screen then takes the year
// the database holds: after such a switch the previous year is loaded (the
// current year waits in its copy, which a second switch would overwrite),
// after such a return the current one.
TEST_F(YearEndScreen, AfterACommitThatFailedTheDatabaseTellsTheYear) {
  ASSERT_TRUE(ui::ShowResult(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  const auto current = SetRowsOf("T_SI_MEISAI", "1");
  SetAfterCommitHook([] { throw db::DbError(10, QStringLiteral("[SQLite]disk I/O error (10)")); });
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  s->cmdPerYear->click();
  EXPECT_TRUE(boxes.texts().last().contains("disk I/O error")) << boxes.texts().join("|").toStdString();
  EXPECT_TRUE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);
  ExpectButtons(s, false);
  EXPECT_EQ(s->StartDate, "2009/04/01");

  boxes.clear();
  s->cmdNowYear->click();
  EXPECT_TRUE(boxes.texts().last().contains("disk I/O error")) << boxes.texts().join("|").toStdString();
  SetAfterCommitHook({});
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_TRUE(quilbo::Run().NowYearLoaded);
  ExpectButtons(s, true);
  EXPECT_EQ(s->StartDate, "2010/04/01");
  EXPECT_EQ(quilbo::Run().PeriodLabel, "第 2 期");
  EXPECT_EQ(SetRowsOf("T_SI_MEISAI", "1"), current);
}

// A file another program holds, its result shown without the question to
// try again: the box names the held file.
TEST_F(YearEndScreen, AFileHeldShownWithoutTheQuestionNamesTheFile) {
  quilbo::testing::OtherProgram other(conn().databasePath());
  ASSERT_TRUE(other.held());
  const Result r = CarryForward(quilbo::Run().CurrentCID, kClosed, Money());
  EXPECT_TRUE(r.isDatabaseInUse());
  EXPECT_FALSE(ui::ShowResult(r));
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                                      "请等那个程序用完后再试。")
                                           .arg(QDir::toNativeSeparators(conn().databasePath()))});
}

// Another program holding the file exclusively (reads wait too) meets each
// of the screen's year operations at its first read: the question to try
// again says what 取消 does for that operation, and 取消 leaves the year
// loaded as it was.
TEST_F(YearEndScreen, AFileHeldAsksWhatCancelDoesForEachYearOperation) {
  ASSERT_TRUE(ui::ShowResult(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  auto* s = Open();
  ASSERT_NE(s, nullptr);
  const struct {
    const char* what;
    QPushButton* button;
    const char* cancelMeaning;
    bool currentAfter;  // the year loaded after 取消, and after the free run
  } cases[] = {
      {"switch to the previous year", s->cmdPerYear, "不转到上一年度", true},
      {"return to the current year", s->cmdNowYear, "不返回本年度", false},
      {"initialisation", s->cmdSyokika, "不进行数据初始化", true},
      {"year-end", s->cmdJikkou, "不进行年底结转", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList asked;
    {
      quilbo::testing::OtherProgram other(conn().databasePath(), quilbo::testing::OtherProgram::Holds::Exclusive);
      ASSERT_TRUE(other.held());
      const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
        if (r.buttons == ui::Buttons::RetryCancel) {
          asked << r.text;
          return ui::Answer::Cancel;
        }
        return r.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : r.defaultButton;
      });
      c.button->click();
      ui::SetPresenter(previous);
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].toStdString(), QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                                     "请等那个程序用完后单击“重试”；单击“取消”%2。")
                                          .arg(QDir::toNativeSeparators(conn().databasePath()),
                                               QString::fromUtf8(c.cancelMeaning))
                                          .toStdString());
    EXPECT_EQ(quilbo::Run().NowYearLoaded, c.currentAfter);
    // The switch and the return are made once the file is free, so that
    // the next operation finds its year.
    if (c.button == s->cmdPerYear || c.button == s->cmdNowYear) {
      if (c.button == s->cmdPerYear) boxes.answerNext(ui::Answer::Yes);
      c.button->click();
      EXPECT_EQ(quilbo::Run().NowYearLoaded, !c.currentAfter);
    }
  }
}
