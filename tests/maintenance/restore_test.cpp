// The restore and the compaction as the logic runs them: a round trip of
// eleven and twenty-three files, a failure inside the restore's
// transaction, a file that cannot be written, a commit that failed after it
// took effect, amounts past their ranges, and a compaction's copy that
// cannot take the file's place.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <sys/stat.h>

#include "fixtures/result_texts.h"
#include "folder_files.h"
#include "maintenance/compaction.h"
#include "maintenance/record_file.h"
#include "maintenance/restore_load.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "restore_fixture.h"

using namespace quilbo;
using quilbo::testing::BackUpTo;
using quilbo::testing::FileHash;
using quilbo::testing::FileNames;
using quilbo::testing::kMonthFlags;
using quilbo::testing::ResultTexts;
using quilbo::testing::SetRows;
using quilbo::testing::Snapshot;

namespace {

using Restore = quilbo::testing::RestoreTest;
using Compaction = quilbo::testing::RestoreTest;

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

    ASSERT_NO_THROW(maintenance::CheckBackupFolder(quilbo::Run().CurrentCID, a, files));
    maintenance::BooksRecordState state;
    const Result r = maintenance::RestoreSet(quilbo::Run().CurrentCID, a, files, state);
    ASSERT_TRUE(r.ok()) << ResultTexts(r).join("\n").toStdString();
    EXPECT_TRUE(ResultTexts(r).isEmpty()) << ResultTexts(r).join("\n").toStdString();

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

  const Result r = maintenance::CompactDatabase(c);
  ASSERT_TRUE(r.ok()) << ResultTexts(r).join("\n").toStdString();
  EXPECT_TRUE(ResultTexts(r).isEmpty()) << ResultTexts(r).join("\n").toStdString();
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
    const Result r = maintenance::CompactDatabase(c, k.afterCopy);
    const QStringList boxes = ResultTexts(r);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("(CompactDB)")) << boxes[0].toStdString();
    EXPECT_EQ(FileHash(t.databasePath()), hash);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(Counts(), counts);
    EXPECT_EQ(QFileInfo::exists(copy), k.copyStays);
    if (k.copyStays) { EXPECT_EQ(FileHash(copy), QCryptographicHash::hash("someone's file", QCryptographicHash::Sha256)); }
    QFile::remove(copy);
  }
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
  maintenance::BooksRecordState state;
  const Result r = maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, state);
  const QStringList boxes = ResultTexts(r);
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("文件“T_010.txt”第 3 行：字段数为 2 个，应为 3 个。")));
  EXPECT_TRUE(boxes[0].endsWith("(write_data_to_table)"));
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
    maintenance::BooksRecordState state;
    const Result r = maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, state);
    const QStringList boxes = ResultTexts(r);
    EXPECT_FALSE(r.ok());
    t.connection().exec("PRAGMA query_only = OFF");
    t.connection().exec("PRAGMA max_page_count = 2147483646");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ASSERT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
    EXPECT_TRUE(boxes[0].startsWith("-1\n" + c.message + "(")) << boxes[0].toStdString();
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
  ASSERT_TRUE(maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, clean).ok());
  const auto restored = Everything();
  const QString restoredLabel = quilbo::Run().PeriodLabel;
  t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01'");
  quilbo::Run().PeriodLabel = "another year";
  maintenance::SetAfterCommitHook([] { throw db::DbError(10, QStringLiteral("[SQLite]disk I/O error (10)")); });
  maintenance::BooksRecordState state;
  EXPECT_FALSE(maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, state).ok());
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
    maintenance::BooksRecordState state;
    const Result r = maintenance::RestoreSet(quilbo::Run().CurrentCID, dir, 23, state);
    const QStringList boxes = ResultTexts(r);
    const bool restored = r.ok();
    EXPECT_FALSE(t.connection().inTransaction());
    if (*c.message == 0) {
      EXPECT_TRUE(restored) << boxes.join("\n").toStdString();
      continue;
    }
    EXPECT_FALSE(restored);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.message))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("超出金额范围"))) << boxes[0].toStdString();
    EXPECT_EQ(Everything(), before);
  }
}

TEST_F(Compaction, AMissingFileIsNeverCreatedEmpty) {
  // The file vanished under the open connection: nothing is compacted and no
  // empty database takes its place.
  ASSERT_TRUE(QFile::remove(t.databasePath()));
  const Result r = maintenance::CompactDatabase(t.connection());
  const QStringList boxes = ResultTexts(r);
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].endsWith("(CompactDB)"));
  EXPECT_FALSE(QFileInfo::exists(t.databasePath()));
  EXPECT_FALSE(QFileInfo::exists(maintenance::CompactedCopyPath(t.databasePath())));
}
