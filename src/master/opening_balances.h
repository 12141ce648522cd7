#pragma once
// Opening balances of the current set, without widgets: the balance-sheet
// accounts the screen lists, the debit and credit totals, the save of one
// balance, clearing all balances, the leaving checks on sub-accounts and the
// carry of the opening cash balance into the day vouchers.
#include <QString>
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

// The balance-sheet posting accounts in use, in KOCODE order. Throws Failure.
std::vector<OpeningAccount> ReadOpeningAccounts();

// The sum of the opening balances of the posting accounts in use with an
// account code on one side ("0" debit, "1" credit), "202", "258" and "362"
// left out. A failure carries the standard error box naming
// "(total_Kisyuzan)".
Result total_Kisyuzan(const QString& side, Money& total);

// Whether the set keeps exchange rates (KANCNG "1") and the opening-day rate
// stored with its chart. Throws Failure.
bool SetUsesRate();
Money StoredOpeningRate();

// Stores one account's opening balance in T_KANJO and the set's T_KISYUZAN
// row, in one transaction. A failure rolls back and carries the standard
// error box naming "(spdSS_Change)".
Result SaveOpeningBalance(const QString& kocode, Money amount);

// The name of the first in-use account marked with sub-accounts that has
// sub-account rows in the set: its balances cannot be cleared. Empty when
// there is none. Throws Failure.
QString AccountBlockingClear();

// Sets every opening balance of the working chart and of the set to 0 in
// one transaction. A failure rolls back and carries the standard error box
// naming "(cmdClear_Click)".
Result ClearOpeningBalances();

// The first in-use account whose sub-accounts' opening balances sum to
// something other than 0 and other than the account's own balance.
struct SubAccountMismatch {
  QString kanname;
  Money subTotal;
};
// Throws Failure.
std::optional<SubAccountMismatch> FirstSubAccountMismatch();

// Carries the set's opening cash balance into the running balances of the
// day vouchers from the first day of the year on. Runs inside the caller's
// transaction; a failure carries the standard error box naming
// "(update_siwake)".
Result update_siwake(const QString& kisyu);

// What leaving the screen stores, in one transaction: after edits the opening
// cash carried into the day vouchers and the opening month marked stale for
// account and sub-account totals; then the rate on every row of the set.
// A failure of any step rolls everything back and carries its box once.
Result StoreOnLeaving(bool edited, const QString& kisyu, Money rate);

}  // namespace quilbo::master
