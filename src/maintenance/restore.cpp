#include "maintenance/restore_load.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/amount_range.h"
#include "ledger/row_writers.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_writer.h"
#include "maintenance/books_record_layout.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/record_file.h"
#include "maintenance/year_vectors.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance {

namespace {

constexpr int kCurrentYearFiles = 11;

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

// The days and months a books record's year holds: from the fiscal start
// to the later of the fiscal end and the input end day (the day sheet makes
// vouchers up to that day), its months and its opening month.
struct YearSpan {
  QString first, last, opening;
  bool valid() const { return !first.isEmpty(); }
  bool holdsDay(const QString& d) const { return d >= first && d <= last; }
  bool holdsMonth(const QString& ym) const {
    return ym == opening || (ym.mid(5, 2) != u"00" && ym >= first.left(7) && ym <= last.left(7));
  }
};

using books_record::kInputEnd;
using books_record::kKimatu;
using books_record::kKisyu;

YearSpan SpanOf(const QStringList& books) {
  YearSpan y;
  y.first = text::TrimBlanks(books[kKisyu]);
  y.last = text::TrimBlanks(books[kKimatu]);
  const QString inputEnd = text::TrimBlanks(books.value(kInputEnd));
  if (dates::FromText(inputEnd) && inputEnd > y.last) y.last = inputEnd;
  y.opening = dates::OpeningMonth(y.first);
  return y;
}

// The checks of one file beyond its format.
class FileCheck {
 public:
  FileCheck(const QString& cid, const CatalogueRow& row, const schema::Table& t, SetKind kind, YearSpan* year)
      : cid_(cid), row_(row), year_(year) {
    if (row.seqNo > 1) cidAt_ = t.indexOf(QStringLiteral("CID"));
    for (const QString& k : t.key) {
      const int i = t.indexOf(k);
      if (i >= 0 && i < row.fieldCount) keyAt_ << i;
    }
    // Columns the row writer refuses empty; the exchange files leave some
    // of them empty on purpose.
    const QSet<int> emptied = kind == SetKind::Exchange ? EmptiedFields(row.seqNo) : QSet<int>{};
    const QString member = WriterNameFor(row.seqNo);
    if (const ledger::WriterLayout* layout = ledger::FindWriterLayout(member)) {
      for (int i = 0; i < layout->columnCount() && i < row.fieldCount; ++i)
        if (layout->kinds[i] == ledger::ValueKind::Ng && !emptied.contains(i + 1)) required_ << i;
    }
    // The dated records: voucher and line days, month keys.
    for (int i = 0; i < row.fieldCount; ++i) {
      const schema::Column& col = t.columns[i];
      if (col.kind == schema::Kind::Month) monthAt_ << i;
      else if (col.name == u"SIDAY" || col.name == u"DENDAY") dayAt_ << i;
    }
  }

  QString operator()(const QStringList& f, qint64 line) {
    if (cidAt_ >= 0 && f[cidAt_] != cid_)
      return QStringLiteral("账套编号“%1”不是现在使用中的账套的编号“%2”。").arg(f[cidAt_], cid_);
    for (int i : required_)
      if (f[i].isEmpty()) return QStringLiteral("第 %1 个字段不能为空。").arg(i + 1);
    if (row_.seqNo == 2 || row_.seqNo == 13) {
      // The restore takes the fiscal year from the books record.
      for (int i : {kKisyu, kKimatu})
        if (!dates::FromText(f[i])) return QStringLiteral("第 %1 个字段不是有效的日期。").arg(i + 1);
      if (year_) *year_ = SpanOf(f);
    } else if (year_ && year_->valid()) {
      for (int i : dayAt_)
        if (const QString d = text::TrimBlanks(f[i]); !d.isEmpty() && !year_->holdsDay(d))
          return QStringLiteral("日期 %1 不在账套信息的会计年度（%2～%3）内，文件夹中的文件不是同一次备份的。")
              .arg(d, year_->first, year_->last);
      for (int i : monthAt_)
        if (const QString ym = text::TrimBlanks(f[i]); !ym.isEmpty() && !year_->holdsMonth(ym))
          return QStringLiteral("年月 %1 不是账套信息的会计年度（%2～%3）的月份，文件夹中的文件不是同一次备份的。")
              .arg(ym, year_->first, year_->last);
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
  QString cid_;
  CatalogueRow row_;
  YearSpan* year_;
  int cidAt_ = -1;
  QList<int> keyAt_;
  QList<int> required_;
  QList<int> dayAt_;
  QList<int> monthAt_;
  QHash<QString, qint64> keys_;
  qint64 records_ = 0;
};

// What a folder without a record holds, told by its books record: a
// backup carries the printed fiscal dates ("2000年01月01日") and the name
// as text; the exchange files carry them as four-digit character codes.
SetKind KindByContent(const QString& folder) {
  RecordFileReader reader(FileInFolder(folder, QStringLiteral("T_002.txt")), RecordFormat{books_record::kFieldCount, {}});
  QStringList f;
  if (!reader.next(f)) return SetKind::Backup;
  auto coded = [](const QString& v) {
    if (v.isEmpty() || v.size() % 4 != 0) return false;
    for (QChar ch : v)
      if (ch < u'0' || ch > u'9') return false;
    return true;
  };
  const QString printedStart = f[books_record::kPrintedStart];
  if (!printedStart.isEmpty()) return coded(printedStart) ? SetKind::Exchange : SetKind::Backup;
  return coded(f[books_record::kName]) ? SetKind::Exchange : SetKind::Backup;
}

std::function<void(const QString&)>& LoadHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// The sum the checks read a file with; nullopt when they did not read it.
std::optional<QByteArray> CheckedSumOf(const QString& name, const FileSums& checked) {
  const auto found = checked.constFind(name);
  if (found == checked.cend() || found->isEmpty()) return std::nullopt;
  return *found;
}

// What a load expects of a file the checks did not read: no file's bytes
// have this sum (it is not hex), so such a file is not loaded either.
QByteArray NoFileHasThisSum() { return QByteArrayLiteral("-"); }

// The sum a file read for a load must have, by the checks' sums.
QByteArray LoadSum(const QString& name, const FileSums& checked) {
  return CheckedSumOf(name, checked).value_or(NoFileHasThisSum());
}

// The sum a file read for a check must have: the one its record holds.
FileSum SumFor(const QString& name, const SetRecord* record) {
  FileSum sum;
  if (record) {
    if (const SetRecord::File* f = record->find(name)) sum.expected = f->sha256;
    sum.reason = QStringLiteral("文件的内容与文件记录不符（文件被改动、截短，或来自另一次写入），"
                                "文件夹中的文件不是一次写入的完整的一组。");
  }
  return sum;
}

}  // namespace

void SetBeforeLoadHook(std::function<void(const QString& folder)> hook) { LoadHook() = std::move(hook); }

namespace {
std::function<void()>& CommitHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetAfterCommitHook(std::function<void()> hook) { CommitHook() = std::move(hook); }

void AfterCommit() {
  if (CommitHook()) CommitHook()();
}

void BeforeLoad(const QString& folder) {
  if (LoadHook()) LoadHook()(folder);
}

Result check_company(const QString& cid, const QString& folder, bool& current, const SetRecord* record) {
  current = false;
  try {
    const QString name = QStringLiteral("T_002.txt");
    FileSum sum = SumFor(name, record);
    RecordFileReader reader(FileInFolder(folder, name), RecordFormat{books_record::kFieldCount, {}}, &sum);
    QStringList fields;
    const bool read = reader.next(fields);
    ReadToEnd(reader);
    current = read && fields[books_record::kCid] == cid;
    return {};
  } catch (const RecordFileError& e) {
    return Result::error(kOwnError, e.message(), QStringLiteral("check_company"));
  }
}

QString UncheckedWarning() {
  return QStringLiteral("该文件夹中没有文件记录（由以前的版本或另一版本写入），无法检查其中的文件是否完整、"
                        "是否来自同一次写入。");
}

FolderContents ReadFolderContents(const QString& folder, SetKind wanted, int pickedCount) {
  RecoverInterruptedWrite(folder, FolderRecordName());
  FolderContents out;
  out.record = ReadSetRecord(folder, FolderRecordName());
  QStringList names;
  for (const CatalogueRow& row : ReadCatalogue(db::DbConnection())) names << FileNameOf(row);
  if (out.record) {
    const int count = wanted == SetKind::Backup && out.record->files.size() == size_t(kCurrentYearFiles)
                          ? kCurrentYearFiles
                          : int(names.size());
    CheckFilesAgainstRecord(folder, *out.record, wanted, names.mid(0, count));
    out.fileCount = count;
    return out;
  }
  if (const SetKind held = KindByContent(folder); held != wanted)
    throw RecordFileError(QStringLiteral("T_002.txt"), 0,
                          QStringLiteral("该文件夹中的文件是%1，不是%2。").arg(KindName(held), KindName(wanted)));
  out.fileCount = pickedCount;
  return out;
}

void CheckBackupFolder(const QString& cid, const QString& folder, int fileCount, SetKind kind, const SetRecord* record,
                       FileSums* checked) {
  YearSpan current, archived;
  for (const CatalogueRow& row : RowsToRead(fileCount)) {
    const schema::Table& t = CheckCatalogueRow(row);
    FileCheck check(cid, row, t, kind, row.seqNo < 12 ? &current : &archived);
    const QString path = FileInFolder(folder, FileNameOf(row));
    FileSum sum = SumFor(FileNameOf(row), record);
    const qint64 records = ReadRecordFile(path, FormatOf(t, row.fieldCount), std::ref(check), &sum);
    if (checked) checked->insert(FileNameOf(row), sum.read);
    const QString name = QFileInfo(path).fileName();
    if (record) {
      const SetRecord::File* recorded = record->find(name);
      if (recorded && recorded->records != records)
        throw RecordFileError(name, 0, QStringLiteral("文件有 %1 条记录，文件记录中为 %2 条。").arg(records).arg(recorded->records));
    }
    if (row.seqNo == 2 && check.records() != 1)
      throw RecordFileError(name, 0, QStringLiteral("应有且只有一条账套信息，实有 %1 条。").arg(check.records()));
    if (row.seqNo == 13 && check.records() > 1)
      throw RecordFileError(name, 0, QStringLiteral("上一年度的账套信息最多一条，实有 %1 条。").arg(check.records()));
  }
  // A current-year folder keeps the set's archived year. That archive must be
  // of an earlier year: one of the same year or later (a year-end made after
  // this backup) would make the restored books look like the previous year
  // switched in, and the return to the current year would then load a
  // holding copy that does not belong to them.
  if (kind == SetKind::Backup && fileCount == kCurrentYearFiles && current.valid()) {
    const QVariant archivedKisyu =
        db::DbConnection().scalar(QStringLiteral("SELECT KISYU FROM BT_COMP_MAIN WHERE CID = ?"), {cid});
    const auto archivedStart = archivedKisyu.isNull() ? std::nullopt : dates::FromText(text::TrimBlanks(archivedKisyu.toString()));
    const auto restoredStart = dates::FromText(current.first);
    if (archivedStart && restoredStart && *archivedStart >= *restoredStart)
      throw RecordFileError(QStringLiteral("T_002.txt"), 0,
                            QStringLiteral("该文件夹只有本年度的数据（起始日期 %1），而本账套已结转的上一年度起始于 %2，"
                                           "不早于它。请用含上一年度数据的备份（23个文件）恢复。")
                                .arg(current.first, text::TrimBlanks(archivedKisyu.toString())));
  }
}

BackupNames ReadBackupNames(const QString& folder, const FolderContents& contents) {
  BackupNames names;
  if (contents.record) {
    names.setName = contents.record->setName;
    names.periodStart = contents.record->periodStart;
    names.periodEnd = contents.record->periodEnd;
    names.time = contents.record->time;
    return names;
  }
  try {
    RecordFileReader reader(FileInFolder(folder, QStringLiteral("T_002.txt")), RecordFormat{books_record::kFieldCount, {}});
    QStringList f;
    if (reader.next(f)) {
      names.setName = f[books_record::kName];
      names.periodStart = f[books_record::kKisyu];
      names.periodEnd = f[books_record::kKimatu];
    }
  } catch (const RecordFileError&) {
    // Read and checked before; nothing more to name.
  }
  return names;
}

Result ReplaceTablesFromFolder(const QString& cid, const QString& folder, const std::vector<CatalogueRow>& rows,
                               BooksRecordState* state, const FileSums* checked) {
  db::Connection& c = db::DbConnection();
  for (const CatalogueRow& row : rows) {
    const schema::Table& t = CheckCatalogueRow(row);
    if (row.seqNo == 1) c.exec(QStringLiteral("DELETE FROM \"%1\"").arg(t.name));
    else
      c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?").arg(t.name), {cid});
    const QByteArray sum = checked ? LoadSum(FileNameOf(row), *checked) : QByteArray();
    if (Result written =
            WriteDataToTable(cid, FileInFolder(folder, FileNameOf(row)), t.name, row.seqNo, row.fieldCount, state, sum);
        !written)
      return written;
  }
  return {};
}

Result MarkYearStale(const QString& cid, const QString& fromYM, const QString& toYM) {
  if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("0"), fromYM, toYM); !r)
    return r.markPassedOn();
  if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), fromYM, toYM); !r)
    return r.markPassedOn();
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ?"), {cid});
  c.exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ?"), {cid});
  return {};
}

Result RestoreSet(const QString& cid, const QString& folder, int fileCount, BooksRecordState& state,
                  const FileSums* checked) {
  BeforeLoad(folder);
  db::Connection& c = db::DbConnection();
  const QString procedure = QStringLiteral("cmdLoalBack_Click");
  std::optional<ledger::BooksChange> change;
  try {
    change.emplace(cid, procedure);
    // A failure leaves the change to roll back.
    if (Result replaced = ReplaceTablesFromFolder(cid, folder, RowsToRead(fileCount), &state, checked); !replaced)
      return replaced;
    if (Result stored = StoreArchivedYearVector(cid); !stored) return stored;
    if (Result marked =
            MarkYearStale(cid, dates::OpeningMonth(dates::MonthOf(state.kisyuDate)), dates::MonthOf(state.kimatuDate));
        !marked)
      return marked;
    ledger::RequireSetAmounts(c, cid);
    // The restored books are the current year, whatever year they hold.
    ledger::ClearPreviousYearSwitch(cid);
    change->commit();
    AfterCommit();
    (void)RemoveCurrentYearCopy(Run().AppFolder, cid);
  } catch (const Failure& e) {
    // Result::error tells the file's own troubles: another program holding
    // it (the screen asks to try again once that program is done), or what
    // keeps it from being written.
    if (change && change->tried()) {
      // Rolled back or not, a commit that was tried can have taken effect:
      // the dates follow the books record the database holds, read again.
      change->closeTransaction();
      try {
        ledger::RefreshBooksRecordCopy(cid);
        const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
        if (copy.found) {
          if (const auto kisyu = dates::FromText(copy.kisyu)) state.kisyuDate = *kisyu;
          if (const auto kimatu = dates::FromText(copy.kimatu)) state.kimatuDate = *kimatu;
        }
      } catch (const Failure&) {
        // Unread, the dates stay as they were; the commit's failure is told.
      }
    }
    // The run state follows what is stored, announced; its own failed read
    // adds nothing to the commit's box.
    if (change) static_cast<void>(change->end());
    return Result::error(e, procedure);
  }
  // The run state follows the restored books record, announced once the
  // commit stands.
  return Result().addGoingOn(change->end());
}

namespace {

const QString kStopRestore = QStringLiteral("中止数据恢复处理。");

// The backup files a picked folder holds (T_001.txt to T_023.txt, letter
// case ignored, hidden files not counted), as the file picker lists them.
int BackupFileCount(const QString& folder) {
  QSet<QString> wanted;
  for (int i = 1; i <= 23; ++i) wanted.insert(QStringLiteral("t_%1.txt").arg(i, 3, 10, QLatin1Char('0')));
  int count = 0;
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    if (wanted.contains(name.toLower())) ++count;
  return count;
}

// The folder's contents, read and checked before anything is deleted; what
// is checked is what the load takes (checked). nullopt with the refusal in
// refused.
std::optional<FolderContents> CheckRestoreFolder(const QString& cid, const QString& folder, int fileCount,
                                                 const QString& setName, FileSums& checked, Result& refused) {
  try {
    FolderContents contents = ReadFolderContents(folder, SetKind::Backup, fileCount);
    const SetRecord* record = contents.record ? &*contents.record : nullptr;
    bool current = false;
    Result company = check_company(cid, folder, current, record);
    if (company.isDatabaseInUse()) {
      refused = company;
      return std::nullopt;
    }
    if (!company || !current) {
      refused = company.add(Result::refused(QStringLiteral("要恢复的数据不是现在使用中的") + setName +
                                            QStringLiteral("的数据，\n\n") + kStopRestore));
      return std::nullopt;
    }
    CheckBackupFolder(cid, folder, contents.fileCount, SetKind::Backup, record, &checked);
    return contents;
  } catch (const RecordFileError& e) {
    refused = Result::refused(e.message() + QStringLiteral("\n\n") + kStopRestore);
  } catch (const Failure& e) {
    refused = Result::error(e, QStringLiteral("cmdLoalBack_Click"));
  }
  return std::nullopt;
}

}  // namespace

Result RestoreFromFolder(const QString& cid, const QString& folder, BooksRecordState& state,
                         const RestoreQuestions& questions) {
  // A write the folder holds half-done is put in order before its files are
  // counted: an earlier backup may wait under hidden names.
  try {
    RecoverInterruptedWrite(folder, FolderRecordName());
  } catch (const Failure& e) {
    return Result::refused(e.text());
  }
  // A folder, a pipe or a device under a file's name is said for what it
  // is, not counted as a file missing.
  try {
    RefuseWhatIsNoFile(folder, FolderFileNames());
  } catch (const RecordFileError& e) {
    return Result::refused(e.message() + QStringLiteral("\n\n") + kStopRestore);
  }
  const int fileCount = BackupFileCount(folder);
  if (fileCount != kCurrentYearFiles && fileCount != 23)
    return Result::refused(QStringLiteral("没找到符合条件的数据，") + kStopRestore);

  FileSums checked;
  std::optional<FolderContents> contents;
  // The checks read the books too: while another program holds the file
  // they are asked again, as the load is.
  const Result refused = RetriedWhileInUse(
      [&] {
        questions.working();
        Result why;
        checked = FileSums();
        contents = CheckRestoreFolder(cid, folder, fileCount, questions.setName, checked, why);
        // The books are replaced only after the user has seen what replaces
        // them; nothing is being restored while the question waits.
        questions.waiting();
        return contents ? Result() : why;
      },
      questions.retryWhileInUse);
  if (!contents) return refused;
  if (!questions.replaceBooks(*contents)) return Result::cancelled();

  // What is loaded is what was checked: a file changed while the question
  // was open fails the restore, rolled back.
  const BooksRecordState before = state;
  const Result restored = RetriedWhileInUse(
      [&] {
        questions.working();
        state = before;
        Result r = RestoreSet(cid, folder, contents->fileCount, state, &checked);
        questions.waiting();
        return r;
      },
      questions.retryWhileInUse);
  return restored;
}

}  // namespace quilbo::maintenance
