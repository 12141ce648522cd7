/*
 * Reads and writes the current set's opening balances for the opening-balance screen, each
 * function on the shared database connection and each returning a Result instead of letting a
 * Failure escape. Reads either run inside ResultOf under the caller's procedure name or catch
 * Failure and name a fixed procedure. Writes keep T_KANJO and the set's T_KISYUZAN rows together
 * inside one transaction. StoreOnLeaving combines the sub-account check, the cash carry into the
 * day vouchers, the month-closing marks and the rate write, with the commit last.
 */
#include "master/opening_balances.h"

#include "ledger/books_record.h"
#include "ledger/day_balances.h"
#include "ledger/month_closing.h"
#include "platform/db/connection.h"

namespace quilbo::master {

namespace {

// The name of the first in-use account marked with sub-accounts that has
// sub-account rows in the set: its balances cannot be cleared. Empty when
// there is none.
QString AccountBlockingClear(const QString& cid) {
  // Ordering by account code, then by sub-account code, with LIMIT 1 names the lowest blocking
  // account; only existence matters, so no balance is read.
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT K.KANNAME FROM T_HOJOKAMOKU H JOIN T_KANJO K ON K.KOCODE = H.KANKOCODE "
                     "WHERE H.CID = ? AND K.HOJOSET = 'Y' AND K.SIYOU = 'Y' ORDER BY H.KANKOCODE, H.HOKOCODE LIMIT 1"),
      {cid});
  // With no row the result is an empty string, which ClearOpeningBalances reads as nothing
  // blocking.
  return r.next() ? r.text(0) : QString();
}

// The first in-use account whose sub-accounts' opening balances sum to
// something other than 0 and other than the account's own balance.
struct SubAccountMismatch {
  QString kanname;
  // The sum of the sub-accounts' opening balances, shown in the refusal text.
  Money subTotal;
};
std::optional<SubAccountMismatch> FirstSubAccountMismatch(const QString& cid) {
  // The inner join drops accounts with no sub-account rows in the set; the grouping gives one row
  // per account with its own balance and the sum of its sub-accounts'.
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT K.KANNAME, K.KISYUZAN, SUM(H.KISYUZAN) FROM T_KANJO K "
                     "JOIN T_HOJOKAMOKU H ON H.KANKOCODE = K.KOCODE AND H.CID = ? "
                     "WHERE K.SIYOU = 'Y' GROUP BY K.KOCODE, K.KANNAME, K.KISYUZAN ORDER BY K.KOCODE"),
      {cid});
  while (r.next()) {
    const Money sum = r.money(2);
    // A zero sum counts as no sub-account balances entered, so it passes even when the account's
    // own balance is not zero.
    if (sum.isZero()) continue;
    // Example: own 500 with sub-accounts 200 and 300 passes; own 500 with 200 and 200 stops here
    // with a sum of 400.
    if (sum != r.money(1)) return SubAccountMismatch{r.text(0), sum};
  }
  return std::nullopt;
}

}  // namespace

Result ReadOpeningStart(QString& kisyu, const QString& procedure) {
  // Emptied first, so a failed read leaves an empty start rather than an earlier value.
  kisyu.clear();
  return ResultOf(procedure, [&] { kisyu = ledger::ReadBooksRecordCopy().kisyu; });
}

Result ReadOpeningAccounts(std::vector<OpeningAccount>& accounts, const QString& procedure) {
  return ResultOf(procedure, [&] {
    // Rows are gathered locally and replace accounts only after the whole read, so a failure
    // leaves the caller's list as it was.
    std::vector<OpeningAccount> out;
    // KOCODE is compared as text against kFirstNonBalanceCode, so '004' and '176' are listed but
    // '177' and above are not.
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, TAIKBN, KISYUZAN FROM T_KANJO "
                       "WHERE KOCODE < ? AND SYORIKBN = '0' AND SIYOU = 'Y' ORDER BY KOCODE"),
        {kFirstNonBalanceCode});
    while (r.next())
      out.push_back({r.text(0), r.text(1).trimmed(), r.text(2).trimmed(), r.text(3), r.money(4)});
    accounts = std::move(out);
  });
}

Result total_Kisyuzan(const QString& side, Money& total) {
  try {
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT COALESCE(SUM(KISYUZAN), 0) FROM T_KANJO WHERE KMCODE <> '' "
                       "AND KOCODE NOT IN ('202', '258', '362') AND SYORIKBN = '0' AND TAIKBN = ? AND SIYOU = 'Y'"),
        {side});
    // COALESCE already turns an empty sum into 0; the fallback only covers a reader that yields no
    // row.
    total = r.next() ? r.money(0) : Money();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("total_Kisyuzan"));
  }
}

Result ReadOpeningRate(const QString& cid, bool& setUsesRate, Money& rate, const QString& procedure) {
  return ResultOf(procedure, [&] {
    db::Connection& c = db::DbConnection();
    const QVariant v = c.scalar(QStringLiteral("SELECT KANCNG FROM T_COMP_MAIN WHERE CID = ?"), {cid});
    // The rate is read from the set's lowest-code T_KISYUZAN row, since StoreOnLeaving writes one
    // rate to every row of the set. With no row the rate is a default Money.
    db::Reader r = c.read(QStringLiteral("SELECT RATE FROM T_KISYUZAN WHERE CID = ? ORDER BY KOCODE LIMIT 1"), {cid});
    rate = r.next() ? r.money(0) : Money();
    // Only the trimmed text "1" counts as a set that uses rates.
    setUsesRate = v.toString().trimmed() == QStringLiteral("1");
  });
}

Result SaveOpeningBalance(const QString& cid, const QString& kocode, Money amount) {
  try {
    db::Connection& c = db::DbConnection();
    // If either update throws, the catch returns before commit, so neither change stays.
    db::Transaction t(c);
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?"),
           {db::Bind(amount), cid, kocode});
    c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?"), {db::Bind(amount), kocode});
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("spdSS_Change"));
  }
}

Result ClearOpeningBalances(const QString& cid, const std::function<bool()>& confirm) {
  try {
    // The check has its own try, so its failure is reported before the user is asked anything.
    const QString blocking = AccountBlockingClear(cid);
    if (!blocking.isEmpty())
      return Result::refused(blocking + QStringLiteral("的辅助科目期初余额被设定，所以不能被清除。"));
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("cmdClear_Click"));
  }
  // The confirmation sits between the two try blocks, so no transaction is open while the dialog
  // waits.
  if (!confirm()) return Result::cancelled();
  try {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    c.exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0"));
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 0 WHERE CID = ?"), {cid});
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("cmdClear_Click"));
  }
}

Result update_siwake(const QString& cid, const QString& kisyu) {
  try {
    // Stays default-constructed when the set has no cash row, and the carry still runs with that
    // amount.
    Money cash;
    {
      // The reader is scoped so that it ends before the carry runs.
      db::Reader r = db::DbConnection().read(
          QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = ? AND KOCODE = ?"), {cid, kCashAccount});
      if (r.next()) cash = r.money(0);
    }
    // The amount is the new balance brought forward into the first day.
    return ledger::UpdateSiwakeZandaka(cid, kisyu, cash, ledger::DayBalanceChange::NewOpening);
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("update_siwake"));
  }
}

Result StoreOnLeaving(const QString& cid, bool edited, const QString& kisyu, Money rate) {
  try {
    // The check reads before the transaction opens, so a refusal changes nothing.
    if (const std::optional<SubAccountMismatch> m = FirstSubAccountMismatch(cid))
      return Result::refused(m->kanname + QStringLiteral("的期初余额和辅助科目的期初余额不一致。\r\n\r\n") +
                             QStringLiteral("辅助科目的期初余额总计为 ") + m->subTotal.toPlainString());
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    if (edited) {
      // The first four characters of kisyu with "/00" appended, passed twice to each
      // UpdateTukiSimebi call below.
      const QString openYM = kisyu.left(4) + QStringLiteral("/00");
      // Each step returns its own Result; an early return leaves t uncommitted, so the steps
      // already run in this transaction do not stay.
      if (Result r = update_siwake(cid, kisyu); !r) return r;
      if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("0"), openYM, openYM); !r)
        return r;
      if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), openYM, openYM); !r)
        return r;
    }
    // The rate is written whether or not anything was edited, and on every T_KISYUZAN row of the
    // set.
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET RATE = ? WHERE CID = ?"), {db::Bind(rate), cid});
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("unload_form"));
  }
}

}  // namespace quilbo::master
