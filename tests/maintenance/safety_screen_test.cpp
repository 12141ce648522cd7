// The screens that read a backup: a damaged or mixed folder refused with
// every table unchanged, the question before a restore, a folder put in
// order before its files are counted, a file changed while the question is
// open, and the backup screen while the previous year is switched in.
#include <gtest/gtest.h>

#include <QPushButton>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/runBackUp.h"
#include "restore_screen_fixture.h"
#include "safety_fixture.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;
using quilbo::testing::BackUpEndedAt;
using quilbo::testing::BackUpTo;
using quilbo::testing::FileNames;
using quilbo::testing::Files;
using quilbo::testing::kEnded;
using quilbo::testing::Put;
using quilbo::testing::ReadBytes;
using quilbo::testing::RestoreThroughScreen;
using quilbo::testing::Rewrite;
using quilbo::testing::SetRows;
using quilbo::testing::Snapshot;
using quilbo::testing::Visible;

namespace {

class Safety : public quilbo::testing::SafetyFixture {
 protected:
  void TearDown() override {
    SafetyFixture::TearDown();
    if (auto* d = ui::Screen::find<maintenance::FileDialog>()) delete d;
    if (auto* s = ui::Screen::find<maintenance::runBackUp>()) delete s;
  }
};

}  // namespace

TEST_F(Safety, DamagedOrMixedFoldersAreRefusedWithEveryTableUnchanged) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QByteArray patterns = fresh.value("T_006.txt");
  // Start of the second line: if the first line were "ab\r\n", indexOf gives 2 and secondLine is
  // 4. The assertion makes sure a second line exists, so cutting at it or dropping up to it really
  // changes the file.
  const qsizetype secondLine = patterns.indexOf("\r\n") + 2;
  ASSERT_LT(secondLine, patterns.size());
  // A later year's books record, for folders that mix two backups.
  t.connection().exec("UPDATE T_COMP_MAIN SET KISYU = '2001/01/01', KIMATU = '2001/12/31', SIINLDAY = '2001/12/31' "
                      "WHERE CID = '01'");
  // Backed up while the books record holds 2001, so laterBooks is a T_002.txt whose year differs
  // from every other file in the fresh backup.
  const QString later = folder("later");
  ASSERT_TRUE(BackUpTo(later));
  const QByteArray laterBooks = ReadBytes(later + "T_002.txt");
  // Puts the 2000 year back, so the refusals below are judged against the database as it was
  // before the later backup.
  t.connection().exec("UPDATE T_COMP_MAIN SET KISYU = '2000/01/01', KIMATU = '2000/12/31', SIINLDAY = '2001/03/31' "
                      "WHERE CID = '01'");

  struct Case {
    const char* name;
    bool record;  // the folder keeps its set record
    // Applied to the folder after the whole backup is put there, just before the restore screen
    // reads it.
    std::function<void(const QString& dir)> damage;
    const char* message;
  };
  // Expected only where the folder keeps its set record and the message stops at the file name.
  // Without a record there is nothing to compare against, so the refusal names a line instead.
  const char* const mismatch = "文件的内容与文件记录不符";
  const Case cases[] = {
      {"emptied file", true, [](const QString& d) { Rewrite(d + "T_001.txt", [](QByteArray& b) { b.clear(); }); },
       "文件“T_001.txt”："},
      {"cut at a line end", true,
       [=](const QString& d) { Rewrite(d + "T_006.txt", [=](QByteArray& b) { b.truncate(secondLine); }); },
       "文件“T_006.txt”："},
      {"dropped line", true,
       [=](const QString& d) { Rewrite(d + "T_006.txt", [=](QByteArray& b) { b.remove(0, secondLine); }); },
       "文件“T_006.txt”："},
      {"three files of the earlier backup", true,
       [&](const QString& d) {
         // Overwrites each named file with the earlier backup's bytes, mixing two backups in one
         // folder; the refusal is expected to name T_004.txt.
         for (const QString& n : FileNames(4, 6)) {
           QFile f(d + n);
           ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
           f.write(old.value(n));
         }
       },
       "文件“T_004.txt”："},
      {"books record of a later backup", true,
       [&](const QString& d) { Rewrite(d + "T_002.txt", [&](QByteArray& b) { b = laterBooks; }); }, "文件“T_002.txt”："},
      {"books record of a later backup, no record", false,
       [&](const QString& d) { Rewrite(d + "T_002.txt", [&](QByteArray& b) { b = laterBooks; }); },
       "文件“T_003.txt”第 1 行：日期 2000/01/15 不在账套信息的会计年度（2001/01/01～2001/12/31）内"},
      {"a month of another year, no record", false,
       [](const QString& d) {
         Rewrite(d + "T_005.txt", [](QByteArray& b) { b.replace("\"2000/02\"", "\"1999/02\""); });
       },
       "文件“T_005.txt”第 2 行：年月 1999/02 不是账套信息的会计年度"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder named after it, so one case's damage never reaches another's.
    const QString dir = folder(QString::fromUtf8(c.name));
    Put(dir, c.record ? fresh : WithoutRecord(fresh));
    c.damage(dir);
    const auto before = Everything();
    // A sentinel: if the restore touched the run state at all, this label would no longer read
    // "unchanged".
    quilbo::Run().PeriodLabel = "unchanged";
    ui::MessageRecorder boxes;
    RestoreThroughScreen(dir);
    // Exactly one box means a refusal with no restore question before it.
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("\n").toStdString();
    const QString text = boxes.seen()[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.message))) << text.toStdString();
    if (c.record && QByteArray(c.message).endsWith("：")) { EXPECT_TRUE(text.contains(QString::fromUtf8(mismatch))) << text.toStdString(); }
    EXPECT_TRUE(text.endsWith(QStringLiteral("中止数据恢复处理。"))) << text.toStdString();
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(quilbo::Run().PeriodLabel, "unchanged");
  }
}

TEST_F(Safety, TheRestoreNamesWhatReplacesTheBooksAndAsksFirst) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("asked");
  for (bool withRecord : {true, false}) {
    SCOPED_TRACE(withRecord);
    Put(dir, withRecord ? old : WithoutRecord(old));
    const auto before = Everything();
    {
      // No (also the default): nothing changes.
      ui::MessageRecorder boxes;
      // Answering No must leave every table as it was, whether or not the folder has its record.
      boxes.answerNext(ui::Answer::No);
      RestoreThroughScreen(dir);
      ASSERT_EQ(boxes.seen().size(), 1u);
      const ui::MessageRequest& q = boxes.seen()[0];
      EXPECT_EQ(q.buttons, ui::Buttons::YesNo);
      EXPECT_EQ(q.defaultButton, ui::Answer::No);
      EXPECT_TRUE(q.text.contains(QStringLiteral("账套：家庭账簿"))) << q.text.toStdString();
      EXPECT_TRUE(q.text.contains(QStringLiteral("会计期间：2000/01/01～2000/12/31"))) << q.text.toStdString();
      // Only a folder with its record can show when it was backed up; without one, the question
      // says it cannot check.
      EXPECT_EQ(q.text.contains(QStringLiteral("备份时间：")), withRecord);
      EXPECT_EQ(q.text.contains(QStringLiteral("无法检查")), !withRecord);
      EXPECT_EQ(Everything(), before);
    }
    // Yes: the backup is read whole.
    ui::MessageRecorder boxes;
    boxes.answerNext(ui::Answer::Yes);
    RestoreThroughScreen(dir);
    // Two boxes: the question, then the success notice.
    ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据恢复成功！"));
    EXPECT_FALSE(SetRows("01")["T_TEKIYO"].join("").contains(QStringLiteral("改过的摘要")));
    t.connection().exec("UPDATE T_TEKIYO SET TENAME = '改过的摘要' WHERE CID = '01'");
  }
}

TEST_F(Safety, TheBackupScreenRefusesWhileThePreviousYearIsSwitchedIn) {
  // Stands for the previous year being switched in; the backup button must refuse before any file
  // picker appears.
  quilbo::Run().NowYearLoaded = false;
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  ui::MessageRecorder boxes;
  s->cmdBackUp->click();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("正在使用上一年度的数据，不能备份数据。")));
  auto* picker = ui::Screen::find<maintenance::FileDialog>();
  // The picker may never have been created, or may exist but stay hidden.
  EXPECT_TRUE(picker == nullptr || !picker->isVisible());
}

TEST_F(Safety, TheRestoreScreenPutsAFolderInOrderBeforeCountingItsFiles) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const auto before = SetRows("01");
  const QString dir = folder("interrupted");
  // A backup into the folder ended after moving the record and two files
  // aside: only 21 files under their names.
  Put(dir, old);
  // The writer is stopped before its step 5, leaving moved-aside files that the restore screen
  // must put back before it counts 23.
  ASSERT_EQ(BackUpEndedAt(dir, 5), kEnded);
  ASSERT_EQ(Visible(dir).size(), 21);
  // Emptying the table makes the restore's load visible in SetRows.
  t.connection().exec("DELETE FROM T_TEKIYO WHERE CID = '01'");
  {
    ui::MessageRecorder boxes;
    boxes.answerNext(ui::Answer::Yes);
    RestoreThroughScreen(dir);
    ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据恢复成功！"));
    // The recovery brought the folder back to the earlier backup exactly, hidden files included.
    EXPECT_EQ(Snapshot(dir), old);
  }
  // The earlier backup: its books are the ones before the change.
  EXPECT_NE(SetRows("01")["T_TEKIYO"], before["T_TEKIYO"]);
  EXPECT_TRUE(SetRows("01")["T_TEKIYO"].join("").contains(QStringLiteral("现金")));

  // A folder that cannot be put in order: the reason, and nothing else.
  QFile journal(dir + "." + maintenance::FolderRecordName() + ".quilbo-journal");
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write("not a journal\r\n");
  journal.close();
  ui::MessageRecorder boxes;
  RestoreThroughScreen(dir);
  // One box only: no restore question follows a folder that could not be recovered.
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("有一次没有完成的写入"))) << boxes.texts()[0].toStdString();
}

TEST_F(Safety, AFileChangedAfterTheChecksIsNotLoaded) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("changed");
  const QByteArray lines = fresh.value("T_004.txt");
  const qsizetype secondLine = lines.indexOf("\r\n") + 2;
  struct Case {
    const char* what;
    bool record;
    std::function<void(const QString&)> change;
  };
  const Case cases[] = {
      {"a line dropped", true, [&](const QString& d) { Rewrite(d + "T_004.txt", [&](QByteArray& b) { b.remove(0, secondLine); }); }},
      {"the earlier backup's file", true, [&](const QString& d) { Rewrite(d + "T_010.txt", [&](QByteArray& b) { b = old.value("T_010.txt"); }); }},
      {"a line dropped, no record", false, [&](const QString& d) { Rewrite(d + "T_004.txt", [&](QByteArray& b) { b.remove(0, secondLine); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(dir, c.record ? fresh : WithoutRecord(fresh));
    // Empties the table each pass so any load, even a partial one, would change Everything().
    t.connection().exec("DELETE FROM T_TEKIYO WHERE CID = '01'");
    const auto before = Everything();
    quilbo::Run().PeriodLabel = "unchanged";
    ui::MessageRecorder boxes;
    // The file changes while the question is open (a copy still finishing).
    ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
      if (r.buttons == ui::Buttons::YesNo) {
        c.change(dir);
        return ui::Answer::Yes;
      }
      return recorder(r);
    });
    RestoreThroughScreen(dir);
    // Restores the previous presenter before asserting, so a failed assertion cannot leave this
    // lambda, with its dangling references, in place.
    ui::SetPresenter(recorder);
    // The question bypassed the recorder, so the one box seen is the refusal after the second
    // check.
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("在检查之后被改动"))) << boxes.texts()[0].toStdString();
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(quilbo::Run().PeriodLabel, "unchanged");
  }
}
