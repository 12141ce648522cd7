#include "maintenance/year_end.h"

#include <optional>

#include "maintenance/backup_writer.h"
#include "maintenance/year_end_internal.h"

#include "books/annual_statement.h"
#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/monthly_totals.h"
#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"

namespace quilbo::maintenance {

namespace {

db::Connection& Db() { return db::DbConnection(); }

// The box a procedure adds after a failed step's boxes: the chain stays
// (each procedure names itself), but never as a box without text. With no
// error pending it passes on the failure it ends with, the first one of its
// own that has a text, or, when only a lower routine's box came before (or
// none), says that the work was not done.
Result PassOn(Result failed, const QString& procedure) {
  int number = -1;
  QString text = QStringLiteral("处理没有完成，数据保持处理之前的状态。");
  for (const Report& r : failed.reports()) {
    if (r.text.isEmpty() || r.passedOn) continue;
    number = r.kind == Report::Kind::StandardError ? r.number : -1;
    text = r.text;
    break;
  }
  failed.addError(number, text, procedure);
  return failed;
}

// A step that failed stops the operation with its boxes (those of a routine
// of a lower library marked passed on); the operation then adds its
// standard error box (PassOn).
void Check(Result step) {
  if (!step) throw Failure::reported(std::move(step));
}

// Troubles of the database file rather than of the books: another program
// holding it, a file that cannot be written, a full disk, an I/O error on
// it. They are no step's fault: the steps throw them on, and the operation
// says what they are (the file in use, or what to do about it) instead of a
// chain of boxes.
bool FileTrouble(const Failure& e) { return e.isDatabaseFileTrouble(); }

// What a procedure returns for a failure caught: its standard error box,
// after a failed step's boxes.
Result Failed(const Failure& e, const QString& procedure) {
  if (e.isReported()) return PassOn(Result::error(e, procedure), procedure);
  return Result::error(e, procedure);
}

// What a step returns for a failure caught: its standard error box; a
// trouble of the file is thrown on.
Result StepFailed(const Failure& e, const QString& procedure) {
  if (FileTrouble(e)) throw;
  return Result::error(e, procedure);
}

QString QuotedColumns(const schema::Table& t) {
  QStringList cols;
  for (const auto& c : t.columns) cols << QStringLiteral("\"%1\"").arg(c.name);
  return cols.join(QLatin1Char(','));
}

// Whether every row of the table is the set's (or there is none). A
// statement over the whole table is then one over the set's rows, and
// SQLite runs such statements page by page rather than row by row: a
// delete without a condition clears the table, and an insert of a whole
// table into an empty one of the same layout copies its records as they
// are. At a year-end of a set alone in its file that halves the time of
// moving the year's journal lines. Each part is read through the set-id
// index: NULL ids first, then the lowest and highest id, compared with the
// set's id as the row-by-row statements compare them.
bool OnlySetRows(const QString& cid, const QString& table) {
  return Db()
      .scalar(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM \"%1\" WHERE CID IS NULL) AND "
                             "COALESCE((SELECT MIN(CID) FROM \"%1\") = ? AND (SELECT MAX(CID) FROM \"%1\") = ?, 1)")
                  .arg(table),
              {cid, cid})
      .toBool();
}

// The table's columns in their stored order.
QStringList StoredColumns(const QString& table) {
  QStringList out;
  db::Reader r = Db().read(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
  while (r.next()) out << r.text(1);
  return out;
}

// The set's rows of one table copied into another of the same layout.
void CopySetRows(const QString& cid, const QString& from, const QString& to) {
  const schema::Table& source = schema::Require(from);
  const schema::Table& target = schema::Require(to);
  const QString cols = QuotedColumns(target);
  if (QuotedColumns(source) != cols) throw Failure(kOwnError, QStringLiteral("%1 与 %2 的列不一致。").arg(from, to));
  // "SELECT *" pairs the columns by their stored order, so both files'
  // tables must store them alike.
  if (OnlySetRows(cid, source.name) && StoredColumns(source.name) == StoredColumns(target.name)) {
    Db().exec(QStringLiteral("INSERT INTO \"%1\" SELECT * FROM \"%2\"").arg(target.name, source.name));
    return;
  }
  Db().exec(
      QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\" WHERE CID = ?").arg(target.name, cols, source.name),
      {cid});
}

// The set's rows of the table, or those of them the condition holds for.
void DeleteSetRows(const QString& cid, const QString& table, const QString& condition = {},
                   const QVariantList& params = {}) {
  const QString name = schema::Require(table).name;
  if (OnlySetRows(cid, name) &&
      (condition.isEmpty() ||
       !Db().scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"%1\" WHERE (%2) IS NOT 1)").arg(name, condition),
                    params)
            .toBool())) {
    Db().exec(QStringLiteral("DELETE FROM \"%1\"").arg(name));
    return;
  }
  QVariantList all{cid};
  all += params;
  Db().exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?%2")
                .arg(name, condition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(condition)),
            all);
}

// The working tables of one year with an archive twin, in archive order.
const QStringList kArchivedTables = {
    QStringLiteral("T_COMP_MAIN"),  QStringLiteral("T_SIWAKE"),     QStringLiteral("T_SI_MEISAI"),
    QStringLiteral("T_DAY_INPUT"),  QStringLiteral("T_SI_PATTERN"), QStringLiteral("T_DAY_TORAN"),
    QStringLiteral("T_KISYUZAN"),   QStringLiteral("T_HOJOKAMOKU"), QStringLiteral("T_TEKIYO"),
    QStringLiteral("T_TUKISIME")};

QString TwinOf(const QString& table) { return QStringLiteral("BT_") + table.mid(2); }

// The operations' one change of the books, on a failure thrown or a step
// that reported its own boxes: rolled back before the failure is looked at.
// Every operation changes the books record or the year loaded: once its
// commit has been tried, the run state follows what is stored and the
// change is announced (a commit can fail after it took effect). yearLoaded
// is the year the committed work leaves loaded, for when it cannot be read
// back.
template <class F>
Result ChangeYear(const QString& cid, const QString& procedure, std::optional<bool> yearLoaded, F&& body) {
  std::optional<ledger::BooksChange> change;
  try {
    change.emplace(cid, procedure, ledger::BooksChangeOptions{yearLoaded});
    body();
    change->commit();
    AfterCommit();
  } catch (const Failure& e) {
    // Its own failed read adds nothing to the commit's box.
    if (change) static_cast<void>(change->end());
    // Result::error tells the file's own troubles: in use, or named.
    return Failed(e, procedure);
  }
  return Result().addGoingOn(change->end());
}

}  // namespace


bool FiscalYear::valid() const {
  return dates::FromText(startDate).has_value() && dates::FromText(endDate).has_value() && startDate <= endDate;
}

FiscalYear WorkingFiscalYear() {
  const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
  if (!copy.found) return {};
  return {copy.kisyu, copy.kimatu};
}

Result ReadWorkingFiscalYear(FiscalYear& year, const QString& procedure) {
  return ResultOf(procedure, [&] {
    year = WorkingFiscalYear();
  });
}

Result ReadKeepsRates(const QString& cid, bool& keepsRates, const QString& procedure) {
  return ResultOf(procedure, [&] {
    const QVariant kancng = Db().scalar(QStringLiteral("SELECT KANCNG FROM T_COMP_MAIN WHERE CID = ?"), {cid});
    keepsRates = kancng.toString().trimmed() == u"1";
  });
}

QString NextStartDate(const QString& endDate) {
  const auto d = dates::FromText(endDate);
  return d ? dates::ToText(d->addDays(1)) : QString();
}

QString NextEndDate(const QString& endDate) {
  const auto d = dates::FromText(endDate);
  return d ? dates::ToText(dates::AddYears(*d, 1)) : QString();
}

// ---- save_now_data ----

Result StoreYearVector(const QString& cid, const QString& startYM, const QString& endYM, const QString& endDate) {
  if (Result totals = ledger::msum_main(cid, startYM, endYM, ledger::SubAccountTotals::Complete); !totals) {
    totals.markPassedOn();
    totals.addMessage(QStringLiteral("月次总计出现异常。"));
    return totals;
  }
  if (Result statement = books::set_hyouji_table(cid, endDate.left(7)); !statement) return statement.markPassedOn();

  QStringList kin;
  for (int i = 1; i <= 64; ++i) kin << QStringLiteral("KIN%1").arg(i);
  Db().exec(QStringLiteral("INSERT INTO P_KESANSYO (CID,%1,DATEYMD) SELECT ?,%1,? FROM P_KESANSYO_E LIMIT 1")
                .arg(kin.join(QLatin1Char(','))),
            {cid, endDate});
  return {};
}

Result save_now_data(const QString& cid, const QString& startYM, const QString& endYM, const QString& endDate) {
  try {
    db::Connection& c = Db();
    DeleteSetRows(cid, QStringLiteral("BT_KANJO"));
    for (const QString& t : kArchivedTables) DeleteSetRows(cid, TwinOf(t));
    DeleteSetRows(cid, QStringLiteral("BT_KESANSYO"));

    // The working chart holds the current set only and has no set id.
    const QString chart = QuotedColumns(schema::Require(QStringLiteral("T_KANJO")));
    c.exec(QStringLiteral("INSERT INTO BT_KANJO (CID,%1) SELECT ?,%1 FROM T_KANJO").arg(chart), {cid});
    for (const QString& t : kArchivedTables) CopySetRows(cid, t, TwinOf(t));
    CopySetRows(cid, QStringLiteral("P_KESANSYO"), QStringLiteral("BT_KESANSYO"));
    DeleteSetRows(cid, QStringLiteral("P_KESANSYO"));
    Check(StoreYearVector(cid, startYM, endYM, endDate));
    return {};
  } catch (const Failure& e) {
    if (FileTrouble(e)) throw;
    return Failed(e, QStringLiteral("save_now_data"));
  }
}

// ---- Opening balances ----

Money ClosingBalance(const BalanceRow& row) {
  return row.taikbn == u"0" ? row.krrui - row.ksrui : row.ksrui - row.krrui;
}

Money OpeningBalance(const BalanceRow& row) {
  return row.taikbn == u"0" ? row.openingKrrui - row.openingKsrui : row.openingKsrui - row.openingKrrui;
}

std::vector<BalanceRow> CarriedAccounts(const QString& cid, const QString& chartTable, const QString& startYM,
                                        const QString& endYM) {
  const bool archived = chartTable == u"BT_KANJO";
  const QString sql =
      QStringLiteral("SELECT K.KOCODE, K.TAIKBN, T.KRRUI, T.KSRUI, O.KRRUI, O.KSRUI FROM %1 K "
                     "JOIN T_TUKIKAN T ON T.KANKOCODE = K.KOCODE AND T.CID = ? AND T.DATEYM = ? "
                     "LEFT JOIN T_TUKIKAN O ON O.KANKOCODE = K.KOCODE AND O.CID = T.CID AND O.DATEYM = ? "
                     "WHERE %2((K.SIYOU = 'Y' AND K.SYORIKBN = '0' AND K.KOCODE >= '004' AND K.KOCODE <= '173') "
                     "OR K.KOCODE = '353') ORDER BY K.KOCODE")
          .arg(archived ? QStringLiteral("BT_KANJO") : QStringLiteral("T_KANJO"),
               archived ? QStringLiteral("K.CID = T.CID AND ") : QString());
  std::vector<BalanceRow> rows;
  db::Reader r = Db().read(sql, {cid, endYM, dates::OpeningMonth(startYM)});
  while (r.next()) rows.push_back({r.text(0), r.text(1), r.money(2), r.money(3), r.money(4), r.money(5)});
  return rows;
}

Money ClosingUndistributedProfit(const std::vector<BalanceRow>& rows) {
  Money profit;
  for (const BalanceRow& row : rows) {
    if (row.kocode == u"353") profit += ClosingBalance(row);
    else if (row.kocode == u"171") profit += ClosingBalance(row) - OpeningBalance(row);
  }
  return profit;
}

Result update_kisyuzan_data(const QString& cid, const std::vector<BalanceRow>& rows) {
  try {
    db::Connection& c = Db();
    auto write = [&](const QString& kocode, Money amount) {
      c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?"), {qlonglong(amount.raw()), kocode});
      c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?"),
             {qlonglong(amount.raw()), cid, kocode});
    };
    const Money profit = ClosingUndistributedProfit(rows);
    for (const BalanceRow& row : rows) write(row.kocode, row.kocode == u"353" ? profit : ClosingBalance(row));
    write(QStringLiteral("171"), profit);
    return {};
  } catch (const Failure& e) {
    return StepFailed(e, QStringLiteral("update_kisyuzan_data"));
  }
}

Result update_kisyuzan_hojo(const QString& cid, const QString& endYM) {
  try {
    db::Connection& c = Db();
    c.exec(QStringLiteral("UPDATE T_HOJOKAMOKU SET KISYUZAN = 0 WHERE CID = ?"), {cid});
    std::vector<std::pair<BalanceRow, QString>> rows;
    {
      // Sub-accounts of income and expense accounts start the year at 0 as
      // their accounts do; only those of the balance-sheet range carry.
      db::Reader r =
          c.read(QStringLiteral("SELECT K.KOCODE, K.TAIKBN, H.HOCODE, H.KRRUI, H.KSRUI FROM T_TUKIHOJO H "
                                "JOIN T_KANJO K ON K.KOCODE = H.KANKOCODE "
                                "WHERE H.CID = ? AND H.DATEYM = ? AND K.KOCODE >= '004' AND K.KOCODE <= '173'"),
                 {cid, endYM});
      while (r.next()) rows.push_back({BalanceRow{r.text(0), r.text(1), r.money(3), r.money(4)}, r.text(2)});
    }
    for (const auto& [row, hocode] : rows)
      c.exec(QStringLiteral("UPDATE T_HOJOKAMOKU SET KISYUZAN = ? WHERE CID = ? AND KANKOCODE = ? AND HOKOCODE = ?"),
             {qlonglong(ClosingBalance(row).raw()), cid, row.kocode, hocode});
    return {};
  } catch (const Failure& e) {
    return StepFailed(e, QStringLiteral("update_kisyuzan_hojo"));
  }
}

Result update_company_data(const QString& cid, const QString& closedEndDate) {
  try {
    const QString start = NextStartDate(closedEndDate);
    const QString end = NextEndDate(closedEndDate);
    if (start.isEmpty() || end.isEmpty()) throw Failure(kOwnError, QStringLiteral("年度结束日不正确：") + closedEndDate);
    auto printed = [](const QString& d) { return dates::PrintedDate(dates::FromText(d).value_or(QDate())); };
    const QVariantList values{start, end, start.left(7), end, printed(start), printed(end)};
    const QString set = QStringLiteral("SET KISYU = ?, KIMATU = ?, NENDOSU = COALESCE(NENDOSU, 0) + 1, KISYUM = ?, "
                                       "SIINLDAY = ?, PKISYU = ?, PKIMATU = ?");
    QVariantList withSet = values;
    withSet << cid;
    Db().exec(QStringLiteral("UPDATE T_COMP_MAIN ") + set + QStringLiteral(" WHERE CID = ?"), withSet);
    // The copy follows the stored record.
    ledger::RefreshBooksRecordCopy(cid);
    return {};
  } catch (const Failure& e) {
    return StepFailed(e, QStringLiteral("update_company_data"));
  }
}

Result reset_siwake(const QString& cid) {
  try {
    db::Connection& c = Db();
    QStringList codes;
    {
      db::Reader r = c.read(QStringLiteral("SELECT DENCODE FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE"), {cid});
      while (r.next()) codes << r.text(0);
    }
    if (codes.size() > 99999) throw Failure(kOwnError, QStringLiteral("凭证超过 99999 张，无法重新编号。"));
    // Ascending order: every new number is at most the old code, so no
    // update meets a code still in use.
    for (int i = 0; i < codes.size(); ++i) {
      const QString n = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
      if (n == codes[i]) {
        c.exec(QStringLiteral("UPDATE T_SIWAKE SET DENNO = ? WHERE CID = ? AND DENCODE = ?"), {n, cid, n});
        continue;
      }
      c.exec(QStringLiteral("UPDATE T_SIWAKE SET DENCODE = ?, DENNO = ? WHERE CID = ? AND DENCODE = ?"),
             {n, n, cid, codes[i]});
      c.exec(QStringLiteral("UPDATE T_SI_MEISAI SET DENCODE = ? WHERE CID = ? AND DENCODE = ?"), {n, cid, codes[i]});
    }
    return {};
  } catch (const Failure& e) {
    return StepFailed(e, QStringLiteral("reset_siwake"));
  }
}

QStringList DaysAfterYearEnd(const QString& cid, const FiscalYear& year) {
  QStringList days;
  // A line without an amount (a scheduled pattern's line on a day the day
  // sheet made) counts in no total of either year.
  db::Reader r = Db().read(QStringLiteral("SELECT DISTINCT SIDAY FROM T_SI_MEISAI WHERE CID = ? AND SIDAY > ? "
                                          "AND substr(SIDAY, 1, 7) = ? "
                                          "AND (COALESCE(KRKIN, 0) <> 0 OR COALESCE(KSKIN, 0) <> 0) ORDER BY SIDAY"),
                           {cid, year.endDate, year.endYM()});
  while (r.next()) days << r.text(0);
  return days;
}

// ---- The operations ----

Result CarryForward(const QString& cid, const FiscalYear& closed, Money rate) {
  return ChangeYear(cid, QStringLiteral("cmdJikkou_Click"), std::nullopt, [&] {
    db::Connection& c = Db();
    Check(save_now_data(cid, closed.startYM(), closed.endYM(), closed.endDate));
    c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0"));
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0, RATE = ? WHERE CID = ?"), {qlonglong(rate.raw()), cid});
    Check(update_kisyuzan_data(cid, CarriedAccounts(cid, QStringLiteral("T_KANJO"), closed.startYM(), closed.endYM())));
    Check(update_kisyuzan_hojo(cid, closed.endYM()));
    Check(update_company_data(cid, closed.endDate));
    DeleteSetRows(cid, QStringLiteral("T_SIWAKE"), QStringLiteral("DENDAY <= ?"), {closed.endDate});
    DeleteSetRows(cid, QStringLiteral("T_SI_MEISAI"), QStringLiteral("SIDAY <= ?"), {closed.endDate});
    DeleteSetRows(cid, QStringLiteral("T_DAY_TORAN"), QStringLiteral("DATEYM <= ?"), {closed.endYM()});
    DeleteSetRows(cid, QStringLiteral("T_TUKIKAN"));
    DeleteSetRows(cid, QStringLiteral("T_TUKIHOJO"));
    const FiscalYear next = WorkingFiscalYear();
    Check(ledger::SetDayInputData(cid, next.startYM(), next.endYM()).markPassedOn());
    Check(ledger::SetTukisimeData(cid, next.startYM(), next.endYM()).markPassedOn());
    Check(reset_siwake(cid));
  });
}

namespace {

// The year-end refused when the year's end month holds lines dated after its
// end; a failed read's result, in use when another program holds the file.
Result CheckNoDaysAfterYearEnd(const QString& cid, const FiscalYear& closed) {
  try {
    // A year that ends before its end month does: lines dated after the end
    // would be counted in the closed year's totals and stay in the new one.
    const QStringList later = DaysAfterYearEnd(cid, closed);
    if (!later.isEmpty())
      return Result::refused(QStringLiteral("本年度结束日 %1 之后，同月还有以下日期的凭证：\r\n%2\r\n"
                                            "这些凭证会同时计入两个年度，不能进行年底结转。\r\n"
                                            "请先把它们改到下一年度开始之后的日期或删除。")
                                 .arg(closed.endDate, later.join(QStringLiteral("、"))));
    return {};
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("cmdJikkou_Click"));
  }
}

}  // namespace

Result CloseYear(const QString& cid, const FiscalYear& closed, Money rate, const YearEndQuestions& questions) {
  if (Result checked =
          RetriedWhileInUse([&] { return CheckNoDaysAfterYearEnd(cid, closed); }, questions.retryWhileInUse);
      !checked)
    return checked;
  if (!questions.backedUp() || !questions.start()) return Result::cancelled();
  // The archive holds one year: closing a year that has not ended yet (the
  // year just opened, when the year-end runs twice) replaces the archived one.
  if (Clock::today() <= *dates::FromText(closed.endDate) && !questions.closeBeforeItEnds(closed.endDate))
    return Result::cancelled();
  return RetriedWhileInUse(
      [&] {
        questions.working();
        Result done = CarryForward(cid, closed, rate);
        questions.waiting();
        return done;
      },
      questions.retryWhileInUse);
}

FiscalYear ArchivedFiscalYear(const QString& cid) {
  db::Reader r = Db().read(QStringLiteral("SELECT KISYU, KIMATU FROM BT_COMP_MAIN WHERE CID = ?"), {cid});
  if (!r.next()) return {};
  return {r.text(0), r.text(1)};
}

Result LoadArchivedYear(const QString& cid) {
  db::Connection& c = Db();
  c.exec(QStringLiteral("DELETE FROM T_KANJO"));
  for (const QString& t : kArchivedTables) DeleteSetRows(cid, t);
  DeleteSetRows(cid, QStringLiteral("P_KESANSYO"));

  const QString chart = QuotedColumns(schema::Require(QStringLiteral("T_KANJO")));
  c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM BT_KANJO WHERE CID = ?").arg(chart), {cid});
  for (const QString& t : kArchivedTables) CopySetRows(cid, TwinOf(t), t);
  CopySetRows(cid, QStringLiteral("BT_KESANSYO"), QStringLiteral("P_KESANSYO"));

  ledger::RefreshBooksRecordCopy(cid);
  const FiscalYear loaded = WorkingFiscalYear();
  if (!loaded.valid()) throw Failure(kOwnError, QStringLiteral("上一年度的账套信息不正确。"));
  if (Result marked = MarkYearStale(cid, dates::OpeningMonth(loaded.startDate), loaded.endYM()); !marked) return marked;
  return {};
}

Result SwitchToPreviousYearWithoutCopy(const QString& cid) {
  return ChangeYear(cid, QStringLiteral("cmdPerYear_Click"), false, [&] {
    Check(LoadArchivedYear(cid));
    // Stored with the load: the exit and the return put the current year
    // back only while this says the previous year is switched in.
    ledger::StorePreviousYearSwitch(cid);
  });
}

Result SwitchToPreviousYear(const QString& cid, const FiscalYear& loaded, const PreviousYearQuestions& questions) {
  if (!questions.switchToPrevious()) return Result::cancelled();
  // The archive read while another program holds the file: asked again,
  // as the copy is.
  const Result archive = RetriedWhileInUse(
      [&] {
        try {
          const FiscalYear archived = ArchivedFiscalYear(cid);
          if (!archived.valid() || NextStartDate(archived.endDate) != loaded.startDate)
            return Result::nothingToDo(QStringLiteral("没有上一年度的数据。"));
          return Result();
        } catch (const Failure& e) {
          return Result::error(e, QStringLiteral("cmdPerYear_Click"));
        }
      },
      questions.retryCopyWhileInUse);
  if (!archive) return archive;
  // The archived year is loaded over the current one: the current year
  // waits in the Temp folder first, for the return to load it back.
  BackupRequest request;
  request.folder = BackupFolder::Temp;
  request.appFolder = Run().AppFolder;
  request.setName = questions.setName;
  request.rows = BackupRows::CurrentYear;
  request.showNotice = false;
  request.working = questions.working;
  questions.working();
  const Result copied = RetriedWhileInUse(
      [&] {
        Result r = DataBackUp(cid, request);
        questions.waiting();
        return r;
      },
      questions.retryCopyWhileInUse);
  if (!copied) return copied;
  // While the previous year is switched in, the copy is the current year's
  // only copy: one whose files the disk could not confirm (it says so in
  // a box of its own) is no ground for loading the archive over the year.
  if (!copied.reports().empty()) {
    Result notSwitched;
    notSwitched.addGoingOn(copied);
    notSwitched.addError(kOwnError, QStringLiteral("本年度数据的副本没有确认写入磁盘，没有转到上一年度。"),
                         QStringLiteral("cmdPerYear_Click"));
    return notSwitched;
  }
  return RetriedWhileInUse(
      [&] {
        questions.working();
        Result switched = SwitchToPreviousYearWithoutCopy(cid);
        questions.waiting();
        questions.loadEnded();
        return switched;
      },
      questions.retrySwitchWhileInUse);
}

Result ReturnToCurrentYearNow(const QString& cid, const QString& tempFolder, const QString& startYM,
                              const QString& endYM, const QString& endDate, BooksRecordState* state) {
  return ChangeYear(cid, QStringLiteral("reset_now_year_data"), true, [&] {
    db::Connection& c = Db();
    // The copy of the current year is read only when it is whole and every
    // file of it passes the checks a restore makes; what is loaded is what
    // was checked (a file changed since fails the return).
    const FolderContents contents = ReadFolderContents(tempFolder, SetKind::Backup, 11);
    if (contents.fileCount != 11)
      throw RecordFileError(FolderRecordName(), 0, QStringLiteral("本年度数据的副本应为 11 个文件。"));
    FileSums checked;
    CheckBackupFolder(cid, tempFolder, 11, SetKind::Backup, contents.record ? &*contents.record : nullptr, &checked);
    Check(save_now_data(cid, startYM, endYM, endDate));
    // Rows 1 to 11: the Temp folder holds the current year only.
    std::vector<CatalogueRow> rows;
    for (const CatalogueRow& row : ReadCatalogue(c)) {
      if (row.seqNo >= 12) break;
      rows.push_back(row);
    }
    BeforeLoad(tempFolder);
    Check(ReplaceTablesFromFolder(cid, tempFolder, rows, state, &checked));
    c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0"));
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0 WHERE CID = ?"), {cid});
    Check(update_kisyuzan_data(cid, CarriedAccounts(cid, QStringLiteral("BT_KANJO"), startYM, endYM)));
    Check(update_kisyuzan_hojo(cid, endYM));
    const FiscalYear current = WorkingFiscalYear();
    if (!current.valid()) throw Failure(kOwnError, QStringLiteral("本年度的账套信息不正确。"));
    Check(MarkYearStale(cid, dates::OpeningMonth(current.startDate), current.endYM()));
    ledger::ClearPreviousYearSwitch(cid);
  });
}

Result InitialiseYearDataNow(const QString& cid, const FiscalYear& year) {
  return ChangeYear(cid, QStringLiteral("cmdSyokika_ClickErr"), std::nullopt, [&] {
    db::Connection& c = Db();
    for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"})
      DeleteSetRows(cid, QString::fromLatin1(t));
    c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0"));
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0, RATE = 0 WHERE CID = ?"), {cid});
    c.exec(QStringLiteral("UPDATE T_HOJOKAMOKU SET KISYUZAN = 0 WHERE CID = ?"), {cid});
    Check(ledger::SetTukisimeData(cid, year.startYM(), year.endYM()).markPassedOn());
  });
}

namespace {

// Runs work under the screen's progress, asked again while another program
// holds the database file.
Result RetriedUnderProgress(const std::function<Result()>& work, const YearWorkQuestions& questions) {
  return RetriedWhileInUse(
      [&] {
        questions.working();
        Result done = work();
        questions.waiting();
        return done;
      },
      questions.retryWhileInUse);
}

}  // namespace

Result ReturnToCurrentYear(const QString& cid, const QString& tempFolder, const QString& startYM, const QString& endYM,
                           const QString& endDate, const YearWorkQuestions& questions) {
  if (questions.start && !questions.start()) return Result::cancelled();
  return RetriedUnderProgress([&] { return ReturnToCurrentYearNow(cid, tempFolder, startYM, endYM, endDate); },
                              questions);
}

Result InitialiseYearData(const QString& cid, const FiscalYear& year, const YearWorkQuestions& questions) {
  if (questions.start && !questions.start()) return Result::cancelled();
  return RetriedUnderProgress([&] { return InitialiseYearDataNow(cid, year); }, questions);
}

}  // namespace quilbo::maintenance
