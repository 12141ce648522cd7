// Backup and restore benchmark: a set with 100,000 journal lines (and rows in
// every other catalogued table) is backed up into a folder and restored from
// it. Each is measured against the plain SQL it rests on, in the same run
// and through the same connection, every figure the median of
// bench::Rounds() rounds:
//   backup  / a streaming plain read of the same rows (every value)  target <= 2
//   restore (as its screen runs it) / a plain insert of the same rows in one transaction  target <= 3
// and the peak resident memory of the process while backing up (target
// <= 200 MB at any size). The restore is timed as its screen runs it, through
// the same public steps in the same order: the folder's recovery, its set
// record and every file's SHA-256 checksum, the set check, the reading and
// checking of every record, then the write in one transaction.
// QUILBO_BENCH_LINES sets the number of lines (1000000 measures the backup's
// memory at a million lines by hand).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_writer.h"
#include "maintenance/restore_load.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("01");
int Lines() {
  const int n = qEnvironmentVariableIntValue("QUILBO_BENCH_LINES");
  return n > 0 ? n : 100000;
}
const int kLines = Lines();

void FillLines() {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  c.exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('01', '00001', '00001', '2000/01/01', '2000/01/01', '1', 0, 0, 0)"));
  c.exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('01', '001', '购入 文具，纸张')"));
  bench::JournalLineBatch batch(c);
  for (int i = 0; i < kLines; ++i) {
    const QVariant amount = db::Bind(Money::fromRaw(-(i % 9973) * 12345LL));
    batch.row() << QStringLiteral("%1").arg(i / 100 + 1, 5, 10, QLatin1Char('0'))
                << QStringLiteral("%1").arg(i % 100 + 1, 3, 10, QLatin1Char('0')) << kSet << QStringLiteral("2000/03/15")
                << QStringLiteral("2000/03") << QStringLiteral("1");
    for (const char* side : {"004", "120"}) {
      batch.row() << QString::fromLatin1(side) << QStringLiteral("") << QStringLiteral("") << QStringLiteral("0") << QStringLiteral("")
                  << db::Bind(Money()) << db::Bind(Money()) << db::Bind(Money()) << amount << QStringLiteral("120")
                  << QStringLiteral("");
    }
    batch.row() << QStringLiteral("001") << QStringLiteral("现金, 银行 存款 %1").arg(i) << QStringLiteral("");
    batch.add();
  }
  batch.flush();
  t.commit();
}

struct TableRows {
  const schema::Table* table;
  int fieldCount;
  bool perSet;
  std::vector<QVariantList> rows;
};

// Every catalogued table's rows of the set, every value read and none kept:
// what the backup's own read has to do at least.
void StreamingRead() {
  db::Connection& c = db::DbConnection();
  qint64 seen = 0;
  for (const maintenance::CatalogueRow& row : maintenance::ReadCatalogue(c)) {
    const schema::Table& t = maintenance::CheckCatalogueRow(row);
    const bool perSet = row.seqNo > 1;
    db::Reader r = c.stream(QStringLiteral("SELECT * FROM \"%1\"%2").arg(t.name, perSet ? QStringLiteral(" WHERE CID = ?") : QString()),
                            perSet ? QVariantList{kSet} : QVariantList{});
    while (r.next())
      for (int i = 0; i < row.fieldCount; ++i) seen += !r.value(i).isNull();
  }
  if (seen == 0) qFatal("streaming read saw nothing");
}

// Every catalogued table's rows of the set, every value read and kept (for
// the plain insert).
std::vector<TableRows> PlainRead() {
  db::Connection& c = db::DbConnection();
  std::vector<TableRows> out;
  for (const maintenance::CatalogueRow& row : maintenance::ReadCatalogue(c)) {
    const schema::Table& t = maintenance::CheckCatalogueRow(row);
    TableRows tr{&t, row.fieldCount, row.seqNo > 1, {}};
    db::Reader r = c.read(QStringLiteral("SELECT * FROM \"%1\"%2").arg(t.name, tr.perSet ? QStringLiteral(" WHERE CID = ?") : QString()),
                          tr.perSet ? QVariantList{kSet} : QVariantList{});
    while (r.next()) {
      QVariantList values;
      for (int i = 0; i < row.fieldCount; ++i) values << r.value(i);
      tr.rows.push_back(std::move(values));
    }
    out.push_back(std::move(tr));
  }
  return out;
}

void PlainInsert(const std::vector<TableRows>& tables) {
  db::Connection& c = db::DbConnection();
  db::Transaction tx(c);
  for (const TableRows& tr : tables) {
    if (tr.perSet) c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?").arg(tr.table->name), {kSet});
    else c.exec(QStringLiteral("DELETE FROM \"%1\"").arg(tr.table->name));
    QStringList marks;
    for (int i = 0; i < tr.table->columnCount(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(tr.table->name, marks.join(u","));
    for (const QVariantList& values : tr.rows) c.exec(sql, values);
  }
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  bench::OpenFreshDatabase(dir);
  ui::SetPresenter([](const ui::MessageRequest& r) {
    std::fprintf(stderr, "%s\n", qPrintable(r.text));
    return r.defaultButton;
  });
  Run().CurrentCID = kSet;
  Run().NowYearLoaded = true;
  FillLines();
  const QString folder = dir.filePath(QStringLiteral("backup")) + u'/';
  QDir().mkpath(folder);

  const int rounds = bench::Rounds();
  // Warm the file cache once, then measure.
  StreamingRead();
  std::vector<double> read, backup, insert, restore;
  for (int i = 0; i < rounds; ++i) read.push_back(bench::TimeMs(StreamingRead));
  const double readMs = bench::Median(read);

  maintenance::BackupRequest request;
  request.folder = maintenance::BackupFolder::Chosen;
  request.chosenFolder = folder;
  request.showNotice = false;
  const double before = bench::ResidentMb();
  bench::ResetPeakResident();
  for (int i = 0; i < rounds; ++i)
    backup.push_back(bench::TimeMs([&] {
      if (!maintenance::DataBackUp(quilbo::Run().CurrentCID, request)) std::exit(1);
    }));
  const double backupMs = bench::Median(backup);
  const double peak = bench::PeakResidentMb();
  std::printf("backup of %d lines: resident before %.0f MB, peak while backing up %.0f MB\n", kLines, before, peak);
  std::fflush(stdout);

  const std::vector<TableRows> rows = PlainRead();
  for (int i = 0; i < rounds; ++i) {
    insert.push_back(bench::TimeMs([&] { PlainInsert(rows); }));
    restore.push_back(bench::TimeMs([&] {
      // What runBackUp's restore does once the folder is picked, but for
      // its question, answered Yes.
      const maintenance::FolderContents contents =
          maintenance::ReadFolderContents(folder, maintenance::SetKind::Backup, 23);
      if (!contents.record) qFatal("the backup has no set record: its checksums would not be checked");
      bool current = false;
      if (!maintenance::check_company(quilbo::Run().CurrentCID, folder, current, &*contents.record) || !current)
        std::exit(1);
      maintenance::FileSums checked;
      maintenance::CheckBackupFolder(quilbo::Run().CurrentCID, folder, contents.fileCount, maintenance::SetKind::Backup,
                                     &*contents.record, &checked);
      maintenance::BooksRecordState state;
      // The load compares what it reads with the bytes checked, as the screen's does.
      if (!maintenance::RestoreSet(quilbo::Run().CurrentCID, folder, contents.fileCount, state, &checked)) std::exit(1);
    }));
  }
  const double insertMs = bench::Median(insert), restoreMs = bench::Median(restore);

  const qint64 restored = db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?"), {kSet}).toLongLong();
  std::printf("journal lines: %d (restored %lld)\n", kLines, restored);
  std::printf("%-28s %10.1f ms\n", "streaming plain read", readMs);
  std::printf("%-28s %10.1f ms\n", "backup", backupMs);
  std::printf("%-28s %10.1f ms\n", "plain insert", insertMs);
  std::printf("%-28s %10.1f ms\n", "restore as the screen runs it (record and SHA-256 check, record check, write)", restoreMs);
  const double backupRatio = backupMs / readMs;
  const double restoreRatio = restoreMs / insertMs;
  std::printf("backup / plain read: %.2f (target <= 2)  %s\n", backupRatio, backupRatio <= 2 ? "met" : "MISSED");
  std::printf("restore as the screen runs it / plain insert: %.2f (target <= 3)  %s\n", restoreRatio, restoreRatio <= 3 ? "met" : "MISSED");
  const bool memory = bench::Target("backup peak resident MB", peak, 200);
  return restored == kLines && backupRatio <= 2 && restoreRatio <= 3 && memory ? 0 : 1;
}
