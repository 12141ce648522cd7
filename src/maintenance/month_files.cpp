#include "maintenance/month_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "entry/day_entry.h"
#include "entry/day_vouchers.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/amount_range.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/DataBackUp.h"
#include "maintenance/file_set.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"
#include "platform/text/gbk.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance {

namespace {

const QString kStartProcedure = QStringLiteral("cmdStart_Click");
const QString kRecordProcedure = QStringLiteral("write_data_to_csv");
const QString kImportProcedure = QStringLiteral("cmdStr_Click");
// Our own failures carry this number in the standard error box.
constexpr int kLineFields = 31;
constexpr int kBooksFields = 27;
// Lines read per statement by the month export (see WriteMonthPair).
constexpr qint64 kExportChunkRows = 5000;

QString Cid() { return Run().CurrentCID; }

// ------------------------------------------------------------------ export

// The days that belong to the set's year, for the export and the import
// alike: from the fiscal start to the fiscal end or, when it lies later, the
// input end day (SIINLDAY), up to which the day sheet makes vouchers.
struct YearDays {
  QString first, last;
};

// The current set's books record, read through its working copy.
ledger::BooksRecordCopy ReadBooks() {
  ledger::BooksRecordCopy books = ledger::ReadBooksRecordCopy();
  if (!books.found || text::TrimBlanks(books.cid) != Cid())
    throw Failure(kOwnError, QStringLiteral("没有当前账套的基础信息。"));
  return books;
}

YearDays YearDaysOf(const ledger::BooksRecordCopy& books) {
  YearDays y{text::TrimBlanks(books.kisyu), text::TrimBlanks(books.kimatu)};
  const QString inputEnd = text::TrimBlanks(books.siinlday);
  if (dates::FromText(inputEnd) && inputEnd > y.last) y.last = inputEnd;
  return y;
}

YearDays ReadYearDays() { return YearDaysOf(ReadBooks()); }

// The export selection: the set's lines with a day of the year, not
// exported yet ('00' or empty), of the chosen month.
QString SelectionWhere(const MonthChoice& month) {
  QString w = QStringLiteral("CID = ? AND COALESCE(KRBUKBN, '') IN ('00', '') AND COALESCE(SIDAY, '') <> ''"
                             " AND SIDAY BETWEEN ? AND ?");
  if (!month.wholeYear()) w += QStringLiteral(" AND DATEYM = ?");
  return w;
}

QVariantList SelectionParams(const MonthChoice& month) {
  const YearDays year = ReadYearDays();
  QVariantList p{Cid(), year.first, year.last};
  if (!month.wholeYear()) p << month.key;
  return p;
}

QString ColumnList(const schema::Table& t, int n) {
  QStringList cols;
  for (int i = 0; i < n; ++i) cols << QStringLiteral("\"%1\"").arg(t.columns[i].name);
  return cols.join(u", ");
}

// ------------------------------------------------------------------ import

QString FieldAt(const QStringList& f, int i) { return text::TrimBlanks(f.value(i)); }

enum LineField { DENCODE = 0, DENMENO = 1, CID = 2, SIDAY = 3, DATEYM = 4 };

// What the records are compared with.
struct ImportContext {
  QString cid;
  MonthChoice month;
  QString kisyu, kimatu;               // the stored books record's fiscal year
  YearDays year;                       // the days that belong to it
  QString cashAccount;                 // its AICODE
  QHash<QString, QString> voucherDays;  // DENCODE -> DENDAY of the set's vouchers
};

ImportContext ReadContext(db::Connection& c, const MonthChoice& month) {
  ImportContext ctx;
  ctx.cid = Cid();
  ctx.month = month;
  const ledger::BooksRecordCopy books = ReadBooks();
  ctx.kisyu = text::TrimBlanks(books.kisyu);
  ctx.kimatu = text::TrimBlanks(books.kimatu);
  ctx.cashAccount = text::TrimBlanks(books.aicode);
  ctx.year = YearDaysOf(books);
  db::Reader r = c.read(QStringLiteral("SELECT DENCODE, DENDAY FROM T_SIWAKE WHERE CID = ?"), {ctx.cid});
  while (r.next()) ctx.voucherDays.insert(text::TrimBlanks(r.text(0)), text::TrimBlanks(r.text(1)));
  return ctx;
}

// Why a line record cannot be imported; empty when it can. keys collects the
// line keys met so far.
// The reader has checked the field count and the kinds of the fields.
QString CheckLine(const QStringList& f, const ImportContext& ctx, QSet<QString>& keys) {
  const QString cid = FieldAt(f, CID);
  if (cid != ctx.cid) return QStringLiteral("账套编号“%1”不是当前账套“%2”。").arg(cid, ctx.cid);
  const QString day = FieldAt(f, SIDAY);
  if (!dates::FromText(day)) return QStringLiteral("日期“%1”不正确。").arg(day);
  if (day < ctx.year.first || day > ctx.year.last)
    return QStringLiteral("日期 %1 不在本会计年度（%2～%3）内。").arg(day, ctx.year.first, ctx.year.last);
  const QString ym = FieldAt(f, DATEYM);
  if (ym != day.left(7)) return QStringLiteral("年月“%1”与日期 %2 不符。").arg(ym, day);
  if (!ctx.month.wholeYear() && ym != ctx.month.key)
    return QStringLiteral("不是所选月份 %1 的数据。").arg(dates::MonthLabel(ctx.month.key));
  const QString dencode = FieldAt(f, DENCODE), denmeno = FieldAt(f, DENMENO);
  if (dencode.isEmpty() || denmeno.isEmpty()) return QStringLiteral("没有凭证号或行号。");
  const QString key = dencode + QLatin1Char('/') + denmeno;
  if (keys.contains(key)) return QStringLiteral("凭证 %1 的第 %2 行重复。").arg(dencode, denmeno);
  keys.insert(key);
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
  if (e.isBusy()) return Result::databaseInUse();
  if (const std::optional<Failure> named = db::DatabaseFileProblem(e, db::DbConnection().databasePath()))
    return Result::error(*named, kImportProcedure);
  return std::nullopt;
}

// The same for a routine that reports the database's refusal in its own
// box (a row writer): the box carries the database's number and text.
std::optional<Result> FileTrouble(const Result& r) {
  if (r.ok()) return std::nullopt;
  for (const Report& box : r.reports())
    if (std::optional<Result> trouble = FileTrouble(db::DbError(box.number, box.text))) return trouble;
  return std::nullopt;
}

// The journal line as the rebuild needs it.
struct StoredLine {
  QString dencode, kr, ks, sisyu, krtkbn;
  Money amount;
};

struct AccountFacts {
  entry::AccountInfo info;  // KMCODE, TAIKBN
  QString daibun;           // "1" receipts grid, "2"/"3" payments grid
  QString aicode;           // counter account of a cash-grid account
};

bool DebitSide(const AccountFacts& a) { return text::LeadingNumber(a.info.taikbn) == 0.0; }
bool OnCashGrid(const AccountFacts& a) { return a.daibun == u"1" || a.daibun == u"2" || a.daibun == u"3"; }

// The day amounts (T_DAY_TORAN) of the months and the running balances of
// every voucher follow the months' journal lines, as the day save writes
// them: a cash-grid line counts on its account's day, and the day's cash
// moves as the day sheet's totals move it.
void RebuildDays(db::Connection& c, const QStringList& months, const QString& cashAccount) {
  const QString cid = Cid();
  QHash<QString, AccountFacts> accounts;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KOCODE, KMCODE, TAIKBN, DAIBUN, AICODE FROM T_KANJO"));
    while (r.next()) {
      AccountFacts a;
      a.info = {text::TrimBlanks(r.text(1)), text::TrimBlanks(r.text(2))};
      a.daibun = text::TrimBlanks(r.text(3));
      a.aicode = text::TrimBlanks(r.text(4));
      accounts.insert(text::TrimBlanks(r.text(0)), a);
    }
  }
  const QSet<QString> monthSet(months.begin(), months.end());

  // The lines of the months, by voucher, read before anything is written.
  struct DayLines {
    QList<Money> receipts, payments;
    QList<entry::TransferRow> transfers;
  };
  QHash<QString, DayLines> byVoucher;
  // (account, month) -> amount of each day 1..31
  std::map<std::pair<QString, QString>, std::array<Money, 32>> dayAmounts;
  for (const QString& month : months) {
    db::Reader r = c.read(QStringLiteral("SELECT DENCODE, SIDAY, SISYU, KRTKBN, KRKOCODE, KSKOCODE, KRKIN FROM T_SI_MEISAI "
                                         "WHERE CID = ? AND DATEYM = ? ORDER BY DENCODE, DENMENO"),
                          {cid, month});
    while (r.next()) {
      const QString dencode = text::TrimBlanks(r.text(0));
      const QString day = text::TrimBlanks(r.text(1));
      const QString kr = text::TrimBlanks(r.text(4)), ks = text::TrimBlanks(r.text(5));
      const Money amount = r.money(6);
      DayLines& d = byVoucher[dencode];
      // A cash-grid line names the grid's account on its own side and its
      // counter account on the other.
      QString gridAccount;
      if (text::TrimBlanks(r.text(2)) == u"0" && text::TrimBlanks(r.text(3)) == u"1") {
        auto kra = accounts.constFind(kr), ksa = accounts.constFind(ks);
        if (kra != accounts.constEnd() && OnCashGrid(*kra) && DebitSide(*kra) && kra->aicode == ks) gridAccount = kr;
        else if (ksa != accounts.constEnd() && OnCashGrid(*ksa) && !DebitSide(*ksa) && ksa->aicode == kr) gridAccount = ks;
      }
      const int dayOfMonth = day.right(2).toInt();
      if (!gridAccount.isEmpty() && dayOfMonth >= 1 && dayOfMonth <= 31) {
        (accounts[gridAccount].daibun == u"1" ? d.receipts : d.payments) << amount;
        dayAmounts[{gridAccount, month}][dayOfMonth] += amount;
      } else {
        entry::TransferRow t;
        t.krkocode = kr;
        t.kskocode = ks;
        t.amount = amount;
        d.transfers << t;
      }
    }
  }

  // Day amounts: the months' columns start from nothing.
  QStringList zero;
  for (int d = 1; d <= 31; ++d) zero << QStringLiteral("KIN%1 = 0").arg(d);
  for (const QString& month : months)
    c.exec(QStringLiteral("UPDATE T_DAY_TORAN SET %1 WHERE CID = ? AND DATEYM = ?").arg(zero.join(u", ")), {cid, month});
  QStringList setDays;
  for (int d = 1; d <= 31; ++d) setDays << QStringLiteral("KIN%1 = ?").arg(d);
  const QString update =
      QStringLiteral("UPDATE T_DAY_TORAN SET %1 WHERE CID = ? AND KOCODE = ? AND DATEYM = ?").arg(setDays.join(u", "));
  for (const auto& [key, amounts] : dayAmounts) {
    const auto& [kocode, month] = key;
    QVariantList params;
    for (int d = 1; d <= 31; ++d) params << db::Bind(amounts[d]);
    params << cid << kocode << month;
    if (c.exec(update, params) > 0) continue;
    QStringList v = {cid, kocode, month, accounts.value(kocode).info.kmcode};
    for (int d = 1; d <= 31; ++d) v << amounts[d].toPlainString();
    if (!ledger::WriteDayToranTable(ledger::RowValues(v), QStringLiteral("T_DAY_TORAN")))
      throw Failure(kOwnError, QStringLiteral("无法写入科目 %1 在 %2 的日金额。").arg(kocode, month));
  }

  // Running balances: each voucher of the months moves the cash as its
  // lines do; every other voucher keeps its own movement; each day opens
  // where the day before closed.
  struct Voucher {
    QString dencode, day;
    Money opening, closing;
  };
  std::vector<Voucher> vouchers;
  {
    db::Reader r = c.read(QStringLiteral("SELECT DENCODE, DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? "
                                         "ORDER BY DENDAY, DENCODE"),
                          {cid});
    while (r.next())
      vouchers.push_back({text::TrimBlanks(r.text(0)), text::TrimBlanks(r.text(1)), r.money(2), r.money(3)});
  }
  const entry::AccountLookup lookup = [&accounts](const QString& k) -> const entry::AccountInfo* {
    auto it = accounts.constFind(k);
    return it == accounts.constEnd() ? nullptr : &it->info;
  };
  Money previousClosing;
  for (size_t i = 0; i < vouchers.size(); ++i) {
    const Voucher& v = vouchers[i];
    Money movement = v.closing - v.opening;
    if (monthSet.contains(v.day.left(7))) {
      const DayLines d = byVoucher.value(v.dencode);
      movement = entry::CalcDayTotals(d.receipts, d.payments, d.transfers, cashAccount, Money(), lookup).closing;
    }
    const Money opening = i == 0 ? v.opening : previousClosing;
    const Money closing = opening + movement;
    if (opening != v.opening || closing != v.closing)
      c.exec(QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = ?, DAYZAN = ? WHERE CID = ? AND DENCODE = ?"),
             {db::Bind(opening), db::Bind(closing), cid, v.dencode});
    previousClosing = closing;
  }
}

// The export runs the database has begun and not finished: a run's mark
// (the one its set record carries) is put here, committed, before its pair
// is written, and taken out in the transaction that marks its lines. A pair
// whose record names a run found here was put in place by an export that
// ended or failed before its mark: it counts as not written. A table of our
// own, made when first needed; nothing else reads it.
const QString kRunTable = QStringLiteral("QUILBO_MONTH_RUN");

void BeginExportRun(db::Connection& c, const QString& run, const QString& cid) {
  db::Transaction t(c);
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (RUN TEXT PRIMARY KEY, CID TEXT)").arg(kRunTable));
  c.exec(QStringLiteral("INSERT INTO %1 (RUN, CID) VALUES (?, ?)").arg(kRunTable), {run, cid});
  t.commit();
}

bool ExportRunUnfinished(db::Connection& c, const QString& run) {
  if (run.isEmpty()) return false;
  if (!c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {kRunTable}).isValid())
    return false;
  return c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE RUN = ?").arg(kRunTable), {run}).isValid();
}

// Holds the database file exclusively from the first write on while it
// lives (SQLite's exclusive locking mode); lets it go at its end.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(db::Connection& c) : c_(c) { c_.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")); }
  ~ExclusiveHold() {
    try {
      c_.exec(QStringLiteral("PRAGMA locking_mode = NORMAL"));
      // The lock goes at the next access of the file.
      (void)c_.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const Failure&) {
    }
  }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  db::Connection& c_;
};

}  // namespace

QString MonthChoice::fileMonth() const { return wholeYear() ? QStringLiteral("00") : dates::MonthLabel(key); }

std::optional<MonthChoice> ChooseMonth(const QString& label) {
  if (text::TrimBlanks(label).isEmpty()) return MonthChoice{};
  const std::optional<QString> key = dates::MonthFromLabel(label);
  if (!key) return std::nullopt;
  return MonthChoice{*key};
}

QString LineFileName(const QString& cid, const MonthChoice& month) {
  return QStringLiteral("Data%1_%2.CSV").arg(cid, month.fileMonth());
}

QString BooksFileName(const QString& cid, const MonthChoice& month) {
  return QStringLiteral("Kaisha%1_%2.CSV").arg(cid, month.fileMonth());
}

QStringList ReadMonthLabels() {
  QStringList labels;
  db::Reader r = db::DbConnection().read(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {Cid()});
  while (r.next()) labels << r.text(0);
  return labels;
}

bool HasExportLines(const MonthChoice& month) {
  db::Reader r = db::DbConnection().read(QStringLiteral("SELECT DENCODE FROM T_SI_MEISAI WHERE %1 LIMIT 1").arg(SelectionWhere(month)),
                                         SelectionParams(month));
  return r.next();
}

Result WriteMonthPair(const QString& folder, const MonthChoice& month, const std::function<void(ExportStep)>& afterStep) {
  auto reached = [&afterStep](ExportStep s) {
    if (afterStep) afterStep(s);
  };
  try {
    const QString cid = Cid();
    // The set id is part of the file names.
    if (!ledger::IsSetId(cid)) throw Failure(kOwnError, QStringLiteral("账套编号“%1”不正确。").arg(cid));
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
      throw Failure(kOwnError, QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)));
    const QString lineName = LineFileName(cid, month);
    const QString booksName = BooksFileName(cid, month);

    db::Connection& c = db::DbConnection();
    text::GbkEncoder encoder;
    if (!encoder.isValid()) throw Failure(kOwnError, QStringLiteral("系统不支持 GBK 编码。"));
    SetRecord header = CurrentSetHeader(SetKind::Month);
    // The record names the days the pair holds: the year's days, of the
    // month when one is chosen (a year may begin or end inside a month).
    const YearDays year = ReadYearDays();
    header.periodEnd = year.last;
    if (!month.wholeYear()) {
      const std::optional<QDate> first = dates::FromText(month.key + QStringLiteral("/01"));
      if (first) {
        header.periodStart = std::max(year.first, dates::ToText(*first));
        header.periodEnd = std::min(year.last, dates::ToText(first->addDays(first->daysInMonth() - 1)));
      }
    }
    FileSetWriter writer(folder, MonthRecordName(lineName), header);

    // From the run's begin to the end the file is held exclusively: no other
    // program changes the lines between their selection and their mark, and
    // none holds the file so that the mark's commit would have to wait after
    // the pair is in place. A file another program holds is refused here,
    // before anything is written.
    ExclusiveHold hold(c);
    try {
      BeginExportRun(c, writer.record().run, cid);
    } catch (const Failure& e) {
      if (e.isBusy()) return Result::databaseInUse();
      throw;
    }
    reached(ExportStep::RunBegun);
    db::Transaction transaction(c);
    // The run's begin is taken back with the mark, in one transaction.
    c.exec(QStringLiteral("DELETE FROM %1 WHERE RUN = ?").arg(kRunTable), {writer.record().run});

    // write_data_to_csv: each row's first n fields as one line. The driver
    // holds a statement's whole result inside a transaction, so the lines
    // are read in key ranges of a bounded number of rows, in key order.
    auto writeFile = [&](const QString& name, const schema::Table& t, int fields, const QString& select,
                         const QVariantList& params, bool byKey) -> Result {
      QFile& file = writer.open(name);
      qint64 written = 0;
      QString refusal;
      QVariantList after;  // the key (DENCODE, DENMENO) of the last line written
      qint64 chunk = 0;
      do {
        chunk = 0;
        QString sql = select;
        QVariantList p = params;
        if (byKey) {
          if (!after.isEmpty()) {
            sql += QStringLiteral(" AND (DENCODE > ? OR (DENCODE = ? AND DENMENO > ?))");
            p << after[0] << after[0] << after[1];
          }
          sql += QStringLiteral(" ORDER BY DENCODE, DENMENO LIMIT %1").arg(kExportChunkRows);
        }
        db::Reader r = c.read(sql, p);
        refusal = WriteRecordLines(r, t, fields, file, encoder, QStringLiteral("文件"), &written,
                                   [&](const db::Reader& row) {
                                     after = {row.value(DENCODE), row.value(DENMENO)};
                                     ++chunk;
                                   });
      } while (byKey && refusal.isEmpty() && chunk == kExportChunkRows);
      if (!refusal.isEmpty()) {
        writer.discard();
        return Result::error(kOwnError, refusal, kRecordProcedure);
      }
      writer.close(written);
      return {};
    };
    const schema::Table& lines = schema::Require(u"T_SI_MEISAI");
    if (Result written = writeFile(lineName, lines, kLineFields,
                                   QStringLiteral("SELECT %1 FROM T_SI_MEISAI WHERE %2")
                                       .arg(ColumnList(lines, kLineFields), SelectionWhere(month)),
                                   SelectionParams(month), true);
        !written)
      return written;
    // The books file: the set's books record as its working copy holds it.
    {
      const schema::Table& books = schema::Require(u"WK_COMPANY");
      const ledger::BooksRecordCopy record = ledger::ReadBooksRecordCopy();
      QFile& file = writer.open(booksName);
      RecordLineWriter lineWriter(books, file, encoder, QStringLiteral("文件"));
      if (record.found) {
        QStringList fields;
        for (int i = 0; i < kBooksFields; ++i) fields << FieldText(record.values.value(i), books.columns[i].kind);
        if (const QString refusal = lineWriter.write(fields); !refusal.isEmpty()) {
          writer.discard();
          return Result::error(kOwnError, refusal, kRecordProcedure);
        }
      }
      writer.close(lineWriter.lines());
    }

    reached(ExportStep::FilesWritten);

    // The mark, with the same conditions as the selection, in the same
    // transaction as the run's end. The pair takes its names first: until
    // the mark's commit its run counts as begun and not finished, and a pair
    // of such a run counts as not written (the import refuses it, the next
    // export writes it again with these lines).
    c.exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRBUKBN = '01' WHERE %1").arg(SelectionWhere(month)), SelectionParams(month));
    reached(ExportStep::LinesMarked);
    writer.commit();
    reached(ExportStep::PairInPlace);
    try {
      transaction.commit();
    } catch (const Failure&) {
      // A commit can fail after it took effect (an I/O error on the
      // journal once the database file is synced): the lines are marked
      // then, and the pair is the only file that holds them. What the
      // database holds decides: the run still stored, nothing was
      // committed and the pair (counting as not written) goes where it
      // can; the run gone, the pair and the mark are the export's outcome.
      // When the database cannot tell, the pair stays for the run's mark
      // to decide at the next import or export.
      try {
        transaction.rollback();
      } catch (const Failure&) {
        // Nothing left to roll back: the commit's failure ended it.
      }
      std::optional<bool> runStored;
      try {
        runStored = ExportRunUnfinished(c, writer.record().run);
      } catch (const Failure&) {
      }
      if (runStored == false) return {};
      if (runStored == true)
        for (const QString& name : {MonthRecordName(lineName), lineName, booksName}) QFile::remove(QDir(folder).filePath(name));
      throw;
    }
    return {};
  } catch (const Failure& e) {
    if (const std::optional<Failure> named = db::DatabaseFileProblem(e, db::DbConnection().databasePath()))
      return Result::error(*named, kStartProcedure);
    return Result::error(e, kStartProcedure);
  }
}

Result ImportMonthFiles(const QString& folder, const MonthChoice& month, const UncheckedQuestion& askUnchecked) {
  Result result;
  try {
    db::Connection& c = db::DbConnection();
    const ImportContext ctx = ReadContext(c, month);
    // The pair is checked against its record before anything else.
    const QString recordName = MonthRecordName(LineFileName(ctx.cid, month));
    RecoverInterruptedWrite(folder, recordName);
    const QString booksPath = FileInFolder(folder, BooksFileName(ctx.cid, month));
    const QString linePath = FileInFolder(folder, LineFileName(ctx.cid, month));
    // Each file is read once, below; with a record, what is read must be
    // the bytes recorded, or the transaction rolls back.
    FileSum booksSum, lineSum;
    if (const std::optional<SetRecord> record = ReadSetRecord(folder, recordName)) {
      CheckFilesAgainstRecord(folder, *record, SetKind::Month, {LineFileName(ctx.cid, month), BooksFileName(ctx.cid, month)});
      if (ExportRunUnfinished(c, record->run)) {
        return Result::refused(QStringLiteral("文件“%1”是一次没有完成的单月数据表备份写下的，其中的数据没有标记为已备份。\n"
                                              "请重新进行这个月份的单月数据表备份后再恢复。")
                                   .arg(LineFileName(ctx.cid, month)));
      }
      booksSum.expected = record->find(BooksFileName(ctx.cid, month))->sha256;
      lineSum.expected = record->find(LineFileName(ctx.cid, month))->sha256;
    } else if (askUnchecked && !askUnchecked(UncheckedWarning())) {
      return Result::cancelled();
    }
    BeforeLoad(folder);
    for (const QString& p : {booksPath, linePath}) {
      if (QFileInfo(p).isFile() && QFileInfo(p).size() == 0) {
        return Result::refused(QStringLiteral("File is NULL"), QStringLiteral("Warning"));
      }
    }

    // A routine's failure with its boxes; the database's refusal of the
    // file in the screen's own words instead.
    auto wrote = [&result](const Result& w) {
      if (std::optional<Result> trouble = FileTrouble(w)) result = *trouble;
      else result.add(w);
      return w.ok();
    };
    db::Transaction transaction(c);
    // RWdata: the books file's one record, checked as its row writer takes
    // it and kept nowhere (the set's working copy follows the stored record
    // below), then the lines into the staging table, every record checked
    // as it is read; nothing of the set's own lines is touched before both
    // files have passed.
    c.exec(QStringLiteral("DELETE FROM T_SIMEISAI_FUKYU"));
    {
      RecordFileReader reader(booksPath, FormatOf(schema::Require(u"T_COMP_MAIN"), kBooksFields), &booksSum);
      QStringList f;
      int records = 0;
      while (reader.next(f)) {
        if (++records > 1) reader.reject(QStringLiteral("账套信息文件只能有一条记录。"));
        if (const QString why = CheckBooks(f, ctx); !why.isEmpty()) reader.reject(why);
        if (!wrote(ledger::CheckRow(*ledger::FindWriterLayout(QStringLiteral("WriteCompanyTable")), ledger::RowValues(f),
                                    QStringLiteral("WK_COMPANY"))))
          return result;
      }
    }
    {
      RecordFileReader reader(linePath, FormatOf(schema::Require(u"T_SI_MEISAI"), kLineFields), &lineSum);
      QStringList f;
      QSet<QString> keys;
      while (reader.next(f)) {
        if (const QString why = CheckLine(f, ctx, keys); !why.isEmpty()) reader.reject(why);
        if (!wrote(ledger::WriteSiMeisaiTable(ledger::RowValues(f), QStringLiteral("T_SIMEISAI_FUKYU")))) return result;
      }
    }

    // The month's lines make way for the staged ones: those of the year's
    // days alone, which are all the file can hold.
    QString where = QStringLiteral("CID = ? AND COALESCE(SIDAY, '') <> '' AND SIDAY BETWEEN ? AND ?");
    QVariantList params{ctx.cid, ctx.year.first, ctx.year.last};
    if (!month.wholeYear()) {
      where += QStringLiteral(" AND DATEYM = ?");
      params << month.key;
    }
    // The months whose day amounts follow the new lines: the fiscal months
    // and every month of a line replaced or brought in (days up to the input
    // end day may lie past the fiscal end).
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

    const schema::Table& meisai = schema::Require(u"T_SI_MEISAI");
    QList<QStringList> staged;
    {
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM T_SIMEISAI_FUKYU ORDER BY DENCODE, DENMENO")
                                .arg(ColumnList(meisai, kLineFields)));
      while (r.next()) {
        QStringList v;
        for (int i = 0; i < kLineFields; ++i) v << FieldText(r.value(i), meisai.columns[i].kind);
        staged << v;
      }
    }
    // SetNewRec: a set without vouchers gets its first one as the day sheet
    // makes it, on the fiscal start with the opening cash.
    if (!staged.isEmpty() && ctx.voucherDays.isEmpty()) {
      const Result first = entry::WriteFirstVoucher(ctx.kisyu);
      if (std::optional<Result> trouble = FileTrouble(first)) return *trouble;
      result.addGoingOn(first);
      if (!first) {
        result.addError(kOwnError, QStringLiteral("无法建立第一张凭证。"), QStringLiteral("SetNewRec"));
        return result;
      }
    }
    for (const QStringList& v : staged)
      if (!wrote(ledger::WriteSiMeisaiTable(ledger::RowValues(v), QStringLiteral("T_SI_MEISAI")))) return result;

    RebuildDays(c, months, ctx.cashAccount);
    if (!wrote(ledger::ResetCompanyData())) return result;
    ledger::RequireSetAmounts(c, ctx.cid);
    transaction.commit();
  } catch (const RecordFileError& e) {
    // After the boxes of a routine that let the work go on, as they came.
    result.add(Result::refused(e.message() + QStringLiteral("\n数据没有恢复。")));
  } catch (const Failure& e) {
    if (std::optional<Result> trouble = FileTrouble(e)) result = *trouble;
    else result.addError(e, kImportProcedure);
  }
  return result;
}

}  // namespace quilbo::maintenance
