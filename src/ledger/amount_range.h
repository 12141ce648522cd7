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

// The same check for a restore or import: throws db::DbError (number -1,
// the message) so that the caller's transaction rolls back.
void RequireSetAmounts(db::Connection& c, const QString& cid);

// The refusal's text for an amount beyond a range: "...超出金额范围（±...）".
QString OutOfRangeText(const QString& what, Money limit);

}  // namespace quilbo::ledger
