#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QCryptographicHash>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include "maintenance/screens/result_boxes.h"
#include "fixtures/other_program.h"
#include "folder_files.h"
#include "maintenance/screens/FileDialog.h"
#include "maintenance/compaction.h"
#include "maintenance/record_file.h"
#include "maintenance/restore_load.h"
#include "maintenance/screens/runBackUp.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "restore_fixture.h"
#include "widgets/driving.h"

using namespace quilbo;
using quilbo::testing::BackUpTo;
using quilbo::testing::RestoreThroughScreen;
using quilbo::testing::FileNames;
using quilbo::testing::Snapshot;
using quilbo::testing::SetRows;

namespace {

const QStringList kMonthFlags = {"SYORIFLG", "SYORIFLGH", "SYORIDAY"};

QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The texts a label showed each time it became visible.
class LabelShows : public QObject {
 public:
  explicit LabelShows(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Show) texts << label_->text();
    return false;
  }
  QStringList texts;

 private:
  QLabel* label_;
};

class Restore : public ::testing::Test, public quilbo::testing::RestoreFixture {
 protected:
  void TearDown() override {
    if (auto* d = ui::Screen::find<maintenance::FileDialog>()) delete d;
    if (auto* s = ui::Screen::find<maintenance::runBackUp>()) delete s;
  }
  // Everything a restore may touch, of every set.
  QMap<QString, QStringList> Everything() {
    auto all = SetRows("01");
    const auto other = SetRows("02");
    for (auto it = other.begin(); it != other.end(); ++it) all.insert("02:" + it.key(), it.value());
    all.insert("WK_COMPANY", {t.connection().scalar("SELECT COUNT(*) || CID FROM WK_COMPANY").toString()});
    return all;
  }
};

}  // namespace

TEST_F(Restore, RoundTripOfElevenAndTwentyThreeFiles) {
  for (int files : {23, 11}) {
    SCOPED_TRACE(files);
    const auto original = SetRows("01", kMonthFlags);
    const auto otherSet = SetRows("02");
    const QString a = folder(QStringLiteral("a%1").arg(files));
    ASSERT_TRUE(BackUpTo(a));
    if (files == 11)
      for (const QString& name : FileNames(12, 23)) QFile::remove(a + name);

    // The user goes on working, in the current year and in the archive.
    auto& c = t.connection();
    c.exec("DELETE FROM T_SI_MEISAI WHERE CID='01' AND DENMENO='A1'");
    c.exec("UPDATE T_KISYUZAN SET KISYUZAN = 1 WHERE CID='01'");
    c.exec("INSERT INTO T_TEKIYO VALUES ('01', '999', '新的摘要')");
    c.exec("UPDATE T_KANJO SET KANNAME = '改名'");
    c.exec("UPDATE BT_TEKIYO SET TENAME = '改过' WHERE CID='01'");
    const auto changed = SetRows("01", kMonthFlags);

    ui::MessageRecorder boxes;
    ASSERT_NO_THROW(maintenance::CheckBackupFolder(a, files));
    maintenance::BooksRecordState state;
    ASSERT_TRUE(ui::ShowResult(maintenance::RestoreSet(a, files, state)));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join("\n").toStdString();

    const auto restored = SetRows("01", kMonthFlags);
    for (auto it = original.begin(); it != original.end(); ++it) {
      const QString& table = it.key();
      if (table == u"T_TUKIKAN" || table == u"T_TUKIHOJO") EXPECT_TRUE(restored[table].isEmpty()) << table.toStdString();
      else if (files == 11 && table.startsWith("BT_")) EXPECT_EQ(restored[table], changed[table]) << table.toStdString();
      else EXPECT_EQ(restored[table], it.value()) << table.toStdString();
    }
    EXPECT_EQ(SetRows("02"), otherSet);
    // Every month of the restored year is stale.
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TUKISIME WHERE CID='01' AND (SYORIFLG <> '0' OR SYORIFLGH <> '0')").toInt(), 0);
    EXPECT_GT(c.scalar("SELECT COUNT(*) FROM T_TUKISIME WHERE CID='01'").toInt(), 0);
    // The books record and the period as read.
    EXPECT_EQ(state.kisyuDate, QDate(2000, 1, 1));
    EXPECT_EQ(state.kimatuDate, QDate(2000, 12, 31));
    EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("2000年度"));
    EXPECT_EQ(c.scalar("SELECT CID FROM WK_COMPANY").toString(), "01");

    // Backed up again, the files are the same bytes (the month flags aside).
    const QString b = folder(QStringLiteral("b%1").arg(files));
    ASSERT_TRUE(BackUpTo(b));
    auto before = Snapshot(a), after = Snapshot(b);
    for (const QString& name : FileNames(1, files)) {
      if (name == u"T_011.txt") continue;
      EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
    }
    EXPECT_FALSE(before.value("T_004.txt").isEmpty());
    // Put the archive back for the next round.
    c.exec("UPDATE BT_TEKIYO SET TENAME = '现金, 银行 存款A' WHERE CID='01' AND TEKINO='A1'");
  }
}

TEST_F(Restore, DamagedFoldersAreRefusedAndNothingChanges) {
  const QString good = folder("good");
  ASSERT_TRUE(BackUpTo(good));
  // Without the set record (as the other edition writes them), so that each
  // fault is found by reading the files.
  auto goodFiles = Snapshot(good);
  goodFiles.remove(maintenance::FolderRecordName());
  const QByteArray meisai = goodFiles.value("T_004.txt");
  const qsizetype lastLine = meisai.lastIndexOf("\r\n", meisai.size() - 3) + 2;

  struct Case {
    const char* name;
    std::function<void(const QString& folder)> damage;
    const char* message;  // what the refusal says
  };
  auto rewrite = [](const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    f.close();
    change(bytes);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  };
  auto truncateAt = [&](qsizetype size) {
    return [=](const QString& dir) { rewrite(dir + "T_004.txt", [=](QByteArray& b) { b.truncate(size); }); };
  };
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = folder(QString::fromUtf8(c.name));
    for (auto it = goodFiles.cbegin(); it != goodFiles.cend(); ++it) {
      QFile f(dir + it.key());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(it.value());
    }
    c.damage(dir);
    const auto before = Everything();
    quilbo::Run().NowYearLoaded = true;
    quilbo::Run().PeriodLabel = "unchanged";
    ui::MessageRecorder boxes;
    RestoreThroughScreen(dir);
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.startsWith(QString::fromUtf8(c.message))) << boxes.seen()[0].text.toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("中止数据恢复处理。"))) << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(quilbo::Run().PeriodLabel, "unchanged");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(Restore, ElevenFilesWithoutTheBooksRecordOrWhileThePreviousYearIsIn) {
  const QString dir = folder("eleven");
  ASSERT_TRUE(BackUpTo(dir));
  for (const QString& n : FileNames(12, 23)) QFile::remove(dir + n);
  QFile::remove(dir + "T_002.txt");
  QFile::copy(dir + "T_001.txt", dir + "T_013.txt");  // still 11 names
  const auto before = Everything();
  // The missing file is named, with or without the set record.
  for (bool withRecord : {true, false}) {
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
  EXPECT_EQ(ui::Screen::find<maintenance::FileDialog>() == nullptr || !ui::Screen::find<maintenance::FileDialog>()->isVisible(), true);
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);
  EXPECT_EQ(Everything(), before);
}

TEST_F(Restore, TheScreenBacksUpAndRestoresAsTheUserDoes) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  EXPECT_EQ(s->ScreenTitle, QStringLiteral("账套数据表处理"));
  EXPECT_EQ(s->lblReadMe->text(), QStringLiteral("当天的业务完成后，一定要对数据进行备份。\r\n"));
  const QString dir = folder("screen");
  const auto original = SetRows("01", kMonthFlags);

  ui::MessageRecorder boxes;
  // The working label: shown while the work runs, and at each box the
  // user answers.
  LabelShows shows(s->lblMessage);
  QStringList labelAtBox;
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    labelAtBox << (s->lblMessage->isVisible() ? QStringLiteral("shown: ") + s->lblMessage->text() : QStringLiteral("hidden"));
    return recorder(r);
  });
  QTimer::singleShot(0, [&] {
    auto* d = ui::Screen::find<maintenance::FileDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->List1->item(0)->text(), "*.txt");
    d->DirList->setPath(dir);
    d->cmdOk->click();
  });
  s->cmdBackUp->click();
  EXPECT_EQ(boxes.texts(), QStringList{"数据备份成功！"});
  EXPECT_EQ(shows.texts, QStringList{QStringLiteral("数 据 备 份 中 ！！")});
  EXPECT_EQ(labelAtBox, QStringList{"hidden"});
  EXPECT_EQ(QStringList(Snapshot(dir).keys()), QStringList{"QUILBO.SET"} + FileNames(1, 23));

  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID='01'");
  quilbo::Run().PeriodLabel = "old";
  s->refreshCaption();
  boxes.clear();
  boxes.answerNext(ui::Answer::Yes);
  shows.texts.clear();
  labelAtBox.clear();
  RestoreThroughScreen(dir);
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
  EXPECT_EQ(s->windowTitle(), ui::ScreenCaption(QStringLiteral("账套数据表处理")));
  EXPECT_TRUE(s->windowTitle().contains(QStringLiteral("2000年度")));
  EXPECT_EQ(s->KimatuDate, QDate(2000, 12, 31));
  EXPECT_FALSE(s->lblMessage->isVisible());
  EXPECT_EQ(QApplication::focusWidget() == s->cmdBack || !s->isActiveWindow(), true);

  // The picker cancelled: nothing happens.
  boxes.clear();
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
  test::Press(Qt::Key_C);
  EXPECT_TRUE(boxes.seen().empty());
}

namespace {

class Compaction : public Restore {
 protected:
  QMap<QString, qint64> Counts() {
    QMap<QString, qint64> out;
    for (const auto& table : schema::Tables())
      out.insert(table.name, t.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name)).toLongLong());
    return out;
  }
};

}  // namespace

TEST_F(Compaction, TheFileShrinksAndEveryRowStays) {
  auto& c = t.connection();
  // Free pages: rows written and deleted.
  {
    db::Transaction tx(c);
    for (int i = 0; i < 2000; ++i)
      c.exec("INSERT INTO T_TEKIYO VALUES ('05', ?, ?)", {QString::number(i), QString(200, u'字')});
    c.exec("DELETE FROM T_TEKIYO WHERE CID='05'");
    tx.commit();
  }
  const auto rows01 = SetRows("01"), rows02 = SetRows("02");
  const auto counts = Counts();
  const qint64 size = QFileInfo(t.databasePath()).size();

  ui::MessageRecorder boxes;
  ASSERT_TRUE(ui::ShowResult(maintenance::CompactDatabase(c)));
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join("\n").toStdString();
  EXPECT_TRUE(c.isOpen());
  EXPECT_EQ(c.databasePath(), t.databasePath());
  EXPECT_LT(QFileInfo(t.databasePath()).size(), size);
  EXPECT_FALSE(QFileInfo::exists(maintenance::CompactedCopyPath(t.databasePath())));
  EXPECT_EQ(SetRows("01"), rows01);
  EXPECT_EQ(SetRows("02"), rows02);
  EXPECT_EQ(Counts(), counts);
  EXPECT_EQ(maintenance::CompactedCopyPath("/x/Ruzuzi.mdb"), "/x/bak_Ruzuzi.mdb");
}

TEST_F(Compaction, ATakenNameOrABadCopyLeavesTheOriginalUntouchedAndOpen) {
  auto& c = t.connection();
  const QString copy = maintenance::CompactedCopyPath(t.databasePath());
  const auto counts = Counts();
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<void(const QString&)> afterCopy;
    bool copyStays;
  };
  const Case cases[] = {
      {"taken name", [&] { QFile f(copy); f.open(QIODevice::WriteOnly); f.write("someone's file"); }, {}, true},
      {"copy damaged", [] {}, [](const QString& p) { QFile::resize(p, 1000); }, false},
      {"copy missing a table's rows", [] {},
       [](const QString& p) {
         db::Connection other;
         other.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(p));
         other.exec("DELETE FROM T_TEKIYO");
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.before();
    const QByteArray hash = FileHash(t.databasePath());
    ui::MessageRecorder boxes;
    EXPECT_FALSE(ui::ShowResult(maintenance::CompactDatabase(c, k.afterCopy)));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(boxes.seen()[0].text.endsWith("(CompactDB)")) << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(FileHash(t.databasePath()), hash);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(Counts(), counts);
    EXPECT_EQ(QFileInfo::exists(copy), k.copyStays);
    if (k.copyStays) { EXPECT_EQ(FileHash(copy), QCryptographicHash::hash("someone's file", QCryptographicHash::Sha256)); }
    QFile::remove(copy);
  }
}

TEST_F(Compaction, TheScreenAsksFirst) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  const QDateTime modified = QFileInfo(t.databasePath()).lastModified();
  ui::MessageRecorder boxes;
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
  EXPECT_EQ(boxes.texts(), QStringList({"压缩数据库。\r\n在压缩之前请先进行数据备份。\r\n是否完成数据备份？", "数据库压缩处理正常结束。"}));
  EXPECT_TRUE(t.connection().isOpen());
  EXPECT_FALSE(s->lblMessage->isVisible());
}

TEST_F(Restore, AFailureInsideTheTransactionRollsEveryTableBack) {
  // Past the checks (here skipped), a file failing half-way through the
  // restore leaves every table as it was.
  const QString dir = folder("late");
  ASSERT_TRUE(BackUpTo(dir));
  QFile f(dir + "T_010.txt");
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("\"01\",\"X9\"\r\n");
  f.close();
  const auto before = Everything();
  ui::MessageRecorder boxes;
  maintenance::BooksRecordState state;
  EXPECT_FALSE(ui::ShowResult(maintenance::RestoreSet(dir, 23, state)));
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("文件“T_010.txt”第 3 行：字段数为 2 个，应为 3 个。")));
  EXPECT_TRUE(boxes.seen()[0].text.endsWith("(write_data_to_table)"));
  EXPECT_FALSE(t.connection().inTransaction());
  EXPECT_EQ(Everything(), before);
}

// The database file made read-only after start-up, or a disk without room
// for what the backup holds: the restore leaves every table as it was and
// names the file and what to do, not the driver's raw text.
TEST_F(Restore, AFileThatCannotBeWrittenIsNamedAndNothingChanges) {
  const QString path = t.databasePath();
  const struct {
    const char* what;
    bool readOnly;
    QString message;
  } cases[] = {
      {"read-only", true, db::DatabaseReadOnlyMessage(path)},
      {"disk full", false, db::DatabaseDiskFullMessage(path)},
  };
  // Descriptions long enough that the restore needs pages the file lacks.
  t.connection().exec("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = '01'", {QString(60000, u'x')});
  const QString dir = folder("trouble");
  ASSERT_TRUE(BackUpTo(dir));
  t.connection().exec("UPDATE T_SI_MEISAI SET TEKIYO = 'short' WHERE CID = '01'");
  t.connection().exec("VACUUM");
  const auto before = Everything();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly) {
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
      t.connection().exec("PRAGMA query_only = ON");
    } else {
      t.connection().exec(
          QStringLiteral("PRAGMA max_page_count = %1").arg(t.connection().scalar("PRAGMA page_count").toLongLong()));
    }
    ui::MessageRecorder boxes;
    maintenance::BooksRecordState state;
    EXPECT_FALSE(ui::ShowResult(maintenance::RestoreSet(dir, 23, state)));
    t.connection().exec("PRAGMA query_only = OFF");
    t.connection().exec("PRAGMA max_page_count = 2147483646");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.startsWith("-1\n" + c.message + "(")) << boxes.seen()[0].text.toStdString();
    EXPECT_FALSE(t.connection().inTransaction());
    EXPECT_EQ(Everything(), before);
  }
}

// A commit can fail after it took effect: the period label then follows the
// books record the database holds, not the one the restore replaced.
TEST_F(Restore, AfterACommitThatFailedTheLabelFollowsTheDatabase) {
  const QString dir = folder("committed");
  ASSERT_TRUE(BackUpTo(dir));
  maintenance::BooksRecordState clean;
  ASSERT_TRUE(ui::ShowResult(maintenance::RestoreSet(dir, 23, clean)));
  const auto restored = Everything();
  const QString restoredLabel = quilbo::Run().PeriodLabel;
  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01'");
  quilbo::Run().PeriodLabel = "another year";
  maintenance::SetAfterCommitHook([] { throw db::DbError(10, QStringLiteral("[SQLite]disk I/O error (10)")); });
  ui::MessageRecorder boxes;
  maintenance::BooksRecordState state;
  EXPECT_FALSE(ui::ShowResult(maintenance::RestoreSet(dir, 23, state)));
  maintenance::SetAfterCommitHook({});
  EXPECT_EQ(Everything(), restored);
  EXPECT_EQ(quilbo::Run().PeriodLabel, restoredLabel);
  EXPECT_EQ(state.kisyuDate, clean.kisyuDate);
}

// Amounts of the journal lines' file at and past the stated ranges: a
// field past its range (a line's amount, or any amount past the widest
// range) is refused as the file is read, naming file, line and field.
// Either way nothing changes.
TEST_F(Restore, AmountsPastTheRangesAreRefused) {
  const QString good = folder("amounts");
  ASSERT_TRUE(BackUpTo(good));
  struct Case {
    const char* amount;
    const char* message;  // empty: restored
  };
  const Case cases[] = {
      {"-999999999999.9999", ""},
      {"-1000000000000", "文件“T_004.txt”第 1 行：第 13 个字段“-1000000000000”超出金额范围（±999,999,999,999.9999）。"},
      {"-99999999999999.9999", "文件“T_004.txt”第 1 行：第 13 个字段“-99999999999999.9999”超出金额范围（±999,999,999,999.9999）。"},
      {"-100000000000000", "文件“T_004.txt”第 1 行：第 "},
      {"-922337203685477.5807", "文件“T_004.txt”第 1 行：第 13 个字段“-922337203685477.5807”超出金额范围（±999,999,999,999.9999）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const QString dir = folder(QString::fromUtf8(c.amount));
    for (const QString& name : QDir(good).entryList(QDir::Files)) QFile::copy(good + name, dir + name);
    QFile f(dir + "T_004.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    ASSERT_TRUE(bytes.contains("-1234.5678"));
    bytes.replace("-1234.5678", c.amount);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const auto before = Everything();
    ui::MessageRecorder boxes;
    maintenance::BooksRecordState state;
    const bool restored = ui::ShowResult(maintenance::RestoreSet(dir, 23, state));
    EXPECT_FALSE(t.connection().inTransaction());
    if (*c.message == 0) {
      EXPECT_TRUE(restored) << boxes.texts().join("\n").toStdString();
      continue;
    }
    EXPECT_FALSE(restored);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(boxes.seen()[0].text.contains(QString::fromUtf8(c.message))) << boxes.seen()[0].text.toStdString();
    EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("超出金额范围"))) << boxes.seen()[0].text.toStdString();
    EXPECT_EQ(Everything(), before);
  }
}

// A file another program holds: the screen gives the in-use message with
// 重试/取消 as the day save does; 取消 leaves the file as it was, 重试 once
// the file is free compacts.
TEST_F(Compaction, AFileHeldByAnotherProgramAsksToTryAgainOrNotToCompact) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不压缩数据库。")
                            .arg(t.databasePath());
  for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Retry}) {
    SCOPED_TRACE(answer == ui::Answer::Retry ? "retry" : "cancel");
    auto other = std::make_unique<quilbo::testing::OtherProgram>(t.databasePath());
    ASSERT_TRUE(other->held());
    const QByteArray before = FileHash(t.databasePath());
    std::vector<ui::MessageRequest> seen;
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      if (r.buttons == ui::Buttons::YesNo) return ui::Answer::Yes;
      if (r.buttons != ui::Buttons::RetryCancel) return r.defaultButton;
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    s->cmdCompack->click();
    ui::SetPresenter(previous);
    other.reset();
    QStringList texts;
    for (const auto& r : seen) texts << r.text;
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

TEST_F(Compaction, AMissingFileIsNeverCreatedEmpty) {
  // The file vanished under the open connection: nothing is compacted and no
  // empty database takes its place.
  ASSERT_TRUE(QFile::remove(t.databasePath()));
  ui::MessageRecorder boxes;
  EXPECT_FALSE(ui::ShowResult(maintenance::CompactDatabase(t.connection())));
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.endsWith("(CompactDB)"));
  EXPECT_FALSE(QFileInfo::exists(t.databasePath()));
  EXPECT_FALSE(QFileInfo::exists(maintenance::CompactedCopyPath(t.databasePath())));
}

// Another program holds the database file while the restore would write:
// the user is told the file is in use and chooses, as at the day save.
// 取消 changes nothing; 重试 once the file is free restores.
TEST_F(Restore, AFileHeldByAnotherProgramAsksToTryAgainOrNotToRestore) {
  const QString dir = folder("held");
  ASSERT_TRUE(BackUpTo(dir));
  const auto backedUp = Everything();
  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID='01'");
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
    ASSERT_GE(seen.size(), 2u) << texts.join("\n").toStdString();
    EXPECT_EQ(seen[1].text, inUse);
    EXPECT_EQ(seen[1].buttons, ui::Buttons::RetryCancel);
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
  const struct {
    int bytes;
    bool backedUp;
  } cases[] = {{65536, true}, {65537, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const QString dir = folder(QString::number(c.bytes));
    ASSERT_TRUE(BackUpTo(dir));
    const auto earlier = Snapshot(dir);
    const QString text(c.bytes, u'x');
    t.connection().exec("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = '01' AND rowid = "
                        "(SELECT MIN(rowid) FROM T_SI_MEISAI WHERE CID = '01')",
                        {text});
    const auto before = Everything();
    ui::MessageRecorder boxes;
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Chosen;
    r.chosenFolder = dir;
    r.showNotice = true;
    EXPECT_EQ(maintenance::DataBackUpOnScreen(r), c.backedUp);
    if (!c.backedUp) {
      ASSERT_EQ(boxes.seen().size(), 1u);
      const QString box = boxes.seen()[0].text;
      EXPECT_TRUE(box.contains(QStringLiteral("表“T_SI_MEISAI”第 ")) && box.contains(QStringLiteral("行的“TEKIYO”列")) &&
                  box.contains(QStringLiteral("65537 字节")) && box.endsWith(QStringLiteral("(write_data_to_text)")))
          << box.toStdString();
      EXPECT_EQ(Snapshot(dir), earlier);
      continue;
    }
    EXPECT_EQ(boxes.texts(), QStringList{"数据备份成功！"});
    t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01'");
    maintenance::BooksRecordState state;
    EXPECT_TRUE(ui::ShowResult(maintenance::RestoreSet(dir, 23, state))) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(SetRows("01")["T_SI_MEISAI"], before["T_SI_MEISAI"]);
    EXPECT_EQ(t.connection().scalar("SELECT MAX(LENGTH(TEKIYO)) FROM T_SI_MEISAI WHERE CID = '01'").toInt(), c.bytes);
  }
}
