// The backup screen as the user drives it: the backup, the restore and its
// question, the refusals it shows, the compaction's question, and a file
// another program holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "fixtures/other_program.h"
#include "ledger/books_record.h"
#include "folder_files.h"
#include "maintenance/restore_load.h"
#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/runBackUp.h"
#include "restore_screen_fixture.h"
#include "widgets/driving.h"

using namespace quilbo;
using quilbo::testing::BackUpTo;
using quilbo::testing::FileHash;
using quilbo::testing::FileNames;
using quilbo::testing::kMonthFlags;
using quilbo::testing::RestoreThroughScreen;
using quilbo::testing::SetRows;
using quilbo::testing::Snapshot;

namespace {

// The texts a label showed each time it became visible.
class LabelShows : public QObject {
 public:
  // Installs itself as the label's event filter, so each event the label receives passes through
  // eventFilter first. The label is not owned by this object.
  explicit LabelShows(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only Show events are logged. A label that is shown twice adds two entries even if its text
    // is the same, and text changes made while it stays visible are not recorded.
    if (watched == label_ && event->type() == QEvent::Show) texts << label_->text();
    // Returning false lets the label handle every event as usual, so the filter only watches.
    return false;
  }
  QStringList texts;

 private:
  QLabel* label_;
};

class Restore : public quilbo::testing::RestoreTest {
 protected:
  // Deletes any picker and backup screen this test left open, so a later find<> in another test
  // cannot return windows from this one.
  void TearDown() override {
    if (auto* d = ui::Screen::find<maintenance::FileDialog>()) delete d;
    if (auto* s = ui::Screen::find<maintenance::runBackUp>()) delete s;
  }
};

// Same fixture and teardown, under its own suite name for the compaction tests.
class Compaction : public Restore {};

}  // namespace

TEST_F(Restore, DamagedFoldersAreRefusedAndNothingChanges) {
  const QString good = folder("good");
  ASSERT_TRUE(BackUpTo(good));
  // Without the set record (as the other edition writes them), so that each
  // fault is found by reading the files.
  auto goodFiles = Snapshot(good);
  goodFiles.remove(maintenance::FolderRecordName());
  // The journal lines' file as backed up; the cut positions in the cases below are offsets into
  // these bytes.
  const QByteArray meisai = goodFiles.value("T_004.txt");
  // Start of the file's last line. The search begins at size-3, which skips the final CR LF, so it
  // finds the CR LF that ends the line before; +2 steps past it. Example: with "AB\r\nCD\r\n"
  // (size 8) the search from 5 finds 2, so lastLine is 4, the 'C'.
  const qsizetype lastLine = meisai.lastIndexOf("\r\n", meisai.size() - 3) + 2;

  // One damage per case, applied to a fresh copy of the good files. message is compared as a
  // prefix of the refusal's text.
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> damage;
    const char* message;  // what the refusal says
  };
  // Reads the whole file, lets change edit the bytes in memory, then rewrites the file from the
  // start. Truncate ensures that a shorter result leaves none of the old tail behind.
  auto rewrite = [](const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    f.close();
    change(bytes);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  };
  // Builds a damage that cuts T_004.txt to size bytes. size is captured by value, so each case
  // keeps its own offset. For example, size-2 drops the final CR LF, and size-1 leaves a CR
  // without its LF.
  auto truncateAt = [&](qsizetype size) {
    return [=](const QString& dir) { rewrite(dir + "T_004.txt", [=](QByteArray& b) { b.truncate(size); }); };
  };
  // Only the start of each refusal is pinned, so short entries such as the archive's set number
  // check just that prefix.
  const Case cases[] = {
      {"cut inside a field", truncateAt(lastLine + 12), "文件“T_004.txt”第 2 行：引号没有闭合"},
      {"cut after a comma", truncateAt(meisai.indexOf(',', lastLine) + 1), "文件“T_004.txt”第 2 行：最后一条记录不完整"},
      {"cut before CR LF", truncateAt(meisai.size() - 2), "文件“T_004.txt”第 2 行：最后一条记录不完整"},
      {"cut between CR and LF", truncateAt(meisai.size() - 1), "文件“T_004.txt”第 2 行：最后一条记录不完整"},
      {"stray quote",
       [&](const QString& d) { rewrite(d + "T_010.txt", [](QByteArray& b) { b.replace("\"A1\",\"", "\"A1\"x,\""); }); },
       "文件“T_010.txt”第 1 行：第 2 个字段的引号之后只能是逗号或行尾"},
      {"0xFF byte",
       [&](const QString& d) { rewrite(d + "T_009.txt", [](QByteArray& b) { b.replace("\"A2\"", "\"A\xff\""); }); },
       "文件“T_009.txt”第 2 行：第 2 个字段含有无效的 GBK 字符"},
      {"another set's line",
       [&](const QString& d) { rewrite(d + "T_003.txt", [](QByteArray& b) { b.replace(0, 4, "\"02\""); }); },
       "文件“T_003.txt”第 1 行：账套编号“02”不是现在使用中的账套的编号“01”"},
      {"duplicated line",
       [&](const QString& d) {
         rewrite(d + "T_006.txt", [](QByteArray& b) { b += b.left(b.indexOf("\r\n") + 2); });
       },
       "文件“T_006.txt”第 3 行：与第 1 行的记录重复"},
      {"bare LF",
       [&](const QString& d) { rewrite(d + "T_005.txt", [](QByteArray& b) { b.replace("\r\n", "\n"); }); },
       "文件“T_005.txt”第 1 行：行尾不是 CR LF"},
      {"impossible date",
       [&](const QString& d) { rewrite(d + "T_003.txt", [](QByteArray& b) { b.replace("2000/01/15", "2000/02/30"); }); },
       "文件“T_003.txt”第 1 行：第 4 个字段“2000/02/30”不是有效的日期"},
      {"two books records",
       [&](const QString& d) { rewrite(d + "T_002.txt", [](QByteArray& b) { b += b; }); },
       "文件“T_002.txt”第 2 行：与第 1 行的记录重复"},
      {"archive of another set",
       [&](const QString& d) { rewrite(d + "T_023.txt", [](QByteArray& b) { b.replace(0, 4, "\"02\""); }); },
       "文件“T_023.txt”第 1 行：账套编号“02”"},
      {"twelve files", [](const QString& d) { for (const QString& n : FileNames(13, 23)) QFile::remove(d + n); },
       "没找到符合条件的数据，中止数据恢复处理。"},
      {"another set's books record",
       [&](const QString& d) { rewrite(d + "T_002.txt", [](QByteArray& b) { b.replace(0, 4, "\"02\""); }); },
       "要恢复的数据不是现在使用中的"},
  };
  // Every case gets its own folder, so one case's damage cannot carry over into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = folder(QString::fromUtf8(c.name));
    // Writes the good files without the set record into the case's folder before it is damaged.
    for (auto it = goodFiles.cbegin(); it != goodFiles.cend(); ++it) {
      QFile f(dir + it.key());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(it.value());
    }
    c.damage(dir);
    // Taken after the damage and before the restore; the refusal must leave every table equal to
    // this.
    const auto before = Everything();
    // With the current year loaded, the screen goes on to the picker instead of refusing at once.
    // The label gets a marker value, so any change to it shows.
    quilbo::Run().NowYearLoaded = true;
    quilbo::Run().PeriodLabel = "unchanged";
    ui::MessageRecorder boxes;
    RestoreThroughScreen(dir);
    // Exactly one box, the refusal, which means no restore question was asked for a damaged
    // folder.
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.startsWith(QString::fromUtf8(c.message))) << boxes.seen()[0].text.toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("中止数据恢复处理。"))) << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(quilbo::Run().PeriodLabel, "unchanged");
    // No override cursor is left behind after the refusal.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(Restore, ElevenFilesWithoutTheBooksRecordOrWhileThePreviousYearIsIn) {
  const QString dir = folder("eleven");
  ASSERT_TRUE(BackUpTo(dir));
  // Removes files 12 to 23, leaving eleven.
  for (const QString& n : FileNames(12, 23)) QFile::remove(dir + n);
  QFile::remove(dir + "T_002.txt");
  // The copy keeps the count at eleven, so the refusal can only come from T_002.txt being absent,
  // not from the number of files.
  QFile::copy(dir + "T_001.txt", dir + "T_013.txt");  // still 11 names
  const auto before = Everything();
  // The missing file is named, with or without the set record.
  for (bool withRecord : {true, false}) {
    // The first round keeps the set record and the second removes it; the message must be the same
    // both times.
    if (!withRecord) QFile::remove(dir + maintenance::FolderRecordName());
    ui::MessageRecorder boxes;
    RestoreThroughScreen(dir);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("文件“T_002.txt”：文件不存在。\n\n中止数据恢复处理。"));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  }
  // While the previous year is switched in: refused before the picker.
  quilbo::Run().NowYearLoaded = false;
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  ui::MessageRecorder boxes;
  s->cmdLoalBack->click();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("正在使用上一年度的数据，不能恢复数据。")));
  // The picker was either never created or is not showing.
  EXPECT_EQ(ui::Screen::find<maintenance::FileDialog>() == nullptr || !ui::Screen::find<maintenance::FileDialog>()->isVisible(), true);
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);
  EXPECT_EQ(Everything(), before);
}

TEST_F(Restore, TheScreenBacksUpAndRestoresAsTheUserDoes) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  EXPECT_EQ(s->ScreenTitle, QStringLiteral("账套数据表处理"));
  EXPECT_EQ(s->lblReadMe->text(), QStringLiteral("当天的业务完成后，一定要对数据进行备份。\r\n"));
  const QString dir = folder("screen");
  // Rows of set 01 with the month flags, compared with the restored rows later on.
  const auto original = SetRows("01", kMonthFlags);

  ui::MessageRecorder boxes;
  // The working label: shown while the work runs, and at each box the
  // user answers.
  LabelShows shows(s->lblMessage);
  QStringList labelAtBox;
  // SetPresenter returns the presenter it replaces, here the recorder's. The wrapper notes the
  // label's state at each box, then forwards the request, so the boxes are still recorded and
  // answered. It is put back after the restore.
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    labelAtBox << (s->lblMessage->isVisible() ? QStringLiteral("shown: ") + s->lblMessage->text() : QStringLiteral("hidden"));
    return recorder(r);
  });
  // A zero-delay timer fires once the event loop runs again, that is, while the click below waits
  // in the picker. This lets the picker be driven from outside.
  QTimer::singleShot(0, [&] {
    auto* d = ui::Screen::find<maintenance::FileDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->List1->item(0)->text(), "*.txt");
    d->DirList->setPath(dir);
    d->cmdOk->click();
  });
  // The click returns only after the backup and its box are done.
  s->cmdBackUp->click();
  EXPECT_EQ(boxes.texts(), QStringList{"数据备份成功！"});
  EXPECT_EQ(shows.texts, QStringList{QStringLiteral("数 据 备 份 中 ！！")});
  // The working label is hidden again before the success box appears.
  EXPECT_EQ(labelAtBox, QStringList{"hidden"});
  EXPECT_EQ(QStringList(Snapshot(dir).keys()), QStringList{"QUILBO.SET"} + FileNames(1, 23));

  // Deletes the journal lines and moves the books' period end, so both the restore and the caption
  // change can be observed.
  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID='01'");
  t.connection().exec("UPDATE WK_COMPANY SET KIMATU = '1999/12/31'");
  quilbo::Run().PeriodLabel = "old";
  s->refreshCaption();
  boxes.clear();
  // Answers Yes to the restore's question.
  boxes.answerNext(ui::Answer::Yes);
  shows.texts.clear();
  labelAtBox.clear();
  RestoreThroughScreen(dir);
  // Puts the recorder's presenter back, so the wrapper, which captures locals of this test, is no
  // longer called.
  ui::SetPresenter(recorder);
  ASSERT_EQ(boxes.seen().size(), 2u);
  EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("是否恢复数据？")));
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据恢复成功！"));
  EXPECT_EQ(boxes.seen()[1].icon, ui::Icon::Information);
  // Nothing is restored while the question waits; the label shows while
  // the folder is checked and while the books are restored.
  EXPECT_EQ(labelAtBox, (QStringList{"hidden", "hidden"}));
  EXPECT_EQ(shows.texts, (QStringList{QStringLiteral("数 据 恢 复 中 ！！"), QStringLiteral("数 据 恢 复 中 ！！")}));
  EXPECT_EQ(SetRows("01", kMonthFlags)["T_SI_MEISAI"], original["T_SI_MEISAI"]);
  // The caption is rebuilt from the restored period, no longer the old label.
  EXPECT_EQ(s->windowTitle(), ui::ScreenCaption(QStringLiteral("账套数据表处理")));
  EXPECT_TRUE(s->windowTitle().contains(QStringLiteral("2000年度")));
  // The working copy holds the restored books record's period.
  EXPECT_EQ(ledger::ReadBooksRecordCopy().kimatu, QStringLiteral("2000/12/31"));
  EXPECT_FALSE(s->lblMessage->isVisible());
  // Focus goes to cmdBack, unless the window is not active, as can happen when the tests run
  // without a display.
  EXPECT_EQ(QApplication::focusWidget() == s->cmdBack || !s->isActiveWindow(), true);

  // The picker cancelled: nothing happens.
  boxes.clear();
  // Cancels the picker as soon as it opens; no box may follow.
  QTimer::singleShot(0, [] { ui::Screen::find<maintenance::FileDialog>()->cmdCancle->click(); });
  s->cmdLoalBack->click();
  EXPECT_TRUE(boxes.seen().empty());

  // The help text; C does not compact.
  s->cmdQuestion->click();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("单击“开始备份”，对每日的数据进行备份处理。\r\n"
                                                 "单击“开始恢复”，在数据被破坏的情况下进行恢复处理。\r\n"));
  boxes.clear();
  test::ShowActive(*s);
  test::Focus(*s->cmdBack);
  // Pressing C with the focus on cmdBack must not start a compaction, since no box appears.
  test::Press(Qt::Key_C);
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(Compaction, TheScreenAsksFirst) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  // The database file's modification time, which answering No must leave as it is.
  const QDateTime modified = QFileInfo(t.databasePath()).lastModified();
  ui::MessageRecorder boxes;
  // Answering No to the question must leave the database file untouched.
  boxes.answerNext(ui::Answer::No);
  s->cmdCompack->click();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("压缩数据库。\r\n在压缩之前请先进行数据备份。\r\n是否完成数据备份？"));
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Question);
  EXPECT_EQ(QFileInfo(t.databasePath()).lastModified(), modified);
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  s->cmdCompack->click();
  // With Yes, the question is followed only by the success message.
  EXPECT_EQ(boxes.texts(), QStringList({"压缩数据库。\r\n在压缩之前请先进行数据备份。\r\n是否完成数据备份？", "数据库压缩处理正常结束。"}));
  EXPECT_TRUE(t.connection().isOpen());
  EXPECT_FALSE(s->lblMessage->isVisible());
}

// A file another program holds: the screen gives the in-use message with
// 重试/取消 as the day save does; 取消 leaves the file as it was, 重试 once
// the file is free compacts.
TEST_F(Compaction, AFileHeldByAnotherProgramAsksToTryAgainOrNotToCompact) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不压缩数据库。")
                            .arg(t.databasePath());
  // Cancel runs first, then Retry. Each round gets a new holder of the database file.
  for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Retry}) {
    SCOPED_TRACE(answer == ui::Answer::Retry ? "retry" : "cancel");
    auto other = std::make_unique<quilbo::testing::OtherProgram>(t.databasePath());
    ASSERT_TRUE(other->held());
    const QByteArray before = FileHash(t.databasePath());
    std::vector<ui::MessageRequest> seen;
    // The question is answered Yes, and the in-use box gets the round's answer. On Retry the file
    // is released before returning, so the retried compaction can open it. Any other box takes its
    // default button.
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      if (r.buttons == ui::Buttons::YesNo) return ui::Answer::Yes;
      if (r.buttons != ui::Buttons::RetryCancel) return r.defaultButton;
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    s->cmdCompack->click();
    // The presenter is put back before the holder is reset, because the lambda refers to it.
    ui::SetPresenter(previous);
    other.reset();
    QStringList texts;
    for (const auto& r : seen) texts << r.text;
    // The question, the in-use box, and on Retry the success message as well.
    ASSERT_EQ(seen.size(), answer == ui::Answer::Retry ? 3u : 2u) << texts.join("\n").toStdString();
    EXPECT_EQ(seen[1].text, inUse);
    EXPECT_EQ(seen[1].buttons, ui::Buttons::RetryCancel);
    if (answer == ui::Answer::Retry) {
      EXPECT_EQ(seen[2].text, QStringLiteral("数据库压缩处理正常结束。"));
    } else {
      EXPECT_EQ(FileHash(t.databasePath()), before);
    }
    EXPECT_TRUE(t.connection().isOpen());
    EXPECT_FALSE(s->lblMessage->isVisible());
  }
}

// Another program holds the database file while the restore would write:
// the user is told the file is in use and chooses, as at the day save.
// 取消 changes nothing; 重试 once the file is free restores.
TEST_F(Restore, AFileHeldByAnotherProgramAsksToTryAgainOrNotToRestore) {
  const QString dir = folder("held");
  ASSERT_TRUE(BackUpTo(dir));
  // The rows as backed up, which a successful retry must bring back.
  const auto backedUp = Everything();
  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID='01'");
  // The rows after the deletion, which Cancel must leave in place.
  const auto changed = Everything();
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不恢复数据。")
                            .arg(t.databasePath());
  for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Retry}) {
    SCOPED_TRACE(answer == ui::Answer::Retry ? "retry" : "cancel");
    auto other = std::make_unique<quilbo::testing::OtherProgram>(t.databasePath());
    ASSERT_TRUE(other->held());
    std::vector<ui::MessageRequest> seen;
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      if (r.buttons == ui::Buttons::YesNo) return ui::Answer::Yes;  // the restore's question
      if (r.buttons != ui::Buttons::RetryCancel) return r.defaultButton;
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    RestoreThroughScreen(dir);
    ui::SetPresenter(previous);
    other.reset();
    QStringList texts;
    for (const auto& r : seen) texts << r.text;
    // At least two boxes are needed before the in-use box can be read as the second one.
    ASSERT_GE(seen.size(), 2u) << texts.join("\n").toStdString();
    EXPECT_EQ(seen[1].text, inUse);
    EXPECT_EQ(seen[1].buttons, ui::Buttons::RetryCancel);
    // Whichever way the user answers, no transaction is left open.
    EXPECT_FALSE(t.connection().inTransaction());
    if (answer == ui::Answer::Cancel) {
      EXPECT_EQ(seen.size(), 2u) << texts.join("\n").toStdString();
      EXPECT_EQ(Everything(), changed);
    } else {
      ASSERT_EQ(seen.size(), 3u) << texts.join("\n").toStdString();
      EXPECT_EQ(seen[2].text, QStringLiteral("数据恢复成功！"));
      EXPECT_EQ(SetRows("01")["T_SI_MEISAI"], backedUp["T_SI_MEISAI"]);
    }
  }
}

// What the backup writes the restore reads: a field of at most 65,536 bytes.
// A description one byte past it (put in through SQL: no screen takes it)
// refuses the backup, naming table, line and column, and the folder keeps
// the backup it held; one at the limit backs up and restores.
TEST_F(Restore, AFieldPastWhatTheRestoreReadsRefusesTheBackup) {
  // 65536 bytes is the limit and is backed up; 65537 is one byte past it and is refused.
  const struct {
    int bytes;
    bool backedUp;
  } cases[] = {{65536, true}, {65537, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const QString dir = folder(QString::number(c.bytes));
    // A first backup fills the folder, so the refused backup can be shown to leave that earlier
    // backup as it was.
    ASSERT_TRUE(BackUpTo(dir));
    const auto earlier = Snapshot(dir);
    // Plain x characters, so the count of characters equals the count of bytes in the file.
    const QString text(c.bytes, u'x');
    // Changes only the set's lowest rowid journal line; the subquery picks that single row.
    t.connection().exec("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = '01' AND rowid = "
                        "(SELECT MIN(rowid) FROM T_SI_MEISAI WHERE CID = '01')",
                        {text});
    const auto before = Everything();
    ui::MessageRecorder boxes;
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Chosen;
    r.chosenFolder = dir;
    r.showNotice = true;
    // Backs up to the chosen folder with the notice shown; the return value says whether the
    // backup was written.
    EXPECT_EQ(maintenance::DataBackUpOnScreen(r), c.backedUp);
    if (!c.backedUp) {
      ASSERT_EQ(boxes.seen().size(), 1u);
      const QString box = boxes.seen()[0].text;
      EXPECT_TRUE(box.contains(QStringLiteral("表“T_SI_MEISAI”第 ")) && box.contains(QStringLiteral("行的“TEKIYO”列")) &&
                  box.contains(QStringLiteral("65537 字节")) && box.endsWith(QStringLiteral("(write_data_to_text)")))
          << box.toStdString();
      // A refused backup leaves the folder's earlier files byte for byte.
      EXPECT_EQ(Snapshot(dir), earlier);
      continue;
    }
    EXPECT_EQ(boxes.texts(), QStringList{"数据备份成功！"});
    // The lines are deleted so that the restore can be seen putting them back, the long
    // description included.
    t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01'");
    maintenance::BooksRecordState state;
    EXPECT_TRUE(ui::ShowResult(maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, state)))
        << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(SetRows("01")["T_SI_MEISAI"], before["T_SI_MEISAI"]);
    // The longest restored description has exactly as many characters as were written, with
    // nothing cut off at the limit.
    EXPECT_EQ(t.connection().scalar("SELECT MAX(LENGTH(TEKIYO)) FROM T_SI_MEISAI WHERE CID = '01'").toInt(), c.bytes);
  }
}
