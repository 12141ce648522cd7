// A sync that fails is not a success. The three writers of file sets (the
// backup, the month export, the exchange export) meet a disk that fails
// each of their syncs in turn, at the real fsync below the program: a part
// file's or a folder's before the new set counts fails the write and leaves
// the folder as it was (no part file left, the books unchanged); a folder's
// after it counts lets the work stand and says it could not be confirmed
// on the disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "edition_exchange_fixture.h"
#include "fixtures/result_texts.h"
#include "fixtures/sync_fault.h"
#include "folder_files.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/file_set.h"
#include "maintenance/month_files.h"
#include "month_fixture.h"
#include "platform/core/system_error.h"
#include "safety_fixture.h"

using namespace quilbo;
using quilbo::testing::ResultTexts;
using quilbo::testing::SyncFault;
using Kind = quilbo::testing::SyncFault::Kind;

namespace {

// One writer of a file set into its folder.
struct Writer {
  QString folder;
  QString recordName;
  maintenance::SetKind kind;
  std::function<Result()> write;
  // Puts the books back so that the next write writes the set again.
  std::function<void()> again;
  // What of the books a write changes.
  std::function<QString()> books;
  // The first folder sync after the new set counts: the record in place,
  // or for a month pair its mark committed.
  int countsFromFolderSync;
};

QStringList Hidden(const QString& folder) {
  return QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

void FailEachSync(const Writer& w) {
  // An earlier set in the folder: the write replaces it.
  ASSERT_TRUE(w.write().ok());
  w.again();
  int syncs[2] = {0, 0};
  for (const Kind kind : {Kind::File, Kind::Folder}) {
    SyncFault counting;
    counting.arm(w.folder, kind, 0);
    ASSERT_TRUE(w.write().ok());
    syncs[int(kind)] = counting.calls();
    w.again();
  }
  // Every file's part, the record's and the journal's; the folder before
  // and after the journal takes its name, after the moves and the renames,
  // after the tidying and the journal's removal.
  EXPECT_GE(syncs[int(Kind::File)], 4);
  EXPECT_EQ(syncs[int(Kind::Folder)], 6);
  for (const Kind kind : {Kind::File, Kind::Folder}) {
    for (int nth = 1; nth <= syncs[int(kind)]; ++nth) {
      SCOPED_TRACE(QStringLiteral("%1 sync %2").arg(kind == Kind::File ? "file" : "folder").arg(nth).toStdString());
      const auto before = quilbo::testing::Snapshot(w.folder);
      const QString books = w.books();
      const QString earlierRun = maintenance::ReadSetRecord(w.folder, w.recordName)->run;
      Result written;
      {
        SyncFault fault;
        fault.arm(w.folder, kind, nth);
        written = w.write();
        ASSERT_EQ(fault.failures(), 1);
      }
      const QStringList boxes = ResultTexts(written);
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_TRUE(boxes[0].contains(SystemErrorText(EIO))) << boxes[0].toStdString();
      EXPECT_FALSE(boxes[0].contains("quilbo")) << boxes[0].toStdString();
      if (kind == Kind::File || nth < w.countsFromFolderSync) {
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(quilbo::testing::Snapshot(w.folder), before);
        EXPECT_EQ(w.books(), books);
        continue;
      }
      // The work stands, said to be unconfirmed; the next reader finds the
      // new set whole and tidies what the write left.
      EXPECT_TRUE(written.ok());
      EXPECT_TRUE(boxes[0].contains(QStringLiteral("已经写入文件夹“%1”，但无法确认它已经写入磁盘")
                                        .arg(QDir::toNativeSeparators(w.folder))))
          << boxes[0].toStdString();
      ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(w.folder, w.recordName));
      EXPECT_TRUE(Hidden(w.folder).isEmpty()) << Hidden(w.folder).join(", ").toStdString();
      const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(w.folder, w.recordName);
      ASSERT_TRUE(record.has_value());
      EXPECT_NE(record->run, earlierRun);
      EXPECT_NO_THROW(maintenance::CheckFilesAgainstRecord(w.folder, *record, w.kind, {}));
      w.again();
    }
  }
}

using Safety = quilbo::testing::SafetyFixture;
using quilbo::testing::ExchangeFixture;
using quilbo::testing::Files;
using quilbo::testing::Put;
using quilbo::testing::MonthFiles;

}  // namespace

// The fixture itself: an armed fsync of a file or a folder inside the
// folder fails with EIO, anything else is synced.
TEST(SyncFault, FailsTheArmedSyncAtTheRealFsync) {
  QTemporaryDir dir, other;
  QFile inside(dir.filePath("a.txt")), outside(other.filePath("b.txt"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  SyncFault fault;
  fault.arm(dir.path(), Kind::File, 2);
  EXPECT_EQ(::fsync(outside.handle()), 0);
  EXPECT_EQ(::fsync(inside.handle()), 0);
  errno = 0;
  EXPECT_EQ(::fsync(inside.handle()), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(::fsync(inside.handle()), 0);
  EXPECT_EQ(fault.calls(), 3);
  const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(::fsync(folder), 0);
  fault.arm(dir.path(), Kind::Folder, 1);
  EXPECT_EQ(::fsync(inside.handle()), 0);
  EXPECT_EQ(::fsync(folder), -1);
  fault.disarm();
  EXPECT_EQ(::fsync(folder), 0);
  ::close(folder);
}

TEST_F(Safety, ABackupWhoseSyncFailsIsUndoneUntilItCounts) {
  const QString dir = folder("synced");
  FailEachSync({dir, maintenance::FolderRecordName(), maintenance::SetKind::Backup,
                [&] { return maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir)); }, [] {},
                [] { return QString(); }, 4});
}

TEST_F(ExchangeFixture, AnExchangeExportWhoseSyncFailsIsUndoneUntilItCounts) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  FailEachSync({folder, maintenance::FolderRecordName(), maintenance::SetKind::Exchange,
                [&] { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder); }, [] {},
                [] { return QString(); }, 4});
}

// A month pair counts once its mark is committed: the sync that puts its
// files' names on the disk before that commit fails the export too, the
// earlier pair back and no line marked.
TEST_F(MonthFiles, AMonthExportWhoseSyncFailsIsUndoneUntilItsMarkCounts) {
  const maintenance::MonthChoice may = Month("2024年5月");
  FailEachSync({Folder(), maintenance::MonthRecordName("Data51_2024年5月.CSV"), maintenance::SetKind::Month,
                [&] { return maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may); },
                [&] { conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'"); },
                [&] { return Everything(); }, 5});
}

// The recovery of a write cut short removes its journal only once its
// changes are synced: a folder sync that fails stops it with the journal
// kept, and the next reader, the disk sound again, finishes it. One that
// fails after the journal's removal is said as well.
TEST_F(Safety, ARecoveryWhoseFolderSyncFailsKeepsItsJournalUntilItIsSynced) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("recovered");
  const QString journal = dir + ".QUILBO.SET.quilbo-journal";
  for (const int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    Put(dir, old);
    ASSERT_EQ(quilbo::testing::BackUpEndedAt(dir, 30), quilbo::testing::kEnded);
    {
      SyncFault fault;
      fault.arm(dir, Kind::Folder, nth);
      try {
        maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
        ADD_FAILURE() << "the failed sync was taken for success";
      } catch (const Failure& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("无法确认已经写入磁盘：%1").arg(SystemErrorText(EIO))))
            << e.text().toStdString();
      }
      EXPECT_EQ(fault.failures(), 1);
    }
    EXPECT_EQ(QFileInfo::exists(journal), nth == 1);
    ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
    EXPECT_EQ(quilbo::testing::Snapshot(dir), old);
  }
}
