/*
 * Rebuilds the day figures of the given months from their voucher lines. ReadAccounts loads every
 * account of T_KANJO, and ReadMonthLines reads all the months' lines once, before anything is
 * written. Each line is sorted as a cash-grid receipt or payment, which is also added to that
 * account's day amount, or else as a transfer. WriteDayAmounts then rewrites T_DAY_TORAN's KIN1 to
 * KIN31 columns. CarryRunningBalances walks every voucher of the cid and chains YDAYZAN and
 * DAYZAN, each voucher opening where the one before closed.
 */
#include <QHash>
#include <QList>
#include <QSet>
#include <array>
#include <map>
#include <vector>

#include "entry/day_entry.h"
#include "ledger/row_writers.h"
#include "maintenance/month_files_internal.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"
#include "platform/text/text_routines.h"

namespace quilbo::maintenance::month_files {

namespace {

struct AccountFacts {
  entry::AccountInfo info;  // KMCODE, TAIKBN
  QString daibun;           // "1" receipts grid, "2"/"3" payments grid
  QString aicode;           // counter account of a cash-grid account
};
using Accounts = QHash<QString, AccountFacts>;

bool DebitSide(const AccountFacts& a) { return text::LeadingNumber(a.info.taikbn) == 0.0; }
bool OnCashGrid(const AccountFacts& a) { return a.daibun == u"1" || a.daibun == u"2" || a.daibun == u"3"; }

// Keyed by trimmed KOCODE; a later row with the same code replaces the earlier one.
Accounts ReadAccounts(db::Connection& c) {
  Accounts accounts;
  db::Reader r = c.read(QStringLiteral("SELECT KOCODE, KMCODE, TAIKBN, DAIBUN, AICODE FROM T_KANJO"));
  while (r.next()) {
    AccountFacts a;
    a.info = {text::TrimBlanks(r.text(1)), text::TrimBlanks(r.text(2))};
    a.daibun = text::TrimBlanks(r.text(3));
    a.aicode = text::TrimBlanks(r.text(4));
    accounts.insert(text::TrimBlanks(r.text(0)), a);
  }
  return accounts;
}

// The lines of one voucher as the day sheet's totals take them.
struct DayLines {
  QList<Money> receipts, payments;
  QList<entry::TransferRow> transfers;
};

// The lines of the months, read before anything is written.
struct MonthLines {
  QHash<QString, DayLines> byVoucher;
  // (account, month) -> amount of each day 1..31
  std::map<std::pair<QString, QString>, std::array<Money, 32>> dayAmounts;
};

// byVoucher is keyed by DENCODE alone and filled across all months, so lines sharing a voucher
// code add to one entry.
MonthLines ReadMonthLines(const QString& cid, db::Connection& c, const QStringList& months, const Accounts& accounts) {
  MonthLines lines;
  for (const QString& month : months) {
    db::Reader r =
        c.read(QStringLiteral("SELECT DENCODE, SIDAY, SISYU, KRTKBN, KRKOCODE, KSKOCODE, KRKIN FROM T_SI_MEISAI "
                              "WHERE CID = ? AND DATEYM = ? ORDER BY DENCODE, DENMENO"),
               {cid, month});
    while (r.next()) {
      const QString dencode = text::TrimBlanks(r.text(0));
      const QString day = text::TrimBlanks(r.text(1));
      const QString kr = text::TrimBlanks(r.text(4)), ks = text::TrimBlanks(r.text(5));
      const Money amount = r.money(6);
      DayLines& d = lines.byVoucher[dencode];
      // A cash-grid line names the grid's account on its own side and its
      // counter account on the other.
      QString gridAccount;
      // Only lines with SISYU "0" and KRTKBN "1" can be cash-grid lines. The grid account is the
      // debit account when it is debit-side and its AICODE names the credit account; otherwise it
      // is the credit account, when it is not debit-side and its AICODE names the debit account.
      if (text::TrimBlanks(r.text(2)) == u"0" && text::TrimBlanks(r.text(3)) == u"1") {
        auto kra = accounts.constFind(kr), ksa = accounts.constFind(ks);
        if (kra != accounts.constEnd() && OnCashGrid(*kra) && DebitSide(*kra) && kra->aicode == ks) gridAccount = kr;
        else if (ksa != accounts.constEnd() && OnCashGrid(*ksa) && !DebitSide(*ksa) && ksa->aicode == kr) gridAccount = ks;
      }
      // The last two characters of SIDAY: "2000/01/15" gives 15. A day that does not parse gives
      // 0, and the line counts as a transfer even when its accounts match a grid.
      const int dayOfMonth = day.right(2).toInt();
      if (!gridAccount.isEmpty() && dayOfMonth >= 1 && dayOfMonth <= 31) {
        (accounts.value(gridAccount).daibun == u"1" ? d.receipts : d.payments) << amount;
        lines.dayAmounts[{gridAccount, month}][dayOfMonth] += amount;
      } else {
        entry::TransferRow t;
        t.krkocode = kr;
        t.kskocode = ks;
        t.amount = amount;
        d.transfers << t;
      }
    }
  }
  return lines;
}

// Day amounts: the months' columns start from nothing, then take the
// lines' amounts.
void WriteDayAmounts(const QString& cid, db::Connection& c, const QStringList& months, const MonthLines& lines,
                     const Accounts& accounts) {
  // Every account row of each month starts at zero, so an account whose lines are gone ends with
  // no amounts.
  QStringList zero;
  for (int d = 1; d <= 31; ++d) zero << QStringLiteral("KIN%1 = 0").arg(d);
  for (const QString& month : months)
    c.exec(QStringLiteral("UPDATE T_DAY_TORAN SET %1 WHERE CID = ? AND DATEYM = ?").arg(zero.join(u", ")), {cid, month});
  QStringList setDays;
  for (int d = 1; d <= 31; ++d) setDays << QStringLiteral("KIN%1 = ?").arg(d);
  const QString update =
      QStringLiteral("UPDATE T_DAY_TORAN SET %1 WHERE CID = ? AND KOCODE = ? AND DATEYM = ?").arg(setDays.join(u", "));
  for (const auto& [key, amounts] : lines.dayAmounts) {
    const auto& [kocode, month] = key;
    QVariantList params;
    for (int d = 1; d <= 31; ++d) params << db::Bind(amounts[d]);
    params << cid << kocode << month;
    // When no row for that account and month was updated, a new row is written: cid, account,
    // month, KMCODE, then the 31 amounts. If that write fails, a Failure is thrown.
    if (c.exec(update, params) > 0) continue;
    QStringList v = {cid, kocode, month, accounts.value(kocode).info.kmcode};
    for (int d = 1; d <= 31; ++d) v << amounts[d].toPlainString();
    if (!ledger::WriteDayToranTable(ledger::RowValues(v), QStringLiteral("T_DAY_TORAN")))
      throw Failure(kOwnError, QStringLiteral("无法写入科目 %1 在 %2 的日金额。").arg(kocode, month));
  }
}

// Running balances: each voucher of the months moves the cash as its
// lines do; every other voucher keeps its own movement; each day opens
// where the day before closed.
void CarryRunningBalances(const QString& cid, db::Connection& c, const QStringList& months, const MonthLines& lines,
                          const Accounts& accounts, const QString& cashAccount) {
  const QSet<QString> monthSet(months.begin(), months.end());
  struct Voucher {
    QString dencode, day;
    Money opening, closing;
  };
  std::vector<Voucher> vouchers;
  {
    // Every voucher of the cid, not only those of the months, is read in day-then-code order,
    // because each balance chains from the one before.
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
    // A voucher outside the months keeps its stored movement. For example, a stored 100 to 150 is
    // a movement of 50; if the previous voucher now closes at 120, it becomes 120 to 170.
    Money movement = v.closing - v.opening;
    if (monthSet.contains(v.day.left(7))) {
      const DayLines d = lines.byVoucher.value(v.dencode);
      // Inside the months, the movement is recomputed from the voucher's lines with a zero
      // opening, so the totals' closing is the movement. A voucher with no lines gets empty
      // DayLines.
      movement = entry::CalcDayTotals(d.receipts, d.payments, d.transfers, cashAccount, Money(), lookup).closing;
    }
    // The first voucher keeps its stored opening as the base of the whole chain.
    const Money opening = i == 0 ? v.opening : previousClosing;
    const Money closing = opening + movement;
    // Only vouchers whose opening or closing changes are written.
    if (opening != v.opening || closing != v.closing)
      c.exec(QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = ?, DAYZAN = ? WHERE CID = ? AND DENCODE = ?"),
             {db::Bind(opening), db::Bind(closing), cid, v.dencode});
    previousClosing = closing;
  }
}

}  // namespace

// The order is needed: the accounts and all the lines are read first, the day amounts are written
// next, and the balances are carried last.
void RebuildDays(const QString& cid, db::Connection& c, const QStringList& months, const QString& cashAccount) {
  const Accounts accounts = ReadAccounts(c);
  const MonthLines lines = ReadMonthLines(cid, c, months, accounts);
  WriteDayAmounts(cid, c, months, lines, accounts);
  CarryRunningBalances(cid, c, months, lines, accounts, cashAccount);
}

}  // namespace quilbo::maintenance::month_files
