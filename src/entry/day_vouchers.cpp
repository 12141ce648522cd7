/*
 * Keeps one T_SIWAKE voucher per calendar day for a set. FindDayVoucher reads a voucher by day,
 * number or code and throws on failure; ReadDayVoucher turns that into a Result for screens.
 * make_new_siwake_data finds the newest voucher, writing voucher 00001 first when the set has
 * none. It then appends one voucher per missing day up to the earlier of today and the entry
 * limit, and adds a zero-amount line for each scheduled pattern that falls on that day.
 * CarryDayBalance moves a changed closing balance into the following vouchers. All writes run on
 * the caller's connection and transaction.
 */
#include "entry/day_vouchers.h"

#include <QDate>
#include <QHash>

#include "entry/day_vouchers_internal.h"
#include "ledger/day_balances.h"
#include "ledger/row_writers.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::entry {

namespace {

// Routine name given to any Failure caught in make_new_siwake_data.
const QString kMakeNew = QStringLiteral("make_new_siwake_data");

// Only these fixed column names are pasted into FindDayVoucher's query text; the looked-up value
// always stays a bound parameter.
QString ColumnName(VoucherColumn column) {
  switch (column) {
    case VoucherColumn::DENDAY: return QStringLiteral("DENDAY");
    case VoucherColumn::DENNO: return QStringLiteral("DENNO");
    case VoucherColumn::DENCODE: return QStringLiteral("DENCODE");
  }
  // Reached only for a value outside the three enumerators; such a lookup goes by DENCODE.
  return QStringLiteral("DENCODE");
}

// The day of the month a day-of-month pattern is written on; 0 when its
// SETPT is not a usable day.
int ScheduledDay(const QString& setpt) {
  // Takes one or two digits after trimming: " 5" gives 5 and "31" gives 31, while "32", "0", "1a",
  // "123" and an empty text give 0.
  const QString t = setpt.trimmed();
  if (t.isEmpty() || t.size() > 2) return 0;
  for (QChar ch : t)
    if (!ch.isDigit()) return 0;
  const int d = t.toInt();
  return d >= 1 && d <= 31 ? d : 0;
}

// A scheduled pattern with its two accounts resolved once for the whole run.
struct Scheduled {
  JournalPattern pattern;
  int dayOfMonth = 0;  // 0: every day
  // KOCODE and smallest HOKOCODE of the pattern's KRCODE and KSCODE accounts; empty when the
  // account or a sub-account is not found.
  QString krKocode, krHokocode, ksKocode, ksHokocode;
};

// Trimmed KOCODE of the chart account with that KMCODE, or empty when no row is read.
QString AccountOfCode(db::Connection& c, const QString& kmcode) {
  db::Reader r = c.read(QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = ?"), {kmcode});
  return r.next() ? r.text(0).trimmed() : QString();
}

// The lowest HOKOCODE among the set's sub-accounts of the account; an empty kocode skips the
// query.
QString SmallestSubAccount(db::Connection& c, const QString& cid, const QString& kocode) {
  if (kocode.isEmpty()) return {};
  db::Reader r =
      c.read(QStringLiteral("SELECT MIN(HOKOCODE) FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ?"), {cid, kocode});
  return r.next() ? r.text(0).trimmed() : QString();
}

// The set's scheduled patterns (SETID above "1"); patterns whose day of the
// month is unusable go to skipped instead.
QList<Scheduled> ReadScheduled(const QString& cid, QStringList& skipped) {
  db::Connection& c = db::DbConnection();
  QList<Scheduled> out;
  {
    // SETID is compared as text, so every value sorting after "1" is read. Only "2" (every day)
    // and "4" (the day of the month in SETPT) are kept below.
    db::Reader r = c.read(QStringLiteral("SELECT KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT FROM T_SI_PATTERN "
                                         "WHERE CID = ? AND SETID > '1'"),
                          {cid});
    while (r.next()) {
      Scheduled s;
      s.pattern = {r.text(0).trimmed(), r.text(1).trimmed(), r.text(2).trimmed(),
                   r.text(3),           r.text(4).trimmed(), r.text(5)};
      if (s.pattern.setid == u"2") {
        s.dayOfMonth = 0;
      } else if (s.pattern.setid == u"4") {
        s.dayOfMonth = ScheduledDay(s.pattern.setpt);
        if (s.dayOfMonth == 0) {
          // Listed as "KRCODE KSCODE SINAME" for the notice after the load; such a pattern writes
          // no lines.
          skipped << QStringLiteral("%1 %2 %3").arg(s.pattern.krcode, s.pattern.kscode, s.pattern.siname);
          continue;
        }
      } else {
        continue;  // no schedule of its own
      }
      out << s;
    }
  }
  // Accounts are resolved after the first reader's block has closed, once per pattern for the
  // whole run rather than once per created day.
  for (Scheduled& s : out) {
    s.krKocode = AccountOfCode(c, s.pattern.krcode);
    s.krHokocode = SmallestSubAccount(c, cid, s.krKocode);
    s.ksKocode = AccountOfCode(c, s.pattern.kscode);
    s.ksHokocode = SmallestSubAccount(c, cid, s.ksKocode);
  }
  return out;
}

// setSiwakeMeisai: the zero-amount line of one pattern on one voucher.
Result setSiwakeMeisai(const QString& cid, const Scheduled& s, const QString& dencode, const QString& day) {
  // The line takes the number after the voucher's highest: a highest of 4 gives "005". A failed
  // MaxNo read is kept as a going-on box, and the line is then numbered "001".
  int maxNo = 0;
  Result result;
  result.addGoingOn(get_siwake_meisai_MaxNo(cid, dencode, maxNo));
  const QString lineNo = LineNumberText(maxNo + 1);
  // Positional values: the voucher code and line number, the day and its 'yyyy/mm' month from
  // day.left(7), zero amounts, each side's KOCODE and sub-account, and last the pattern's
  // description and its run-together ptcode.
  const QStringList v = {
      dencode,      lineNo,       cid,          day,          day.left(7),       QStringLiteral("0"),
      s.krKocode,   s.krHokocode, "00",         "5",          "000",             QString(),
      "0",          "0",          "0",          s.ksKocode,   "0000",            s.ksKocode,
      s.ksHokocode, "00",         "5",          "000",        QString(),         "0",
      "0",          "0",          s.krKocode,   "0000",       QString(),         s.pattern.tename,
      s.pattern.ptcode()};
  return result.add(ledger::WriteSiMeisaiTable(ledger::RowValues(v), QStringLiteral("T_SI_MEISAI")));
}

Result ApplyPatterns(const QString& cid, const QList<Scheduled>& patterns, const QString& dencode, const QString& day) {
  // The day of the month comes from the end of the 'yyyy/mm/dd' text, so "/05" gives 5. Every-day
  // patterns (dayOfMonth 0) and the patterns of that day get a line; the first failed write stops
  // the rest.
  const int dayOfMonth = day.right(2).toInt();
  Result result;
  for (const Scheduled& s : patterns) {
    if (s.dayOfMonth != 0 && s.dayOfMonth != dayOfMonth) continue;
    if (!result.add(setSiwakeMeisai(cid, s, dencode, day))) return result;
  }
  return result;
}

Result WriteVoucher(const QString& cid, const QString& code, const QString& day, Money balance, Rate rate) {
  // The code goes in as both DENCODE and DENNO and the balance as both opening and closing, so a
  // new day starts with no movement.
  const QString today = dates::ToText(Clock::today());
  return ledger::WriteSiwakeTable(
      ledger::RowValues({cid, code, code, day, today, QStringLiteral("0"), balance.toPlainString(),
                         balance.toPlainString(), rate.toPlainString()}),
      QStringLiteral("T_SIWAKE"));
}

struct OpeningCash {
  Money balance;
  Rate rate;
};

// get_Kisyuzan: the opening balance and rate of the cash account; zero
// after a failed read.
Result get_Kisyuzan(const QString& cid, OpeningCash& open) {
  // Reset first, so a failed read or a missing row leaves a zero balance and rate.
  open = {};
  try {
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KISYUZAN, RATE FROM T_KISYUZAN WHERE CID = ? AND KOCODE = '004'"), {cid});
    if (r.next()) open = {r.money(0), r.money(1)};
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("get_Kisyuzan"));
  }
}

}  // namespace

// Zero-padded: 7 gives "007" and 12 gives "00012"; wider numbers are not cut.
QString LineNumberText(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }
QString VoucherCodeText(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }

// Only the first row by DENCODE is kept, and found stays 0 when no row matches. The query's DENDAY
// and DENNO come in swapped order against DayVoucher's fields, so indexes 2 and 1 are placed
// accordingly.
VoucherLookup FindDayVoucher(const QString& cid, VoucherColumn column, const QString& value) {
  VoucherLookup out;
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT DENCODE, DENDAY, DENNO, YDAYZAN, DAYZAN, RATE FROM T_SIWAKE WHERE CID = ? AND %1 = ? "
                     "ORDER BY DENCODE")
          .arg(ColumnName(column)),
      {cid, value});
  if (r.next()) {
    out.found = 1;
    out.voucher = {r.text(0), r.text(2), r.text(1), r.money(3), r.money(4), r.money(5)};
  }
  return out;
}

Result ReadDayVoucher(const QString& cid, VoucherColumn column, const QString& value, VoucherLookup& out,
                      const QString& procedure) {
  // A Failure inside becomes a Result named after procedure; out is assigned only when the lookup
  // returns.
  return ResultOf(procedure, [&] { out = FindDayVoucher(cid, column, value); });
}

Result get_siwake_meisai_MaxNo(const QString& cid, const QString& dencode, int& maxNo) {
  maxNo = 0;
  try {
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT MAX(DENMENO) FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"), {cid, dencode});
    // A voucher without lines reads as empty here, and toInt gives 0.
    if (r.next()) maxNo = r.text(0).trimmed().toInt();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("get_siwake_meisai_MaxNo"));
  }
}

Result WriteFirstVoucher(const QString& cid, const QString& fiscalStart) {
  // The set's first voucher opens the fiscal year with the opening cash.
  OpeningCash open;
  Result result;
  // A failed opening-balance read is kept but does not stop the write; the voucher then opens at
  // zero.
  result.addGoingOn(get_Kisyuzan(cid, open));
  return result.add(WriteVoucher(cid, VoucherCodeText(1), fiscalStart, open.balance, open.rate));
}

VoucherCreation make_new_siwake_data(const QString& cid, const QString& fiscalStart, const QString& entryLimit) {
  VoucherCreation result;
  try {
    db::Connection& c = db::DbConnection();
    const QString today = dates::ToText(Clock::today());
    QList<Scheduled> patterns;
    bool patternsRead = false;
    // Patterns are read only when the first voucher is created, so a run that creates nothing
    // reads none and reports no skipped patterns.
    auto scheduled = [&]() -> const QList<Scheduled>& {
      if (!patternsRead) {
        patterns = ReadScheduled(cid, result.skippedPatterns);
        patternsRead = true;
      }
      return patterns;
    };

    // An empty maximum means the set has no vouchers yet.
    QString newestCode = c.scalar(QStringLiteral("SELECT MAX(DENCODE) FROM T_SIWAKE WHERE CID = ?"), {cid}).toString();
    if (newestCode.isEmpty()) {
      const QString first = VoucherCodeText(1);
      if (!result.result.add(WriteFirstVoucher(cid, fiscalStart))) return result;
      ++result.created;
      if (!result.result.add(ApplyPatterns(cid, scheduled(), first, fiscalStart))) return result;
      newestCode = first;
    }

    // The newest voucher is the one with the highest code.
    const VoucherLookup newest = FindDayVoucher(cid, VoucherColumn::DENCODE, newestCode);
    if (newest.found < 1) throw Failure(kOwnError, QStringLiteral("没有最新的凭证：") + newestCode);

    // 'yyyy/mm/dd' texts sort as dates, so comparing the texts picks the earlier of today and the
    // entry limit.
    const QString endDay = today < entryLimit ? today : entryLimit;
    const std::optional<QDate> from = dates::FromText(newest.voucher.denday);
    const std::optional<QDate> to = dates::FromText(endDay);
    // Number of days to create. Newest voucher on the 10th and an end day on the 13th give 3:
    // codes +1 to +3 on the 11th to 13th. An end day at or before the newest day, or an unreadable
    // date, creates nothing.
    const qint64 n = from && to ? from->daysTo(*to) : 0;
    int code = newest.voucher.dencode.toInt();
    for (qint64 i = 1; i <= n; ++i) {
      const QString dencode = VoucherCodeText(++code);
      const QString day = dates::ToText(from->addDays(i));
      // Each new day opens and closes at the newest voucher's closing balance, with a zero rate.
      if (!result.result.add(WriteVoucher(cid, dencode, day, newest.voucher.dayzan, Rate()))) return result;
      ++result.created;
      if (!result.result.add(ApplyPatterns(cid, scheduled(), dencode, day))) return result;
    }
    // Read after every voucher is written, so the range includes the new ones.
    result.result.add(ledger::GetMinMaxSiwakeDenCode(cid, result.range));
  } catch (const Failure& e) {
    result.result.addError(e, kMakeNew);
  }
  return result;
}

Result CarryDayBalance(const QString& cid, const QString& day) {
  try {
    const VoucherLookup shown = FindDayVoucher(cid, VoucherColumn::DENDAY, day);
    // With no voucher on day, or none after it, there is nothing to carry.
    if (shown.found < 1) return Result();
    // The voucher that follows: normally the next calendar day.
    QString next;
    Money opening;
    {
      // The next voucher is the one with the smallest later DENDAY, so a gap between days is
      // stepped over.
      db::Reader r = db::DbConnection().read(
          QStringLiteral("SELECT DENDAY, YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY > ? ORDER BY DENDAY LIMIT 1"),
          {cid, day});
      if (!r.next()) return Result();
      next = r.text(0);
      opening = r.money(1);
    }
    // Example: the day closes at 1500 and the next voucher opens at 1200, so a shift of 300 goes
    // to UpdateSiwakeZandaka from the next day on. Equal balances write nothing.
    const Money shift = shown.voucher.dayzan - opening;
    if (shift.isZero()) return Result();
    return ledger::UpdateSiwakeZandaka(cid, next, shift);
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("CarryDayBalance"));
  }
}

}  // namespace quilbo::entry
