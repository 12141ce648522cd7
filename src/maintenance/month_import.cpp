#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

#include "entry/day_vouchers.h"
#include "ledger/amount_range.h"
#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/file_set.h"
#include "maintenance/month_files.h"
#include "maintenance/month_files_internal.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "maintenance/year_end.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance {

using namespace month_files;

namespace {

const QString kImportProcedure = QStringLiteral("cmdStr_Click");

QString FieldAt(const QStringList& f, int i) { return text::TrimBlanks(f.value(i)); }

// What the records are compared with.
struct ImportContext {
  QString cid;
  MonthChoice month;
  QString kisyu, kimatu;               // the loaded books record's fiscal year
  YearDays year;                       // the days that belong to it
  bool closed = false;                 // a closed year switched in: its days end at its fiscal end
  QString cashAccount;                 // its AICODE
  QHash<QString, QString> voucherDays;  // DENCODE -> DENDAY of the set's vouchers
};

ImportContext ReadContext(const QString& cid, db::Connection& c, const MonthChoice& month) {
  ImportContext ctx;
  ctx.cid = cid;
  ctx.month = month;
  const ledger::BooksRecordCopy books = ReadBooks(cid);
  ctx.kisyu = text::TrimBlanks(books.kisyu);
  ctx.kimatu = text::TrimBlanks(books.kimatu);
  ctx.cashAccount = text::TrimBlanks(books.aicode);
  ctx.year = YearDaysOf(books);
  // The previous year switched in has been carried forward: the days after
  // its fiscal end are the current year's, up to its input end day or not.
  // A line of such a day loaded here would count in the closed year's
  // figures and, at the return, in the current year's opening balances.
  if (ledger::PreviousYearSwitchedIn(ctx.cid)) {
    ctx.closed = true;
    ctx.year.last = ctx.kimatu;
  }
  db::Reader r = c.read(QStringLiteral("SELECT DENCODE, DENDAY FROM T_SIWAKE WHERE CID = ?"), {ctx.cid});
  while (r.next()) ctx.voucherDays.insert(text::TrimBlanks(r.text(0)), text::TrimBlanks(r.text(1)));
  return ctx;
}

// What the line records met so far leave to check: their keys, and the
// days after a closed year's end (refused together once all are read).
struct LinesMet {
  QSet<QString> keys;
  QSet<QString> afterClosedEnd;
};

// Why a line record cannot be imported; empty when it can.
// The reader has checked the field count and the kinds of the fields.
QString CheckLine(const QStringList& f, const ImportContext& ctx, LinesMet& met) {
  const QString cid = FieldAt(f, CID);
  if (cid != ctx.cid) return QStringLiteral("账套编号“%1”不是当前账套“%2”。").arg(cid, ctx.cid);
  const QString day = FieldAt(f, SIDAY);
  if (!dates::FromText(day)) return QStringLiteral("日期“%1”不正确。").arg(day);
  if (ctx.closed && day > ctx.year.last) met.afterClosedEnd.insert(day);
  else if (day < ctx.year.first || day > ctx.year.last)
    return QStringLiteral("日期 %1 不在本会计年度（%2～%3）内。").arg(day, ctx.year.first, ctx.year.last);
  const QString ym = FieldAt(f, DATEYM);
  if (ym != day.left(7)) return QStringLiteral("年月“%1”与日期 %2 不符。").arg(ym, day);
  if (!ctx.month.wholeYear() && ym != ctx.month.key)
    return QStringLiteral("不是所选月份 %1 的数据。").arg(dates::MonthLabel(ctx.month.key));
  const QString dencode = FieldAt(f, DENCODE), denmeno = FieldAt(f, DENMENO);
  if (dencode.isEmpty() || denmeno.isEmpty()) return QStringLiteral("没有凭证号或行号。");
  const QString key = dencode + QLatin1Char('/') + denmeno;
  if (met.keys.contains(key)) return QStringLiteral("凭证 %1 的第 %2 行重复。").arg(dencode, denmeno);
  met.keys.insert(key);
  if (auto it = ctx.voucherDays.constFind(dencode); it != ctx.voucherDays.constEnd() && *it != day)
    return QStringLiteral("凭证 %1 的日期是 %2，与该行的日期 %3 不符。").arg(dencode, *it, day);
  return {};
}

enum BooksField { KISYU = 13, KIMATU = 14 };

QString CheckBooks(const QStringList& f, const ImportContext& ctx) {
  const QString cid = text::TrimBlanks(f.value(0));
  if (cid != ctx.cid) return QStringLiteral("账套编号“%1”不是当前账套“%2”。").arg(cid, ctx.cid);
  // A month holds other days in another year (a year that begins in the
  // middle of a month shares that month with the year before): the pair
  // replaces the month's lines of its own year only.
  const QString kisyu = FieldAt(f, KISYU), kimatu = FieldAt(f, KIMATU);
  if (kisyu != ctx.kisyu || kimatu != ctx.kimatu) {
    const QString what = ctx.month.wholeYear() ? QStringLiteral("这对文件是 %1～%2 会计年度的数据").arg(kisyu, kimatu)
                                               : QStringLiteral("这对文件是 %1～%2 会计年度的 %3 的数据")
                                                     .arg(kisyu, kimatu, dates::MonthLabel(ctx.month.key));
    return what + QStringLiteral("，当前载入的是 %1～%2 会计年度，不能恢复到这个年度。").arg(ctx.kisyu, ctx.kimatu);
  }
  return {};
}

// The database's refusal that the screen tells in its own words: another
// program holding the file (the screen asks to try again), a file that
// cannot be written or a full disk (named as the user can mend it);
// nothing for any other failure.
std::optional<Result> FileTrouble(const Failure& e) {
  if (!e.isDatabaseFileTrouble()) return std::nullopt;
  return Result::error(e, kImportProcedure);
}

// The same for a routine that reports the database's refusal in its own
// box (a row writer): the box carries the database's number and text.
std::optional<Result> FileTrouble(const Result& r) {
  if (r.ok()) return std::nullopt;
  for (const Report& box : r.reports())
    if (std::optional<Result> trouble =
            FileTrouble(db::DbError(box.number, box.text, false, db::DbConnection().databasePath())))
      return trouble;
  return std::nullopt;
}

// A routine's failure with its boxes added to result; the database's
// refusal of the file in the screen's own words instead. False when w
// failed.
bool Wrote(const Result& w, Result& result) {
  if (std::optional<Result> trouble = FileTrouble(w)) result = *trouble;
  else result.add(w);
  return w.ok();
}

// The pair's two files, and what each must sum to when read.
struct PairFiles {
  QString books, lines;
  FileSum booksSum, lineSum;
};

// The pair is checked against its record before anything else. A refusal
// or the user's No stops the import (nothing has changed).
std::optional<Result> CheckPair(db::Connection& c, const QString& folder, const ImportContext& ctx,
                                const UncheckedQuestion& askUnchecked, PairFiles& pair) {
  const QString lineName = LineFileName(ctx.cid, ctx.month);
  const QString booksName = BooksFileName(ctx.cid, ctx.month);
  const QString recordName = MonthRecordName(lineName);
  RecoverInterruptedWrite(folder, recordName);
  pair.books = FileInFolder(folder, booksName);
  pair.lines = FileInFolder(folder, lineName);
  // Each file is read once, by RWdata; with a record, what is read must be
  // the bytes recorded, or the transaction rolls back.
  if (const std::optional<SetRecord> record = ReadSetRecord(folder, recordName)) {
    CheckFilesAgainstRecord(folder, *record, SetKind::Month, {lineName, booksName});
    if (ExportRunUnfinished(c, record->run)) {
      return Result::refused(QStringLiteral("文件“%1”是一次没有完成的单月数据表备份写下的，其中的数据没有标记为已备份。\n"
                                            "请重新进行这个月份的单月数据表备份后再恢复。")
                                 .arg(lineName));
    }
    pair.booksSum.expected = record->find(booksName)->sha256;
    pair.lineSum.expected = record->find(lineName)->sha256;
  } else if (askUnchecked && !askUnchecked(UncheckedWarning())) {
    return Result::cancelled();
  }
  BeforeLoad(folder);
  for (const QString& p : {pair.books, pair.lines}) {
    if (QFileInfo(p).isFile() && QFileInfo(p).size() == 0) {
      return Result::refused(QStringLiteral("File is NULL"), QStringLiteral("Warning"));
    }
  }
  return std::nullopt;
}

// RWdata: the books file's one record, checked as its row writer takes it
// and kept nowhere (the set's working copy follows the stored record after
// the lines), then the lines into the staging table, every record checked
// as it is read; nothing of the set's own lines is touched before both
// files have passed. False when a routine failed (its boxes in result).
bool RWdata(db::Connection& c, PairFiles& pair, const ImportContext& ctx, Result& result) {
  c.exec(QStringLiteral("DELETE FROM T_SIMEISAI_FUKYU"));
  {
    RecordFileReader reader(pair.books, FormatOf(schema::Require(u"T_COMP_MAIN"), kBooksFields), &pair.booksSum);
    QStringList f;
    int records = 0;
    while (reader.next(f)) {
      if (++records > 1) reader.reject(QStringLiteral("账套信息文件只能有一条记录。"));
      if (const QString why = CheckBooks(f, ctx); !why.isEmpty()) reader.reject(why);
      if (!Wrote(ledger::CheckRow(*ledger::FindWriterLayout(QStringLiteral("WriteCompanyTable")), ledger::RowValues(f),
                                  QStringLiteral("WK_COMPANY")),
                 result))
        return false;
    }
  }
  RecordFileReader reader(pair.lines, FormatOf(schema::Require(u"T_SI_MEISAI"), kLineFields), &pair.lineSum);
  QStringList f;
  LinesMet met;
  while (reader.next(f)) {
    if (const QString why = CheckLine(f, ctx, met); !why.isEmpty()) reader.reject(why);
    if (!Wrote(ledger::WriteSiMeisaiTable(ledger::RowValues(f), QStringLiteral("T_SIMEISAI_FUKYU")), result)) return false;
  }
  if (!met.afterClosedEnd.isEmpty()) {
    QStringList days(met.afterClosedEnd.begin(), met.afterClosedEnd.end());
    days.sort();
    throw RecordFileError(QFileInfo(pair.lines).fileName(), 0,
                          QStringLiteral("有上一年度结束日 %1 之后以下日期的数据：\r\n%2\r\n"
                                         "上一年度已经结转，这些日期属于本年度，不能恢复到上一年度。\r\n"
                                         "请返回本年度后，在本年度输入这些日期的凭证。")
                              .arg(ctx.kimatu, days.join(QStringLiteral("、"))));
  }
  return true;
}

// The month's lines make way for the staged ones: those of the year's
// days alone, which are all the file can hold. Returns the months whose
// day amounts follow the new lines: the fiscal months and every month of a
// line replaced or brought in (days up to the input end day may lie past
// the fiscal end).
QStringList ClearMonthLines(db::Connection& c, const ImportContext& ctx) {
  const MonthChoice& month = ctx.month;
  QString where = QStringLiteral("CID = ? AND COALESCE(SIDAY, '') <> '' AND SIDAY BETWEEN ? AND ?");
  QVariantList params{ctx.cid, ctx.year.first, ctx.year.last};
  if (!month.wholeYear()) {
    where += QStringLiteral(" AND DATEYM = ?");
    params << month.key;
  }
  QStringList months = month.wholeYear() ? ledger::FiscalMonths(ctx.kisyu.left(7), ctx.kimatu.left(7))
                                         : QStringList{month.key};
  if (month.wholeYear()) {
    db::Reader r = c.read(QStringLiteral("SELECT DISTINCT DATEYM FROM T_SI_MEISAI WHERE %1 UNION "
                                         "SELECT DISTINCT DATEYM FROM T_SIMEISAI_FUKYU").arg(where),
                          params);
    while (r.next())
      if (const QString ym = text::TrimBlanks(r.text(0)); !ym.isEmpty() && !months.contains(ym)) months << ym;
    months.sort();
  }
  c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE %1").arg(where), params);
  return months;
}

// The staged lines in key order, each as its 31 field texts.
QList<QStringList> ReadStagedLines(db::Connection& c) {
  const schema::Table& meisai = schema::Require(u"T_SI_MEISAI");
  QList<QStringList> staged;
  db::Reader r = c.read(QStringLiteral("SELECT %1 FROM T_SIMEISAI_FUKYU ORDER BY DENCODE, DENMENO")
                            .arg(ColumnList(meisai, kLineFields)));
  while (r.next()) {
    QStringList v;
    for (int i = 0; i < kLineFields; ++i) v << FieldText(r.value(i), meisai.columns[i].kind);
    staged << v;
  }
  return staged;
}

// SetNewRec: a set without vouchers gets its first one as the day sheet
// makes it, on the fiscal start with the opening cash. False when it could
// not (the boxes in result).
bool SetNewRec(const QList<QStringList>& staged, const ImportContext& ctx, Result& result) {
  if (staged.isEmpty() || !ctx.voucherDays.isEmpty()) return true;
  const Result first = entry::WriteFirstVoucher(ctx.cid, ctx.kisyu);
  if (std::optional<Result> trouble = FileTrouble(first)) {
    result = *trouble;
    return false;
  }
  result.addGoingOn(first);
  if (!first) {
    result.addError(kOwnError, QStringLiteral("无法建立第一张凭证。"), QStringLiteral("SetNewRec"));
    return false;
  }
  return true;
}

}  // namespace

Result ImportMonthFiles(const QString& cid, const QString& folder, const MonthChoice& month,
                        const UncheckedQuestion& askUnchecked) {
  Result result;
  std::optional<ledger::BooksChange> change;
  try {
    db::Connection& c = db::DbConnection();
    const ImportContext ctx = ReadContext(cid, c, month);
    PairFiles pair;
    if (std::optional<Result> stop = CheckPair(c, folder, ctx, askUnchecked, pair)) return *stop;

    change.emplace(ctx.cid, kImportProcedure);
    if (!RWdata(c, pair, ctx, result)) return result;
    const QStringList months = ClearMonthLines(c, ctx);
    const QList<QStringList> staged = ReadStagedLines(c);
    if (!SetNewRec(staged, ctx, result)) return result;
    for (const QStringList& v : staged)
      if (!Wrote(ledger::WriteSiMeisaiTable(ledger::RowValues(v), QStringLiteral("T_SI_MEISAI")), result)) return result;

    RebuildDays(ctx.cid, c, months, ctx.cashAccount);
    if (!Wrote(ledger::ResetCompanyData(ctx.cid), result)) return result;
    ledger::RequireSetAmounts(c, ctx.cid);
    change->commit();
  } catch (const RecordFileError& e) {
    // After the boxes of a routine that let the work go on, as they came.
    result.add(Result::refused(e.message() + QStringLiteral("\n数据没有恢复。")));
    return result;
  } catch (const Failure& e) {
    // Rolled back; a commit that was tried may have taken effect: the run
    // state follows what is stored, announced. Its own failed read adds
    // nothing to the commit's box.
    if (change) static_cast<void>(change->end());
    if (std::optional<Result> trouble = FileTrouble(e)) result = *trouble;
    else
      result.addError(e, kImportProcedure);
    return result;
  }
  // The books record was written again: the run state follows it,
  // announced once the commit stands.
  return result.addGoingOn(change->end());
}

namespace {

// The pair's two files in the picked folder (letter case ignored, hidden
// files not counted), as the file picker lists them.
bool HoldsThePair(const QString& cid, const QString& folder, const MonthChoice& month) {
  const QSet<QString> wanted{LineFileName(cid, month).toLower(), BooksFileName(cid, month).toLower()};
  int count = 0;
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    if (wanted.contains(name.toLower())) ++count;
  return count == 2;
}

}  // namespace

Result ImportMonthFromFolder(const QString& cid, const QString& folder, const MonthChoice& month,
                             const MonthImportQuestions& questions) {
  // A pair written half-way is put in order before the files are counted:
  // the earlier pair may wait under hidden names.
  // The recovery asks the books how the export that wrote the pair ended:
  // a database file another program holds then is asked about as at the
  // load, the folder untouched meanwhile.
  const Result recovered = RetriedWhileInUse(
      [&] {
        try {
          RecoverInterruptedWrite(folder, MonthRecordName(LineFileName(cid, month)));
          return Result();
        } catch (const Failure& e) {
          return e.isDatabaseFileTrouble() ? Result::error(e, kImportProcedure) : Result::refused(e.text());
        }
      },
      questions.retryWhileInUse);
  if (!recovered) return recovered;
  // A folder, a pipe or a device under a name of the pair is said for what
  // it is, not counted as a file missing.
  try {
    RefuseWhatIsNoFile(folder, {LineFileName(cid, month), BooksFileName(cid, month)});
  } catch (const RecordFileError& e) {
    return Result::refused(e.message() + QStringLiteral("\n数据没有恢复。"));
  }
  if (!HoldsThePair(cid, folder, month))
    return Result::refused(QStringLiteral("没有找到符合条件的数据，中止恢复处理。"));
  // The answer to reading a pair that cannot be checked holds for a try
  // again after the file was in use; nothing is read while it waits.
  std::optional<bool> readUnchecked;
  UncheckedQuestion ask;
  if (questions.readUnchecked)
    ask = [&](const QString& warning) {
      if (!readUnchecked) {
        questions.waiting();
        readUnchecked = questions.readUnchecked(warning);
        if (*readUnchecked) questions.working();
      }
      return *readUnchecked;
    };
  return RetriedWhileInUse(
      [&] {
        questions.working();
        Result r = ImportMonthFiles(cid, folder, month, ask);
        questions.waiting();
        return r;
      },
      questions.retryWhileInUse);
}

}  // namespace quilbo::maintenance
