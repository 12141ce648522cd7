#pragma once
// Opening balances of the current set, without widgets: the balance-sheet
// accounts the screen lists, the debit and credit totals, the save of one
// balance, clearing all balances, the leaving checks on sub-accounts and the
// carry of the opening cash balance into the day vouchers.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::master {

// Account codes with fixed roles here.
inline const QString kCashAccount = QStringLiteral("004");
// The first code that is no balance-sheet account: the list stops below it.
inline const QString kFirstNonBalanceCode = QStringLiteral("177");

struct OpeningAccount {
  QString kocode;
  QString kmcode;
  QString kanname;
  QString taikbn;  // "0" debit side
  Money kisyuzan;
};

// KISYU of the current set's books record, the first day of its fiscal
// year, as stored (empty without a record). A failure carries the standard
// error box naming procedure.
Result ReadOpeningStart(QString& kisyu, const QString& procedure);

// The balance-sheet posting accounts in use, in KOCODE order. A failure
// carries the standard error box naming procedure.
Result ReadOpeningAccounts(std::vector<OpeningAccount>& accounts, const QString& procedure);

// The sum of the opening balances of the posting accounts in use with an
// account code on one side ("0" debit, "1" credit), "202", "258" and "362"
// left out. A failure carries the standard error box naming
// "(total_Kisyuzan)".
Result total_Kisyuzan(const QString& side, Money& total);

// Whether the set keeps exchange rates (KANCNG "1"), and the opening-day rate
// stored with its chart. A failure carries the standard error box naming
// procedure.
Result ReadOpeningRate(const QString& cid, bool& setUsesRate, Money& rate, const QString& procedure);

// Stores one account's opening balance in T_KANJO and the set's T_KISYUZAN
// row, in one transaction. A failure rolls back and carries the standard
// error box naming "(spdSS_Change)".
Result SaveOpeningBalance(const QString& cid, const QString& kocode, Money amount);

// Sets every opening balance of the working chart and of the set to 0 in
// one transaction. Refused, before anything changes, while an in-use account
// marked with sub-accounts has sub-account rows in the set (the refusal
// names the first). Then asks confirm(), with no transaction open: false is
// the user's cancel, nothing changed. A failure rolls back and carries the
// standard error box naming "(cmdClear_Click)".
Result ClearOpeningBalances(const QString& cid, const std::function<bool()>& confirm);

// Carries the set's opening cash balance into the running balances of the
// day vouchers from the first day of the year on. Runs inside the caller's
// transaction; a failure carries the standard error box naming
// "(update_siwake)".
Result update_siwake(const QString& cid, const QString& kisyu);

// What leaving the screen stores, in one transaction: after edits the opening
// cash carried into the day vouchers and the opening month marked stale for
// account and sub-account totals; then the rate on every row of the set.
// Refused, before anything changes, while an in-use account's sub-accounts'
// opening balances sum to something other than 0 and other than the
// account's own balance (the refusal names the first and the sum).
// A failure of any step rolls everything back and carries its box once,
// naming "(unload_form)".
Result StoreOnLeaving(const QString& cid, bool edited, const QString& kisyu, Money rate);

}  // namespace quilbo::master
