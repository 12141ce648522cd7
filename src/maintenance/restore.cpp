#include "maintenance/restore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "ledger/month_closing.h"
#include "ledger/amount_range.h"
#include "ledger/row_writers.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

constexpr int kOwnError = -1;
constexpr int kCurrentYearFiles = 11;
constexpr int kBooksRecordFields = 27;

QString FileNameOf(const CatalogueRow& row) { return row.textName + QStringLiteral(".txt"); }

// The catalogue rows a restore of fileCount files reads: an 11-file folder
// stops before the archive.
std::vector<CatalogueRow> RowsToRead(int fileCount) {
  std::vector<CatalogueRow> rows;
  for (const CatalogueRow& row : ReadCatalogue(db::DbConnection())) {
    if (fileCount == kCurrentYearFiles && row.tableName == u"BT_KANJO") break;
    rows.push_back(row);
  }
  return rows;
}

// The checks of one file beyond its format.
class FileCheck {
 public:
  FileCheck(const CatalogueRow& row, const schema::Table& t) : row_(row) {
    if (row.seqNo > 1) cidAt_ = t.indexOf(QStringLiteral("CID"));
    for (const QString& k : t.key) {
      const int i = t.indexOf(k);
      if (i >= 0 && i < row.fieldCount) keyAt_ << i;
    }
    // Columns the row writer refuses empty.
    const QString member = WriterNameFor(row.seqNo);
    if (const ledger::WriterLayout* layout = ledger::FindWriterLayout(member)) {
      for (int i = 0; i < layout->columnCount() && i < row.fieldCount; ++i)
        if (layout->kinds[i] == ledger::ValueKind::Ng) required_ << i;
    }
  }

  QString operator()(const QStringList& f, qint64 line) {
    if (cidAt_ >= 0 && f[cidAt_] != Run().CurrentCID)
      return QStringLiteral("账套编号“%1”不是现在使用中的账套的编号“%2”。").arg(f[cidAt_], Run().CurrentCID);
    for (int i : required_)
      if (f[i].isEmpty()) return QStringLiteral("第 %1 个字段不能为空。").arg(i + 1);
    if (row_.seqNo == 2) {
      // The restore takes the fiscal year from the books record.
      for (int i : {13, 14})
        if (!dates::FromText(f[i])) return QStringLiteral("第 %1 个字段不是有效的日期。").arg(i + 1);
    }
    if (!keyAt_.isEmpty()) {
      QString key;
      for (int i : keyAt_) key += text::TrimBlanks(f[i]) + QChar(0x1f);
      const auto found = keys_.constFind(key);
      if (found != keys_.cend()) return QStringLiteral("与第 %1 行的记录重复。").arg(*found);
      keys_.insert(key, line);
    }
    ++records_;
    return {};
  }
  qint64 records() const { return records_; }

 private:
  CatalogueRow row_;
  int cidAt_ = -1;
  QList<int> keyAt_;
  QList<int> required_;
  QHash<QString, qint64> keys_;
  qint64 records_ = 0;
};

}  // namespace

QString FileInFolder(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(name);
}

bool check_company(const QString& folder) {
  try {
    RecordFileReader reader(FileInFolder(folder, QStringLiteral("T_002.txt")), RecordFormat{kBooksRecordFields, {}});
    QStringList fields;
    return reader.next(fields) && fields[0] == Run().CurrentCID;
  } catch (const RecordFileError& e) {
    ui::ShowStandardError(kOwnError, e.message(), QStringLiteral("check_company"));
    return false;
  }
}

void CheckBackupFolder(const QString& folder, int fileCount) {
  for (const CatalogueRow& row : RowsToRead(fileCount)) {
    const schema::Table& t = CheckCatalogueRow(row);
    FileCheck check(row, t);
    const QString path = FileInFolder(folder, FileNameOf(row));
    ReadRecordFile(path, FormatOf(t, row.fieldCount), std::ref(check));
    const QString name = QFileInfo(path).fileName();
    if (row.seqNo == 2 && check.records() != 1)
      throw RecordFileError(name, 0, QStringLiteral("应有且只有一条账套信息，实有 %1 条。").arg(check.records()));
    if (row.seqNo == 13 && check.records() > 1)
      throw RecordFileError(name, 0, QStringLiteral("上一年度的账套信息最多一条，实有 %1 条。").arg(check.records()));
  }
}

bool ReplaceTablesFromFolder(const QString& folder, const std::vector<CatalogueRow>& rows, BooksRecordState* state) {
  db::Connection& c = db::DbConnection();
  for (const CatalogueRow& row : rows) {
    const schema::Table& t = CheckCatalogueRow(row);
    if (row.seqNo == 1) c.exec(QStringLiteral("DELETE FROM \"%1\"").arg(t.name));
    else c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?").arg(t.name), {Run().CurrentCID});
    if (!WriteDataToTable(FileInFolder(folder, FileNameOf(row)), t.name, row.seqNo, row.fieldCount, state))
      return false;
  }
  return true;
}

bool MarkYearStale(const QString& fromYM, const QString& toYM) {
  if (!ledger::UpdateTukiSimebi(QStringLiteral("Kanjo"), QStringLiteral("0"), fromYM, toYM)) return false;
  if (!ledger::UpdateTukiSimebi(QStringLiteral("Hojo"), QStringLiteral("0"), fromYM, toYM)) return false;
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {Run().CurrentCID});
  c.exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {Run().CurrentCID});
  return true;
}

bool RestoreSet(const QString& folder, int fileCount, BooksRecordState& state) {
  db::Connection& c = db::DbConnection();
  try {
    db::Transaction tx(c);
    // A false leaves the transaction to roll back.
    if (!ReplaceTablesFromFolder(folder, RowsToRead(fileCount), &state)) return false;
    if (!MarkYearStale(dates::OpeningMonth(dates::MonthOf(state.kisyuDate)), dates::MonthOf(state.kimatuDate)))
      return false;
    ledger::RequireSetAmounts(c, Run().CurrentCID);
    tx.commit();
    return true;
  } catch (const db::DbError& e) {
    ui::ShowStandardError(e.number(), e.text(), QStringLiteral("cmdLoalBack_Click"));
    return false;
  }
}

}  // namespace quilbo::maintenance
