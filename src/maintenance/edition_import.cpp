// The import of the edition exchange: converter_data for every catalogue row
// inside one transaction.
#include <QDir>
#include <optional>
#include <vector>

#include "ledger/amount_range.h"
#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_reader.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "maintenance/year_vectors.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"

namespace quilbo::maintenance {

namespace {

// Voucher numbers are day numbers of the fiscal year; the rate table has
// room for 1,025 of them.
constexpr int kRateTableSize = 1025;

// The picker counts file names without regard to letter case; so does the
// import.
QString FilePath(const QString& folder, const QString& textName) {
  return FileInFolder(folder, textName + QStringLiteral(".txt"));
}

// A row writer shows the database's failure as its box. The failures the
// user can act on (another program holds the file, the file cannot be
// written, the disk is full) are turned back into the failure they were, so
// that the import says them as such instead of the chain of boxes.
void ThrowActionableRefusal(const Result& written) {
  for (const Report& r : written.reports()) {
    if (r.number == kOwnError) continue;
    const db::DbError e(r.number, r.text, false, db::DbConnection().databasePath());
    if (e.isDatabaseFileTrouble()) throw e;
  }
}

struct ImportState {
  const CharacterCodec* codec = nullptr;
  CharacterList list = CharacterList::Japanese;
  QString cid;
  bool convert = false;           // KANCNG "1"
  Result passedOn;                // a refused row's box, shown before the refusal
  Rate chartRate;                 // the opening balances' rate (file T_008)
  std::vector<Rate> rates;        // each voucher's rate by voucher number
  QString carriedClosing;         // closing balance carried between vouchers
  QDate yearStart, yearEnd;       // fiscal year of the books record last read
  QSet<QString> emptyArchive;     // BT_KANJO / BT_KISYUZAN without rows of the set
  ImportOutcome outcome;
};

class RecordConverter {
 public:
  RecordConverter(ImportState& s, RecordFileReader& reader, const CatalogueRow& row, const schema::Table& t)
      : s_(s), reader_(reader), row_(row), t_(t) {}

  void handle(QStringList& f) {
    f_ = &f;
    decodeTexts();
    checkSet();
    switch (row_.seqNo) {
      case 1: updateChart(QStringLiteral("T_KANJO"), 0); return;
      case 12: updateChart(QStringLiteral("BT_KANJO"), 1); return;
      case 8:
      case 19: updateOpeningBalance(); return;
      case 2:
      case 13: booksRecord(); return;
      case 3:
      case 14: voucher(); return;
      case 4:
      case 15: journalLine(); return;
      case 5:
      case 16: monthLabel(); return;
      case 7:
      case 18: dailyAmounts(); return;
      case 9:
      case 20:
        if (s_.convert && !s_.chartRate.isZero()) convert(6, s_.chartRate);
        write();
        return;
      case 6: case 17: case 10: case 21: case 11: case 22: case 23:
        write();
        return;
      default:
        return;  // a catalogue row without a writer: read and dropped
    }
  }

 private:
  QString& field(int k) { return (*f_)[k - 1]; }
  // A code or flag for an update: blanks around it removed, never Null.
  QString text(int k) {
    const QString v = field(k).trimmed();
    return v.isNull() ? QStringLiteral("") : v;
  }

  [[noreturn]] void refuse(const QString& reason) { reader_.reject(reason); }

  QString columnName(int k) const { return t_.columns[k - 1].name; }

  void decodeTexts() {
    QString problem;
    for (int k : CodedFields(row_.seqNo)) {
      if (k > f_->size()) continue;
      std::optional<QString> text = s_.codec->decode(field(k), s_.list, &problem);
      if (!text) refuse(QStringLiteral("第 %1 个字段（%2）：%3。").arg(k).arg(columnName(k), problem));
      field(k) = *text;
    }
  }

  // Every record of a per-set table belongs to the current set.
  void checkSet() {
    if (row_.seqNo == 1) return;
    const int k = t_.indexOf(QStringLiteral("CID")) + 1;
    if (field(k).trimmed() != s_.cid)
      refuse(QStringLiteral("记录属于账套“%1”，不是当前账套“%2”的数据。").arg(field(k), s_.cid));
  }

  Money amount(int k) {
    if (field(k).trimmed().isEmpty()) return Money();
    const std::optional<Money> m = Money::parse(field(k));
    if (!m) refuse(QStringLiteral("第 %1 个字段（%2）“%3”不是金额。").arg(k).arg(columnName(k), field(k)));
    return *m;
  }

  qint64 wholeNumber(int k) {
    if (field(k).trimmed().isEmpty()) return 0;
    bool ok = false;
    const qint64 n = field(k).trimmed().toLongLong(&ok);
    if (!ok) refuse(QStringLiteral("第 %1 个字段（%2）“%3”不是整数。").arg(k).arg(columnName(k), field(k)));
    return n;
  }

  Rate rate(int k) {
    const std::optional<Rate> r = ParseRate(field(k));
    if (!r) refuse(QStringLiteral("第 %1 个字段（%2）的汇率“%3”无效（须为不小于 0 的数）。").arg(k).arg(columnName(k), field(k)));
    return *r;
  }

  QDate date(int k) {
    const std::optional<QDate> d = dates::FromText(field(k).trimmed());
    if (!d) refuse(QStringLiteral("第 %1 个字段（%2）“%3”不是有效的日期。").arg(k).arg(columnName(k), field(k)));
    return *d;
  }

  void convert(int k, Rate r) {
    const std::optional<Money> out = ConvertByRate(amount(k), r);
    if (!out) refuse(QStringLiteral("第 %1 个字段（%2）“%3”按汇率换算后超出了金额的范围。").arg(k).arg(columnName(k), field(k)));
    field(k) = out->toPlainString();
  }

  int voucherIndex(int k) {
    const qint64 n = wholeNumber(k);
    if (n < 0 || n >= kRateTableSize)
      refuse(QStringLiteral("传票号“%1”超出了 0 到 %2 的范围。").arg(field(k)).arg(kRateTableSize - 1));
    return int(n);
  }

  void write() {
    const RowWriter writer = RowWriterFor(row_.seqNo);
    if (!writer) return;
    if (Result r = writer(ledger::RowValues(*f_), t_.name); !r) {
      ThrowActionableRefusal(r);
      s_.passedOn = r.markPassedOn();
      refuse(QStringLiteral("无法写入表“%1”。").arg(t_.name));
    }
  }

  // A chart row of the files that the receiving chart lacks: listed when it
  // carries no opening balance, refused when it does (its amount would be
  // lost).
  void accountMissing(const QString& kocode, Money opening) {
    if (!opening.isZero())
      refuse(QStringLiteral("科目“%1”在本系统的科目表（%2）中不存在，其期初余额 %3 无法导入。")
                 .arg(kocode, t_.name, opening.toPlainString()));
    s_.outcome.missingAccounts << QStringLiteral("%1 %2").arg(t_.name, kocode);
  }

  // A set that has never been carried forward has no archive to update:
  // it receives the incoming rows whole, the names the files leave empty
  // taken from the chart.
  bool receiveWhole(int nameField, int codeField) {
    if (!s_.emptyArchive.contains(t_.name)) return false;
    if (field(nameField).isEmpty()) {
      const QVariant name = db::DbConnection().scalar(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"),
                                                      {text(codeField)});
      if (!name.isNull()) field(nameField) = name.toString();
    }
    write();
    return true;
  }

  // T_KANJO (shift 0) and BT_KANJO (shift 1, CID in front).
  void updateChart(const QString& table, int shift) {
    const int kisyuzan = 18 + shift;
    if (s_.convert && !s_.chartRate.isZero()) convert(kisyuzan, s_.chartRate);
    if (shift && receiveWhole(5, 2)) return;
    const Money opening = amount(kisyuzan);
    QVariantList params = {text(2 + shift), text(11 + shift), text(13 + shift),
                           db::Bind(opening),          text(19 + shift), qlonglong(wholeNumber(23 + shift)),
                           text(24 + shift)};
    QString where = QStringLiteral("KOCODE = ?");
    if (shift) where = QStringLiteral("CID = ? AND KOCODE = ?");
    if (shift) params << s_.cid;
    params << text(1 + shift);
    const int changed = db::DbConnection().exec(
        QStringLiteral("UPDATE \"%1\" SET KMCODE = ?, HOJOSET = ?, SIYOU = ?, KISYUZAN = ?, AICODE = ?, JUN = ?, "
                       "KISYUMKBN = ? WHERE %2")
            .arg(table, where),
        params);
    if (changed == 0) accountMissing(text(1 + shift), opening);
  }

  void updateOpeningBalance() {
    if (s_.convert && !s_.chartRate.isZero()) convert(5, s_.chartRate);
    if (row_.seqNo == 19) {
      field(11) = RateFactor(s_.chartRate).toPlainString();
      if (receiveWhole(4, 2)) return;
    }
    const Money opening = amount(5);
    const int changed = db::DbConnection().exec(
        QStringLiteral("UPDATE \"%1\" SET KMCODE = ?, KISYUZAN = ?, JUN = ?, SIYOU = ?, AICODE = ?, HOJOSET = ?, "
                       "KISYUMKBN = ?, RATE = ? WHERE CID = ? AND KOCODE = ?")
            .arg(t_.name),
        {text(3), db::Bind(opening), qlonglong(wholeNumber(6)), text(7), text(8), text(9), text(10),
         db::Bind(RateFactor(s_.chartRate)), s_.cid, text(2)});
    if (changed == 0) accountMissing(text(2), opening);
  }

  void booksRecord() {
    if (++booksRecords_ > 1) refuse(QStringLiteral("账套信息文件中有多条记录。"));
    const QDate kisyu = date(14), kimatu = date(15);
    const Rate r = rate(27);
    field(20) = dates::PrintedDate(kisyu);
    field(21) = dates::PrintedDate(kimatu);
    if (s_.convert && !r.isZero()) convert(24, r);
    field(27) = RateFactor(r).toPlainString();
    write();
    s_.outcome.dayBaseDate = kisyu;
    s_.yearStart = kisyu;
    s_.yearEnd = kimatu;
    if (row_.seqNo == 2) {
      s_.outcome.kisyuDate = kisyu;
      s_.outcome.kimatuDate = kimatu;
      ledger::RefreshBooksRecordCopy(s_.cid);
    }
  }

  void voucher() {
    const Rate r = rate(9);
    s_.rates[voucherIndex(2)] = r;
    if (s_.convert) {
      if (r.isZero()) {
        field(7) = s_.carriedClosing;
        field(8) = s_.carriedClosing;
      } else {
        convert(7, r);
        convert(8, r);
      }
    }
    field(9) = RateFactor(r).toPlainString();
    s_.carriedClosing = field(8);
    write();
  }

  void journalLine() {
    const Rate r = s_.rates[voucherIndex(1)];
    if (s_.convert && !r.isZero())
      for (int k : {13, 14, 15, 24, 25, 26}) convert(k, r);
    write();
  }

  // Month labels are rebuilt from the month, as every screen writes them.
  void monthLabel() {
    field(3) = dates::MonthLabel(field(2).trimmed());
    if (field(3).isEmpty()) refuse(QStringLiteral("第 2 个字段（INYM）“%1”不是有效的月份。").arg(field(2)));
    write();
  }

  // A day's amount takes the rate of that day's voucher: the voucher number
  // is the day number of the fiscal year. A day outside the fiscal year has
  // no voucher and no rate; an amount there cannot be converted.
  void dailyAmounts() {
    if (s_.convert) {
      const QString month = field(3).trimmed();
      const std::optional<QDate> first = dates::FromText(month + QStringLiteral("/01"));
      if (!first) refuse(QStringLiteral("第 3 个字段（DATEYM）“%1”不是有效的月份。").arg(field(3)));
      for (int d = 1; d <= 31; ++d) {
        const int k = d + 4;
        const QDate day = first->addDays(std::min(d, first->daysInMonth()) - 1);
        if (!s_.yearStart.isValid() || day < s_.yearStart || day > s_.yearEnd) {
          if (!amount(k).isZero())
            refuse(QStringLiteral("%1 的金额 %2 不在会计年度内，无法按汇率换算。").arg(dates::ToText(day), field(k)));
          continue;
        }
        const qint64 index = s_.yearStart.daysTo(day) + 1;
        if (index >= kRateTableSize) refuse(QStringLiteral("%1 超出了汇率表的范围。").arg(dates::ToText(day)));
        const Rate r = s_.rates[size_t(index)];
        if (!r.isZero()) convert(k, r);
      }
    }
    const RowWriter writer = RowWriterFor(row_.seqNo);
    if (Result r = writer(ledger::RowValues(*f_), t_.name); !r) {
      ThrowActionableRefusal(r);
      s_.passedOn = r.markPassedOn();
      refuse(QStringLiteral("科目“%1”的 %2 月日计金额重复。").arg(field(2), field(3)));
    }
  }

  ImportState& s_;
  RecordFileReader& reader_;
  const CatalogueRow& row_;
  const schema::Table& t_;
  QStringList* f_ = nullptr;
  int booksRecords_ = 0;
};

// The sum a file of the folder must have when it is loaded: the one its
// check read.
FileSum CheckedSum(const FileSums& checked, const QString& textName) {
  const QByteArray sum = checked.value(textName + QStringLiteral(".txt"));
  return FileSum{sum.isEmpty() ? QByteArray("-") : sum, {}, {}};
}

// get_rate: the rate of the first opening-balance record (file T_008).
Rate OpeningBalanceRate(const QString& folder, const FileSums& checked) {
  FileSum sum = CheckedSum(checked, QStringLiteral("T_008"));
  RecordFileReader reader(FilePath(folder, QStringLiteral("T_008")), FormatOf(schema::Require(u"T_KISYUZAN"), 11), &sum);
  QStringList f;
  if (!reader.next(f)) return Rate();
  const std::optional<Rate> r = ParseRate(f[10]);
  if (!r) reader.reject(QStringLiteral("第 11 个字段（RATE）的汇率“%1”无效（须为不小于 0 的数）。").arg(f[10]));
  ReadToEnd(reader);
  return *r;
}

void ConvertFile(ImportState& s, const QString& folder, const CatalogueRow& row, const schema::Table& t,
                 const FileSums& checked) {
  FileSum sum = CheckedSum(checked, row.textName);
  RecordFileReader reader(FilePath(folder, row.textName), FormatOf(t, row.fieldCount), &sum);
  RecordConverter converter(s, reader, row, t);
  QStringList fields;
  while (reader.next(fields)) converter.handle(fields);
}

// The exchange-rate flag KANCNG of the folder's books record, or nullopt
// when the record is not the current set's. The file is read whole into
// sum (with an expected sum, one it must hold). Throws RecordFileError when
// the file cannot be read.
std::optional<QString> CurrentSetKancng(const QString& cid, const QString& folder, FileSum& sum) {
  RecordFileReader reader(FilePath(folder, QStringLiteral("T_002")), FormatOf(schema::Require(u"T_COMP_MAIN"), 27), &sum);
  QStringList f;
  const bool read = reader.next(f);
  ReadToEnd(reader);
  if (!read || f[0].trimmed() != cid) return std::nullopt;
  return f[17].trimmed();
}

// The sum the folder's record gives T_002.txt, to read it against.
FileSum RecordedBooksSum(const std::optional<SetRecord>& record) {
  FileSum sum;
  if (record) {
    const SetRecord::File* f = record->find(QStringLiteral("T_002.txt"));
    if (!f) throw RecordFileError(QStringLiteral("T_002.txt"), 0,
                                  QStringLiteral("文件记录中没有这个文件，文件夹中的文件不是一次写入的完整的一组。"));
    sum.expected = f->sha256;
    sum.reason = QStringLiteral("文件的内容与文件记录不符（文件被改动、截短，或来自另一次写入），"
                                "文件夹中的文件不是一次写入的完整的一组。");
  }
  return sum;
}

}  // namespace

Result CheckCompany(const QString& cid, const QString& folder, bool& current, QString* kancng) {
  current = false;
  try {
    // Nothing is read from a folder a write left half-done, nor past its
    // record: first the folder is put in order, then T_002 is read as recorded.
    RecoverInterruptedWrite(folder, FolderRecordName());
    FileSum sum = RecordedBooksSum(ReadSetRecord(folder, FolderRecordName()));
    const std::optional<QString> flag = CurrentSetKancng(cid, folder, sum);
    if (!flag) return {};
    current = true;
    if (kancng) *kancng = *flag;
    return {};
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("check_company"));
  }
}

QString ImportNotice(const ImportOutcome& outcome) {
  QString notice = QStringLiteral("日文版数据导入成功！");
  if (!outcome.missingAccounts.isEmpty())
    notice += QStringLiteral("\n\n以下科目在本系统的科目表中不存在，没有导入（均无期初余额）：\n") +
              outcome.missingAccounts.join(QLatin1Char('\n'));
  return notice;
}

Result ImportEditionFiles(const QString& cid, const QString& folder, CharacterList list, ImportOutcome* outcome,
                          const UncheckedQuestion& askUnchecked) {
  QString procedure = QStringLiteral("cmdConverter_Click");
  ImportState s;
  std::optional<ledger::BooksChange> change;
  try {
    db::Connection& c = db::DbConnection();
    const CharacterCodec codec(ledger::ReadCharacterTable(c));
    s.codec = &codec;
    s.list = list;
    s.cid = cid;
    // Before anything is read: a write the folder holds half-done is
    // finished or undone and the folder is one complete set of exchange
    // files (by its record, or by its content when it has none).
    const FolderContents contents = ReadFolderContents(folder, SetKind::Exchange, 23);
    procedure = QStringLiteral("check_company");
    FileSum booksSum = RecordedBooksSum(contents.record);
    const std::optional<QString> kancng = CurrentSetKancng(s.cid, folder, booksSum);
    if (!kancng) throw Failure(kOwnError, QStringLiteral("文件 T_002.txt 的账套信息不是当前账套的数据。"));
    procedure = QStringLiteral("cmdConverter_Click");
    s.convert = *kancng == QStringLiteral("1");
    s.rates.assign(kRateTableSize, Rate());

    // Every file is read through: set, keys, the year of every dated record;
    // what is loaded after is what was read here, byte for byte.
    if (!contents.record && askUnchecked && !askUnchecked(UncheckedWarning())) return Result::cancelled();
    FileSums checked;
    CheckBackupFolder(s.cid, folder, contents.fileCount, SetKind::Exchange,
                      contents.record ? &*contents.record : nullptr, &checked);
    // The rate flag was read from those same bytes.
    if (booksSum.read != checked.value(QStringLiteral("T_002.txt")))
      throw RecordFileError(QStringLiteral("T_002.txt"), 0, ChangedSinceCheck());
    BeforeLoad(folder);
    for (const char* table : {"BT_KANJO", "BT_KISYUZAN"})
      if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE CID = ?").arg(QLatin1String(table)), {s.cid}).toLongLong() == 0)
        s.emptyArchive.insert(QLatin1String(table));

    change.emplace(s.cid, procedure);
    bool rateRead = false;
    for (const CatalogueRow& row : ReadCatalogue(c)) {
      const schema::Table& t = CheckCatalogueRow(row);
      const bool chart = row.seqNo == 1 || row.seqNo == 8 || row.seqNo == 12 || row.seqNo == 19;
      if (!chart) c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?").arg(t.name), {s.cid});
      // The previous year's vouchers start a rate table of their own.
      if (row.seqNo == 12) s.rates.assign(kRateTableSize, Rate());
      s.carriedClosing.clear();
      procedure = QStringLiteral("converter_data");
      // The rows that use the opening balances' rate; the file T_008 is the
      // same for all of them, so it is read once, before the first.
      for (int chartRow : {1, 8, 9, 12, 19, 20})
        if (row.seqNo == chartRow && !rateRead) {
          procedure = QStringLiteral("get_rate");
          s.chartRate = OpeningBalanceRate(folder, checked);
          rateRead = true;
          procedure = QStringLiteral("converter_data");
        }
      ConvertFile(s, folder, row, t, checked);
      procedure = QStringLiteral("cmdConverter_Click");
    }
    if (!s.outcome.kisyuDate.isValid())
      throw Failure(kOwnError, QStringLiteral("文件 T_002.txt 中没有账套信息。"));

    // The archive came with the files: the stored vector becomes the one of
    // the year it holds, as after a restore.
    if (Result stored = StoreArchivedYearVector(s.cid); !stored) {
      ThrowActionableRefusal(stored);
      return stored;
    }
    // Every month of the imported year is recalculated on the next request.
    if (Result marked = MarkYearStale(s.cid, dates::OpeningMonth(dates::MonthOf(s.outcome.kisyuDate)),
                                      dates::MonthOf(s.outcome.kimatuDate));
        !marked) {
      ThrowActionableRefusal(marked);
      throw Failure::reported(marked);  // UpdateTukiSimebi's box: rolled back, passed on
    }
    ledger::RequireSetAmounts(c, s.cid);
    // The imported books are the current year, whatever year they hold.
    ledger::ClearPreviousYearSwitch(s.cid);
    change->commit();
    (void)RemoveCurrentYearCopy(Run().AppFolder, s.cid);
    if (outcome) *outcome = s.outcome;
  } catch (const RecordFileError& e) {
    Result failed = s.passedOn;
    return failed.addError(kOwnError, e.message(), procedure);
  } catch (const Failure& e) {
    // Rolled back; a commit that was tried may have taken effect: the run
    // state follows what is stored, announced (its own failed read adds
    // nothing to the commit's box). A file another program holds: the
    // screen asks to try again. A file that cannot be written, a full disk,
    // an I/O error: said in words the user can act on (Result::error).
    if (change) static_cast<void>(change->end());
    return Result::error(e, procedure);
  }
  // The run state follows the imported books record, announced once the
  // commit stands.
  return Result().addGoingOn(change->end());
}

Result ImportEditionRetrying(const QString& cid, const QString& folder, CharacterList list,
                             const EditionImportQuestions& questions, ImportOutcome* outcome) {
  UncheckedQuestion ask;
  if (questions.readUnchecked)
    ask = [&](const QString& warning) {
      questions.waiting();
      if (!questions.readUnchecked(warning)) return false;
      questions.resumed();
      return true;
    };
  ImportOutcome imported;
  const Result result = RetriedWhileInUse(
      [&] {
        questions.working();
        Result r = ImportEditionFiles(cid, folder, list, &imported, ask);
        questions.waiting();
        return r;
      },
      questions.retryWhileInUse);
  if (result && outcome) *outcome = imported;
  return result;
}

namespace {

const QString kStopImport = QStringLiteral("中止日文版数据导入处理。");

// The folder holds the 23 exchange files, T_001.txt to T_023.txt (the
// backup's own names, letter case ignored, hidden files not counted), as
// the file picker lists them, and nothing else of those names.
bool HoldsTheExchangeFiles(const QString& folder) {
  QSet<QString> wanted;
  for (int i = 1; i <= 23; ++i) wanted.insert(QStringLiteral("t_%1.txt").arg(i, 3, 10, QLatin1Char('0')));
  int count = 0;
  QSet<QString> found;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    const QString lower = name.toLower();
    if (!wanted.contains(lower)) continue;
    ++count;
    found.insert(lower);
  }
  return count == wanted.size() && found.size() == wanted.size();
}

}  // namespace

Result ImportEditionFromFolder(const QString& cid, const QString& folder, CharacterList list,
                               const EditionImportQuestions& questions, ImportOutcome* outcome) {
  // A write the folder holds half-done is put in order before its files are
  // counted: the earlier files may wait under hidden names.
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
    return Result::refused(e.message() + QStringLiteral("\n\n") + kStopImport);
  }
  if (!HoldsTheExchangeFiles(folder)) return Result::refused(QStringLiteral("没找到符合条件的数据，") + kStopImport);
  // Importing over a switched-in previous year would overwrite that year and
  // strand the current year's copy kept for the return.
  if (!Run().NowYearLoaded)
    return Result::refused(
        QStringLiteral("现在使用的是上一年度的数据，不能导入。请先返回本年度，再进行日文版数据导入处理。"));
  bool current = false;
  // The books record read while another program holds the file: asked
  // again, as the import itself is.
  Result company = RetriedWhileInUse([&] { return CheckCompany(cid, folder, current); },
                                     [&] {
                                       questions.waiting();
                                       if (!questions.retryWhileInUse()) return false;
                                       questions.working();
                                       return true;
                                     });
  if (company.isCancelled()) return company;
  if (!company || !current)
    return company.add(Result::refused(QStringLiteral("要导入的数据不是现在使用中的") + questions.setName +
                                       QStringLiteral("的数据，\n\n") + kStopImport));
  return ImportEditionRetrying(cid, folder, list, questions, outcome);
}

}  // namespace quilbo::maintenance
