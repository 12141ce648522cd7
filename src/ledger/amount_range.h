#pragma once
// Keeps a set's stored amounts within the ranges Money states. A save,
// restore or import runs the check inside its transaction, after its
// writes and before its commit, and refuses (rolls back) when it fails.
#include <QString>
#include <optional>

#include "platform/db/connection.h"

namespace quilbo::ledger {

// A plain message when a value of the set cid is out of range, else nullopt:
// - a journal line's amount, a day's amount of an account or an opening
//   balance beyond +-Money::amountLimit();
// - a voucher's opening or closing cash balance beyond +-Money::totalLimit();
// - the turnover of the set beyond Money::totalLimit(): every journal line's
//   amount on both sides and every opening balance, each counted positive.
//   Every monthly or cumulative total, of an account or of a parent, and the
//   year's profit are signed sums of a part of these, so none of them can
//   leave the total range while the turnover stays inside it.
std::optional<QString> CheckSetAmounts(db::Connection& c, const QString& cid);

// The same check for a restore or import: throws Failure (number -1,
// the message) so that the caller's transaction rolls back.
void RequireSetAmounts(db::Connection& c, const QString& cid);

// The check of a day save, which reads only what the save changes: the
// day's own cells and totals are checked before they are written; this
// checks the later vouchers' cash balances, the month's day amounts and the
// set's turnover. The turnover of the set's journal lines is kept between
// saves, so that a save reads only its own voucher's lines; the kept figure
// is used only while nothing else has been written to the file since it was
// kept (the connection's change count and SQLite's data_version unchanged,
// the same open), else the set's lines are summed again.
class DaySaveCheck {
 public:
  // Before the save writes anything: notes the voucher's lines as they stand.
  DaySaveCheck(db::Connection& c, QString cid, QString dencode);
  // After the writes, before the commit: a plain message, or nullopt.
  // day is the voucher's date (the first balance the save may change).
  std::optional<QString> check(const QString& day);
  // After the commit: keeps the set's line turnover for the next save.
  void kept();

 private:
  db::Connection& c_;
  QString cid_, dencode_;
  std::optional<Money> othersLines_;  // the set's lines but this voucher's
  std::optional<Money> lines_;        // all the set's lines, after the writes
};

// True for the tables whose every amount is a single amount (within
// +-Money::amountLimit()): journal lines, day amounts, opening balances.
// Every other stored amount is a balance or a total (+-Money::totalLimit()).
bool HoldsSingleAmounts(const QString& table);

// The refusal's text for an amount beyond a range: "...超出金额范围（±...）".
QString OutOfRangeText(const QString& what, Money limit);

}  // namespace quilbo::ledger
