#include "shell/company_record.h"

#include <QHash>
#include <optional>

#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "shell/startup.h"
#include "shell/working_chart.h"

namespace quilbo::shell {

namespace {

const QString kNoStoredRow = QStringLiteral("没有当前账套的基础信息。");

// Text columns refuse Null: an absent text is stored empty.
QVariant Text(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString DateText(const std::optional<QDate>& d) { return d ? dates::ToText(*d) : QString(); }
QString PrintedDate(const std::optional<QDate>& d) { return d ? dates::PrintedDate(*d) : QString(); }

// A flag column read as a number: Null, empty or 0 is 0.
bool IsZeroFlag(const QString& text) {
  const QString t = text::TrimBlanks(text);
  return t.isEmpty() || text::LeadingNumber(t) == 0.0;
}

// The period number as stored: digits as typed, an empty box 0.
qlonglong PeriodNumber(const QString& nendosu) {
  const QString t = text::TrimBlanks(nendosu);
  return t.isEmpty() ? 0 : t.toLongLong();
}

// The columns of the books record as text for the comparison on leaving:
// Null reads as empty, blanks trimmed, numbers in their plain form.
QStringList ComparableRow(const QVariantList& values, const schema::Table& t) {
  QStringList out;
  for (int i = 0; i < t.columnCount(); ++i) {
    const QVariant v = values.value(i);
    switch (t.columns[i].kind) {
      case schema::Kind::Amount:
      case schema::Kind::Rate:
      case schema::Kind::Integer:
        out << QString::number(v.toLongLong());
        break;
      default:
        out << text::TrimBlanks(v.isNull() ? QString() : v.toString());
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- period rule

QDate DefaultPeriodEnd(const QDate& start) { return OneYearOn(start).addDays(-1); }

QDate OneYearOn(const QDate& start) { return dates::AddYears(start, 1); }

PeriodRuleResult ApplyPeriodRule(const std::optional<QDate>& start, const std::optional<QDate>& end, bool midTerm) {
  PeriodRuleResult out;
  if (!start) {
    out.message = QStringLiteral("起始日期必须输入。");
    return out;
  }
  out.enableButtons = true;
  if (!midTerm) {
    out.message = QStringLiteral("显示结束日期。");
    out.newEnd = DefaultPeriodEnd(*start);
    return out;
  }
  if (!end) return out;
  if (*start > *end) {
    out.message = QStringLiteral("结束日期应该在起始日期之后。");
    out.newEnd = *start;
  } else if (*end >= OneYearOn(*start)) {
    out.message =
        QStringLiteral("结束日期不能大于起始日期+1年后的日期，默认设置结束日期为开始日期一年后的日期。");
    out.newEnd = DefaultPeriodEnd(*start);
  }
  return out;
}

// ---------------------------------------------------------------- input check

InputCheckResult CheckCompanyInput(const CompanyRecord& r) {
  InputCheckResult out;
  auto fail = [&out](const QString& message, CompanyField focus) {
    out.error = true;
    out.messages << message;
    out.focus = focus;
    return out;
  };
  if (text::TrimBlanks(r.company).isEmpty())
    return fail(r.corporate ? QStringLiteral("公司略称未输入。") : QStringLiteral("业主姓名未输入。"),
                CompanyField::Name);
  if (text::TrimBlanks(r.nendosu).isEmpty()) {
    // An individual's period-number box is hidden and cannot be reached:
    // it takes the "1" a fresh screen starts with.
    if (r.corporate) return fail(QStringLiteral("会计年度未输入"), CompanyField::PeriodNumber);
    out.newNendosu = QStringLiteral("1");
  }
  if (!r.kisyu) return fail(QStringLiteral("年度起始日期未输入。"), CompanyField::Start);
  if (!r.kimatu) return fail(QStringLiteral("年度结束日期未输入。"), CompanyField::End);
  const QDate start = *r.kisyu;
  const QDate end = *r.kimatu;
  if (!r.midTerm) {
    // A normal period is corrected, not refused: the check goes on.
    if (end != DefaultPeriodEnd(start)) {
      out.messages << QStringLiteral("选择了通常时，起始日期应与结束日期相呼应。");
      out.newEnd = DefaultPeriodEnd(start);
    }
  } else if (start > end) {
    out.newEnd = start;
    return fail(QStringLiteral("结束日期应该在起始日期之后。"), CompanyField::Start);
  } else if (end >= OneYearOn(start)) {
    out.newEnd = DefaultPeriodEnd(start);
    return fail(QStringLiteral("结束日期不能大于起始日期+1年后的日期，默认设置结束日期为开始日期一年后的日期。"),
                CompanyField::Start);
  }
  if (r.rateEntered && r.rate.isZero()) return fail(QStringLiteral("汇率未输入。"), CompanyField::Rate);
  return out;
}

// ---------------------------------------------------------------- ids and values

QString NextFreeBooksId(const QSet<QString>& taken) {
  for (int id = 51; id <= 99; ++id) {
    const QString cid = QString::number(id);
    if (!taken.contains(cid)) return cid;
  }
  return kNoFreeId;
}

Result NewBooksId(QString& id, const QString& procedure) {
  return ResultOf(procedure, [&] {
    QSet<QString> taken;
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT CID FROM T_COMP_MAIN"));
    while (r.next()) taken.insert(text::TrimBlanks(r.text(0)));
    id = NextFreeBooksId(taken);
  });
}

Result RegisteredSetCount(int& count, const QString& procedure) {
  return ResultOf(procedure, [&] {
    count = int(db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")).toLongLong());
  });
}

QDate FirstLastEntryDay(const QDate& end) { return dates::AddMonths(end, 3); }

QStringList CompanyRowValues(const CompanyRecord& r, const QString& cid) {
  const QString start = DateText(r.kisyu);
  const QString nendosu = text::TrimBlanks(r.nendosu);
  const QHash<QString, QString> byColumn{
      {QStringLiteral("CID"), cid},
      {QStringLiteral("COMPANY"), r.company},
      {QStringLiteral("CFKN"), r.cfkn},
      {QStringLiteral("ZIP"), r.zip},
      {QStringLiteral("ADRSTDHK"), r.adrstdhk},
      {QStringLiteral("ADRS1"), r.adrs1},
      {QStringLiteral("ADRS2"), r.adrs2},
      {QStringLiteral("TEL"), r.tel},
      {QStringLiteral("FAX"), r.fax},
      {QStringLiteral("TYAKU"), r.tyaku},
      {QStringLiteral("TNAME"), r.tname},
      {QStringLiteral("TFKN"), r.tname},
      {QStringLiteral("NOMAL"), Flag(r.midTerm)},
      {QStringLiteral("KISYU"), start},
      {QStringLiteral("KIMATU"), DateText(r.kimatu)},
      {QStringLiteral("GKBN"), Flag(r.corporate)},
      {QStringLiteral("STKBN"), QString()},
      {QStringLiteral("KANCNG"), Flag(r.rateEntered)},
      {QStringLiteral("NENDOSU"), nendosu.isEmpty() ? QStringLiteral("0") : nendosu},
      {QStringLiteral("PKISYU"), PrintedDate(r.kisyu)},
      {QStringLiteral("PKIMATU"), PrintedDate(r.kimatu)},
      {QStringLiteral("KISYUM"), start.left(7)},
      {QStringLiteral("SETURITU"), DateText(r.seturitu)},
      {QStringLiteral("SIHON"), r.sihon.toPlainString()},
      {QStringLiteral("SIINLDAY"), r.kimatu ? dates::ToText(FirstLastEntryDay(*r.kimatu)) : QString()},
      {QStringLiteral("AICODE"), QStringLiteral("004")},
      {QStringLiteral("RATE"), r.rate.toPlainString()},
  };
  // In the table's column order, which the schema alone keeps.
  const QStringList columns = schema::Require(u"T_COMP_MAIN").columnNames();
  if (columns.size() != byColumn.size())
    qFatal("books record row: %d values for %d columns", int(byColumn.size()), int(columns.size()));
  QStringList values;
  for (const QString& column : columns) {
    const auto value = byColumn.constFind(column);
    if (value == byColumn.constEnd()) qFatal("books record row: no value for %s", qPrintable(column));
    values << *value;
  }
  return ledger::RowValues(values);
}

// ---------------------------------------------------------------- reading and saving

namespace {
std::optional<CompanyRecord> ReadStoredRecord(const QString& cid) {
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT COMPANY, CFKN, ZIP, ADRSTDHK, NENDOSU, ADRS1, ADRS2, TEL, FAX, TNAME, TYAKU, "
                     "SIHON, RATE, SETURITU, KISYU, KIMATU, NOMAL, GKBN, KANCNG FROM T_COMP_MAIN WHERE CID = ?"),
      {cid});
  if (!r.next()) return std::nullopt;
  auto text = [&r](int i) { return text::TrimBlanks(r.text(i)); };
  CompanyRecord rec;
  rec.company = text(0);
  rec.cfkn = text(1);
  rec.zip = text(2);
  rec.adrstdhk = text(3);
  rec.nendosu = text(4);
  rec.adrs1 = text(5);
  rec.adrs2 = text(6);
  rec.tel = text(7);
  rec.fax = text(8);
  rec.tname = text(9);
  rec.tyaku = text(10);
  rec.sihon = r.money(11);
  rec.rate = r.money(12);
  rec.seturitu = dates::FromText(text(13));
  const QString kisyu = text(14);
  if (cid < QStringLiteral("51") && kisyu == kPlaceholderStart) {
    // A preset set whose period was never set proposes this calendar year.
    const int year = Clock::today().year();
    rec.kisyu = QDate(year, 1, 1);
    rec.kimatu = QDate(year, 12, 31);
    rec.periodProposed = true;
  } else {
    rec.kisyu = dates::FromText(kisyu);
    rec.kimatu = dates::FromText(text(15));
  }
  rec.midTerm = !IsZeroFlag(r.text(16));
  rec.corporate = !IsZeroFlag(r.text(17));
  rec.rateEntered = text(18) == u"1";
  return rec;
}
}  // namespace

Result ReadCompanyRecord(const QString& cid, std::optional<CompanyRecord>& record, const QString& procedure) {
  record.reset();
  return ResultOf(procedure, [&] { record = ReadStoredRecord(cid); });
}

Result HasVoucherWithBalance(const QString& cid, bool& has, const QString& procedure) {
  has = false;
  return ResultOf(procedure, [&] {
    has = db::DbConnection()
              .scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ? AND (YDAYZAN <> 0 OR DAYZAN <> 0)"),
                      {cid})
              .toLongLong() > 0;
  });
}

namespace {
// The save's work in the caller's change of the books.
void SaveRecordRow(const QString& cid, const CompanyRecord& r) {
  const QString start = DateText(r.kisyu);
  const QString end = DateText(r.kimatu);
  db::Connection& c = db::DbConnection();
  const QString storedStart = c.scalar(QStringLiteral("SELECT KISYU FROM T_COMP_MAIN WHERE CID = ?"), {cid}).toString();
  const int changed = c.exec(
      QStringLiteral("UPDATE T_COMP_MAIN SET CFKN = ?, COMPANY = ?, ZIP = ?, ADRSTDHK = ?, ADRS1 = ?, ADRS2 = ?, "
                     "TEL = ?, TFKN = ?, FAX = ?, TNAME = ?, TYAKU = ?, SETURITU = ?, SIHON = ?, NENDOSU = ?, "
                     "KISYU = ?, KIMATU = ?, PKISYU = ?, PKIMATU = ?, KISYUM = ?, SIINLDAY = ?, NOMAL = ?, "
                     "GKBN = ?, KANCNG = ?, AICODE = ?, RATE = ? WHERE CID = ?"),
      {Text(r.cfkn), Text(r.company), Text(r.zip), Text(r.adrstdhk), Text(r.adrs1), Text(r.adrs2), Text(r.tel),
       Text(r.tname), Text(r.fax), Text(r.tname), Text(r.tyaku), Text(DateText(r.seturitu)), db::Bind(r.sihon),
       PeriodNumber(r.nendosu), Text(start), Text(end), Text(PrintedDate(r.kisyu)), Text(PrintedDate(r.kimatu)),
       Text(start.left(7)), Text(end), Flag(r.midTerm), Flag(r.corporate), Flag(r.rateEntered),
       QStringLiteral("004"), db::Bind(r.rate), cid});
  // A set whose row has gone is not saved: say so instead of reporting success.
  if (changed == 0) throw Failure(kOwnError, kNoStoredRow);
  // The vouchers were made from the old start date: they go with the save
  // that changes it, so that no end of the program in between can leave them
  // in the new period. The day sheet makes them anew from the new date.
  if (storedStart.trimmed() != start) RemoveDayVouchers(cid);
}
}  // namespace

Result SaveCompanyRecord(const QString& cid, const CompanyRecord& r, const QString& procedure) {
  return ledger::ChangeBooks(cid, procedure, {}, [&](ledger::BooksChange&) {
    SaveRecordRow(cid, r);
    return Result();
  });
}

Result RegisterBooksSet(const QString& cid, const CompanyRecord& r, const QString& procedure) {
  // The new set is not made current: its chart is prepared when it is
  // first chosen. The writer's failure is its own box.
  return ledger::ChangeBooks(cid, procedure, {}, [&](ledger::BooksChange&) {
    return ledger::WriteCompanyTable(CompanyRowValues(r, cid), QStringLiteral("T_COMP_MAIN"));
  });
}

void RemoveDayVouchers(const QString& cid) {
  db::Connection& c = db::DbConnection();
  for (const char* table : {"T_SI_MEISAI", "T_SIWAKE", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"})
    c.exec(QStringLiteral("DELETE FROM %1 WHERE CID = ?").arg(QLatin1String(table)), {cid});
}

// ---------------------------------------------------------------- deleting

QStringList TablesHoldingSetRows() {
  QStringList out;
  for (const schema::Table& t : schema::Tables()) {
    // The master chart's CID only carries the id of the set made last, and
    // WK_COMPANY is emptied whole.
    if (t.name == u"MT_KANJO" || t.name == u"WK_COMPANY") continue;
    if (t.indexOf(QStringLiteral("CID")) >= 0) out << t.name;
  }
  return out;
}

Result DeleteBooksSet(const QString& cid, const QString& preferredNext, DeleteOutcome& outcome, QString* newCurrent,
                      const QString& procedure) {
  outcome = DeleteOutcome::Failed;
  if (cid == kHouseholdSet) {
    outcome = DeleteOutcome::Refused;
    return Result();
  }
  QString next;
  std::optional<ledger::BooksChange> change;
  try {
    change.emplace(cid, procedure);
    db::Connection& c = db::DbConnection();
    c.exec(QStringLiteral("DELETE FROM T_COMP_MAIN WHERE CID = ?"), {cid});
    // The set's row is gone: its copy is left empty.
    ledger::RefreshBooksRecordCopy(cid);
    for (const QString& table : TablesHoldingSetRows()) {
      if (table == u"T_COMP_MAIN") continue;
      // The name comes from the schema registry, never from input.
      c.exec(QStringLiteral("DELETE FROM \"%1\" WHERE CID = ?").arg(schema::Require(table).name), {cid});
    }
    // Another set becomes current in the same transaction, so that the run
    // never goes on with a deleted set; with none left, the empty copy makes
    // none current once committed.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN WHERE CID = ?"), {preferredNext}).toLongLong() > 0)
      next = preferredNext;
    else
      next = c.scalar(QStringLiteral("SELECT MIN(CID) FROM T_COMP_MAIN")).toString();
    if (!next.isEmpty()) {
      // Both routines carry their own boxes; the change rolls back.
      Result switched = ledger::ResetCompanyData(next);
      if (switched) switched = change_kanjo_data(next);
      if (!switched) return switched;
    }
    change->commit();
  } catch (const Failure& e) {
    // A commit that failed may have taken effect: its end makes current the
    // set the file holds.
    if (change) static_cast<void>(change->end());
    return Result::error(e, procedure);
  }
  if (newCurrent) *newCurrent = next.isEmpty() ? kNoSet : next;
  outcome = DeleteOutcome::Deleted;
  return change->end();
}

// ---------------------------------------------------------------- switching sets

Result SwitchBooksSet(const QString& cid, const QString& procedure) {
  return ledger::ChangeBooks(cid, procedure, {}, [&](ledger::BooksChange&) {
    // Both routines carry their own boxes; the change rolls back.
    Result switched = ledger::ResetCompanyData(cid);
    if (switched) switched = change_kanjo_data(cid);
    return switched;
  });
}

Result CurrentPeriodIsSet(bool& isSet, const QString& procedure) {
  isSet = false;
  ledger::BooksRecordCopy copy;
  if (Result read = ResultOf(procedure, [&] { copy = ledger::ReadBooksRecordCopy(); }); !read) return read;
  if (!copy.found) return Result::error(kOwnError, kNoStoredRow, procedure);
  isSet = copy.kisyu.trimmed() != kPlaceholderStart;
  return Result();
}

// ---------------------------------------------------------------- the start-up load

Result ReadSetList(std::vector<SetListEntry>& sets, const QString& procedure) {
  sets.clear();
  return ResultOf(procedure, [&] {
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT CID, COMPANY FROM T_COMP_MAIN ORDER BY CID"));
    while (r.next()) sets.push_back({r.text(0), text::TrimBlanks(r.text(1))});
  });
}

Result LoadStartupSets(const std::function<void(int, const QString&)>& progress, StartupSets& out) {
  db::Connection& c = db::DbConnection();
  out = StartupSets{};
  const QString procedure = QStringLiteral("set_start");
  Result result;
  std::optional<ledger::BooksChange> change;
  try {
    // The set is picked inside, from the copy: once committed, the set the
    // copy then holds is current.
    change.emplace(ledger::kNoSet, procedure);
    // Files made before the switch to the previous year was stored get its
    // table now, before the run state is taken from it.
    ledger::PrepareYearSwitchTable();
    const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
    QString current = copy.found ? copy.cid : ledger::kNoSet;
    // One row of T_COMP_MAIN as the load needs it.
    struct SetRow {
      QString cid, company, kisyu, kimatu, gkbn, nendosu;
    };
    std::vector<SetRow> rows;
    {
      db::Reader r = c.read(QStringLiteral(
          "SELECT CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU FROM T_COMP_MAIN ORDER BY CID"));
      while (r.next()) rows.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5)});
    }
    if (!rows.empty()) {
      // WK_COMPANY may name a set that has been deleted since; the first
      // set then becomes current, as it does when WK_COMPANY is empty.
      bool known = false;
      for (const SetRow& s : rows) known = known || s.cid == current;
      if (!known) current = rows.front().cid;

      QString kisyu, kimatu;
      for (const SetRow& s : rows) {
        out.sets.push_back({s.cid, s.company});
        if (s.cid != current) continue;
        kisyu = s.kisyu;
        kimatu = s.kimatu;
        out.currentIndex = static_cast<int>(out.sets.size()) - 1;
        ledger::RefreshBooksRecordCopy(current);
      }

      if (progress) progress(50, QStringLiteral("装载日期输入数据。"));
      // The routines carry their own box; the caller's box then shows what
      // is left pending, which is nothing. The change rolls back.
      if (!result.add(ledger::SetDayInputData(current, kisyu.left(7), kimatu.left(7))) ||
          !result.add(ledger::SetTukisimeData(current, kisyu.left(7), kimatu.left(7)))) {
        out = StartupSets{};
        return result.addError(0, QString(), procedure);
      }
      // A set that has never been current (the first set of a new database
      // file) has no working chart yet: make it now, as a switch would.
      if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ?"), {current}).toLongLong() == 0 &&
          !result.add(change_kanjo_data(current))) {
        out = StartupSets{};
        return result.addError(0, QString(), procedure);
      }
    } else if (copy.found) {
      // No set is left to name: the copy of one that has gone is emptied,
      // and none is current once committed.
      ledger::RefreshBooksRecordCopy(ledger::kNoSet);
    }
    change->commit();
  } catch (const Failure& e) {
    // Rolled back (a commit tried, announced). A file that cannot be written
    // is said so, with what to do; held by another program for now, the
    // question to try again (Result::error).
    if (change) static_cast<void>(change->end());
    out = StartupSets{};
    if (e.isReadOnly()) return Result::refused(DatabaseReadOnlyText(c.databasePath()));
    return Result::error(e, procedure);
  }
  return result.add(change->end());
}

// ---------------------------------------------------------------- leaving

Result unload_form(LeaveOutcome& outcome) {
  outcome = LeaveOutcome::Failed;
  const QString procedure = QStringLiteral("unload_form");
  db::Connection& c = db::DbConnection();
  QString cid;
  try {
    // The copy has the record's columns in the record's order.
    const schema::Table& table = schema::Require(u"WK_COMPANY");
    const QString columns = table.columnNames().join(u", ");
    const int cidColumn = table.indexOf(QStringLiteral("CID"));

    // The copy holds the current set's record: the set left is the one it
    // names.
    const ledger::BooksRecordCopy held = ledger::ReadBooksRecordCopy();
    if (!held.found) {
      outcome = LeaveOutcome::Unchanged;
      return Result();
    }
    cid = held.cid;
    const QStringList copy = ComparableRow(held.values, table);
    QStringList stored;
    {
      db::Reader r = c.read(QStringLiteral("SELECT %1 FROM T_COMP_MAIN WHERE CID = ?").arg(columns),
                            {copy[cidColumn]});
      if (r.next()) {
        QVariantList values;
        for (int i = 0; i < table.columnCount(); ++i) values << r.value(i);
        stored = ComparableRow(values, table);
      }
    }
    // Every column but the id, the rate included, so that a saved rate
    // reaches the copy at once.
    bool equal = !stored.isEmpty();
    for (int i = 0; equal && i < table.columnCount(); ++i)
      if (i != cidColumn && copy[i] != stored[i]) equal = false;
    if (equal) {
      outcome = LeaveOutcome::Unchanged;
      return Result();
    }
  } catch (const Failure& e) {
    return Result::error(e, procedure);
  }
  // A changed start date has removed the vouchers with its save already. A
  // failed routine's box only; the change rolls back. A commit tried, even
  // one that failed, brings the captions in line with what the file holds.
  const Result left =
      ledger::ChangeBooks(cid, procedure, {}, [&](ledger::BooksChange&) { return ledger::ResetCompanyData(cid); });
  if (left) outcome = LeaveOutcome::Refreshed;
  return left;
}

}  // namespace quilbo::shell
