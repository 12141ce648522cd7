// Backup and restore benchmark: a set with 100,000 journal lines (and rows in
// every other catalogued table) is backed up into a folder and restored from
// it. Each is measured against the plain SQL it rests on, in the same run
// and through the same connection:
//   backup  / a plain read of the same rows (every value)           target <= 2
//   restore / a plain insert of the same rows in one transaction    target <= 3
// The restore includes its reading and checking of every file before the
// transaction.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "ledger/schema.h"
#include "maintenance/DataBackUp.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/restore.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/ui/messages.h"

using namespace quilbo;

namespace {

const QString kSet = QStringLiteral("01");
constexpr int kLines = 100000;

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

// Every catalogued table's rows of the set, every value read.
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

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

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

  // Warm the file cache once, then measure.
  (void)PlainRead();
  QElapsedTimer t;
  t.start();
  const std::vector<TableRows> rows = PlainRead();
  const double readMs = Ms(t);

  maintenance::BackupRequest request;
  request.folder = maintenance::BackupFolder::Chosen;
  request.chosenFolder = folder;
  request.showNotice = false;
  t.start();
  if (!maintenance::DataBackUp(request)) return 1;
  const double backupMs = Ms(t);

  t.start();
  PlainInsert(rows);
  const double insertMs = Ms(t);

  t.start();
  maintenance::CheckBackupFolder(folder, 23);
  maintenance::BooksRecordState state;
  if (!maintenance::RestoreSet(folder, 23, state)) return 1;
  const double restoreMs = Ms(t);

  const qint64 restored = db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?"), {kSet}).toLongLong();
  std::printf("journal lines: %d (restored %lld)\n", kLines, restored);
  std::printf("%-28s %10.1f ms\n", "plain read", readMs);
  std::printf("%-28s %10.1f ms\n", "backup", backupMs);
  std::printf("%-28s %10.1f ms\n", "plain insert", insertMs);
  std::printf("%-28s %10.1f ms\n", "restore (check + write)", restoreMs);
  const double backupRatio = backupMs / readMs;
  const double restoreRatio = restoreMs / insertMs;
  std::printf("backup / plain read: %.2f (target <= 2)  %s\n", backupRatio, backupRatio <= 2 ? "met" : "MISSED");
  std::printf("restore / plain insert: %.2f (target <= 3)  %s\n", restoreRatio, restoreRatio <= 3 ? "met" : "MISSED");
  return restored == kLines ? 0 : 1;
}
